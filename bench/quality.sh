#!/usr/bin/env bash
# Picture quality at the asked rate: tamble-get --profile player against the
# ffmpeg command line's libxvid with the same allowance and its best
# decisions (one thread, one B-frame in a row, key frames 250 apart,
# rate-distortion decisions, trellis, four motion vectors, AC prediction,
# its widest motion search), its target nudged until its file is within 2%
# of ours (a "*" marks a clip where it never got there: compare the sizes).
# SSIM (in dB) and PSNR against the source, and both wall times.
#
#   bench/quality.sh [BUILD_DIR] [SECONDS] [OLD_BUILD_DIR]
#
# Clips, SECONDS (20) each, near-lossless H.264 without sound: a slow pan
# and zoom over a photograph at 640x360 25 fps and at 854x480 30 fps (shown
# at 720x404), a Mandelbrot zoom and a grainy test card at 640x360 25 fps.
# The photograph comes from Debian's lomiri-wallpapers-20.04
# (`apt-get install lomiri-wallpapers-20.04`). With OLD_BUILD_DIR, that
# build's tamble-get runs too, alternating with the new one, and its rate,
# quality and time are printed beside.
# Goal: our SSIM at least libxvid's, in at most its time; our rate within
# 10% of the asked one.
set -euo pipefail

build=${1:-build}
seconds=${2:-20}
old=${3:-}
photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
[ -f "$photo" ] || { echo "needs $photo: apt-get install lomiri-wallpapers-20.04" >&2; exit 1; }
for b in "$build" ${old:+"$old"}; do
    [ -x "$b/bin/tamble-get" ] || { echo "build first: $b/bin/tamble-get" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -hide_banner -nostdin -v error -y "$@"; }

# Near-lossless source NAME from a lavfi graph or the photograph.
make_source() {
    local name=$1 size=$2 rate=$3 graph=$4
    ff -f lavfi -i "$graph" -t "$seconds" -pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 0 \
        "$work/$name.mkv"
}

# A pan and zoom over the photograph at SIZE (WxH) and RATE.
pan_graph() {
    local w=${1%x*} h=${1#*x} rate=$2
    echo "movie=$work/photo.png,loop=loop=-1:size=1,fps=$rate,scale=w='trunc(($((w * 3 / 2))+$((w / 16))*t)/2)*2':h=-2:eval=frame:flags=bicubic,crop=$w:$h:x='(iw-$w)*(0.2+0.6*t/$seconds)':y='(ih-$h)*(0.3+0.3*t/$seconds)'"
}

wall() { /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>"$work/errors" ||
             { echo "failed: $*" >&2; cat "$work/errors" >&2; exit 1; }
         tail -n 1 "$work/time"; }

video_kbps() {
    ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" |
        awk -v s="$seconds" '{b += $1} END {printf "%.0f", b * 8 / s / 1000}'
}

# "PSNR SSIM-dB" of FILE's pictures against the raw reference REF (WxH),
# picture by picture in file order.
quality() {
    local file=$1 ref=$2 size=$3 raw="-f rawvideo -pix_fmt yuv420p -s $3 -r 25"
    ff -i "$file" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "$work/dec.yuv"
    ffmpeg -hide_banner -nostdin $raw -i "$work/dec.yuv" $raw -i "$ref" -lavfi \
        "[0:v]split[a0][a1];[1:v]split[b0][b1];[a0][b0]ssim;[a1][b1]psnr" -f null - 2>&1 |
        awk '/PSNR/ {for (i = 1; i <= NF; i++) if ($i ~ /^average:/) {split($i, a, ":"); p = a[2]}}
             /SSIM/ {s = $NF; gsub(/[()]/, "", s)}
             END {printf "%.2f %.2f", p, s}'
    rm -f "$work/dec.yuv"
}

# Encodes SOURCE shown at SHOWN (WxH) with libxvid at KBPS into FILE; prints
# its wall time.
xvid() {
    local src=$1 shown=$2 kbps=$3 file=$4
    wall ffmpeg -hide_banner -nostdin -v error -y -i "$src" -an \
        -vf "scale=${shown/x/:}:flags=bicubic" -c:v libxvid -threads 1 -b:v "${kbps}k" \
        -bf 1 -g 250 -mbd rd -trellis 1 -flags +mv4+aic -me_quality 6 "$file"
}

# Runs tamble-get of BUILD on SOURCE into DIR; prints its wall time.
ours() { rm -rf "$3"; mkdir -p "$3"; wall "$1/bin/tamble-get" --profile player -o "$3" "$2"; }

ff -i "$photo" -vf scale=1920:-2 "$work/photo.png"
clips=("pan360 640x360 25 640x360" "pan480 854x480 30 720x404"
       "mandelbrot360 640x360 25 640x360" "grain360 640x360 25 640x360")
printf '%-14s %6s | %6s %6s %6s %6s %6s' clip asked ours +/- PSNR SSIM s
[ -n "$old" ] && printf ' | %6s %6s %6s %6s' old PSNR SSIM s
printf ' | %6s %6s %6s %6s | %s\n' xvid PSNR SSIM s "ours/xvid time"
for clip in "${clips[@]}"; do
    read -r name size rate shown <<<"$clip"
    case $name in
    pan*) graph=$(pan_graph "$size" "$rate") ;;
    mandelbrot*) graph="mandelbrot=size=$size:rate=$rate" ;;
    grain*) graph="testsrc2=size=$size:rate=$rate,noise=alls=20:allf=t" ;;
    esac
    make_source "$name" "$size" "$rate" "$graph"
    src="$work/$name.mkv"
    ff -i "$src" -vf "scale=${shown/x/:}:flags=bicubic" -f rawvideo -pix_fmt yuv420p "$work/ref.yuv"
    asked=$(( ${shown%x*} * ${shown#*x} * 3 / 1000 ))

    t_new=$(ours "$build" "$src" "$work/new")
    [ -n "$old" ] && t_old=$(ours "$old" "$src" "$work/old")
    new_avi="$work/new/$name.avi"
    kbps=$(video_kbps "$new_avi")
    q_new=$(quality "$new_avi" "$work/ref.yuv" "$shown")
    if [ -n "$old" ]; then
        old_avi="$work/old/$name.avi"
        old_kbps=$(video_kbps "$old_avi")
        q_old=$(quality "$old_avi" "$work/ref.yuv" "$shown")
    fi
    # libxvid's rate control misses its target by up to a sixth, both ways:
    # the target is scaled by the miss until the sizes agree within 2%.
    target=$kbps near='*'
    for ((try = 0; try < 6; try++)); do
        t_xvid=$(xvid "$src" "$shown" "$target" "$work/xvid.avi")
        xvid_kbps=$(video_kbps "$work/xvid.avi")
        miss=$((xvid_kbps - kbps))
        if [ $((${miss#-} * 50)) -le "$kbps" ]; then
            near=' '
            break
        fi
        target=$((target * kbps / xvid_kbps))
    done
    q_xvid=$(quality "$work/xvid.avi" "$work/ref.yuv" "$shown")

    printf '%-14s %6s | %6s %+5.0f%% %6s %6s %6s' "$name" "$asked" "$kbps" \
        "$(echo "($kbps - $asked) * 100 / $asked" | bc -l)" $q_new "$t_new"
    [ -n "$old" ] && printf ' | %6s %6s %6s %6s' "$old_kbps" $q_old "$t_old"
    printf ' | %5s%s %6s %6s %6s | %.2f\n' "$xvid_kbps" "$near" $q_xvid "$t_xvid" \
        "$(echo "$t_new / $t_xvid" | bc -l)"
    rm -f "$src" "$work/ref.yuv" "$work/xvid.avi"
done
echo "SSIM in dB (-10 log10(1 - SSIM)); rates in kbit/s; times in seconds, one run each"
echo "(libxvid's: its last run, at the target that matched our size)."
