#!/usr/bin/env bash
# The whole job, download and conversion to AVI, of tamble-get against curl
# followed by the ffmpeg command line with the same settings, on one local
# Flash video served through the same loopback proxy, in alternating runs.
#
#   bench/convert.sh [BUILD_DIR] [SECONDS] [RUNS]
#
# The video is SECONDS (60) of 640x360 FLV (Sorenson H.263 + MP3). The peer
# encodes MPEG-4 tagged XVID at width x height x 3 bit/s and MP3 at the
# input's audio bit rate, with the player profile's settings as tamble-get
# does: the picture fits 720x576 at 25 fps as it is (no scaling), a VBV
# buffer of 3,145,728 bits at a 4,854,000 bit/s peak, no B-frames, a key
# frame every 12 frames, the header's Simple@L4a. Prints both median wall
# times and their ratio (tamble-get / curl+ffmpeg); at most 1.00 is the goal.
set -euo pipefail

build=${1:-build}
seconds=${2:-60}
runs=${3:-5}
port=${BENCH_PORT:-18462}
width=640
height=360
server="$build/bin/bench-site-server"
tool="$build/bin/tamble-get"
[ -x "$server" ] && [ -x "$tool" ] || { echo "build first: $server, $tool" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/out" "$work/peer"

ffmpeg -hide_banner -nostdin -v error -y \
    -f lavfi -i "testsrc=size=${width}x${height}:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
    -c:v flv -b:v 800k -c:a libmp3lame -ar 44100 -ac 2 -b:a 96k "$work/stream.flv"
video_rate=$((width * height * 3))
audio_rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$work/stream.flv")
frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$work/stream.flv")

# The first free port from BENCH_PORT on: another benchmark may hold it.
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
"$server" --port "$port" --stream "$work/stream.flv" 2>/dev/null &
server_pid=$!
sleep 0.5
kill -0 "$server_pid" 2>/dev/null || { echo "bench-site-server did not start on port $port" >&2; exit 1; }

export http_proxy="http://127.0.0.1:$port"
unset no_proxy NO_PROXY
watch_url="http://www.youtube.com/watch?v=benchvideo01"
stream_url="http://www.youtube.com/get_video?video_id=benchvideo01&t=benchtoken&sk=benchkey"

peer() {
    curl -s -o "$work/peer/in.flv" "$stream_url" &&
        ffmpeg -hide_banner -nostdin -v error -y -i "$work/peer/in.flv" \
            -c:v mpeg4 -vtag XVID -b:v "$video_rate" -maxrate 4854000 -bufsize 3145728 \
            -bf 0 -g 12 -profile:v 0 -level 4 -c:a libmp3lame -b:a "$audio_rate" \
            "$work/peer/out.avi"
}

# Prints the wall time in seconds; fails when the command fails.
measure() {
    /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>"$work/errors" ||
        { echo "failed: $*" >&2; cat "$work/errors" >&2; return 1; }
    tail -n 1 "$work/time"
}

# Both outputs must hold every picture, or the race is not fair.
check() {
    local got
    got=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
        -of csv=p=0 "$1")
    [ "$got" -eq "$frames" ] || { echo "$1: $got of $frames pictures" >&2; exit 1; }
}

ours=(); theirs=()
for ((i = 0; i < runs; i++)); do
    t=$(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$watch_url")
    ours+=("$t")
    out=("$work"/out/*.avi)
    [ -f "${out[0]}" ] || { echo "tamble-get wrote no AVI" >&2; exit 1; }
    ((i == 0)) && check "${out[0]}"
    rm -f "$work"/out/* "$work"/tmp/*

    t=$(export -f peer; export work stream_url video_rate audio_rate; measure bash -c peer)
    theirs+=("$t")
    ((i == 0)) && check "$work/peer/out.avi"
    rm -f "$work"/peer/*
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours_med=$(median "${ours[@]}")
theirs_med=$(median "${theirs[@]}")
echo "video: ${seconds} s ${width}x${height} flv1 + mp3 ${audio_rate} bit/s, $(stat -c %s "$work/stream.flv") bytes; runs: $runs (alternating)"
echo "tamble-get:   median ${ours_med} s  (${ours[*]})"
echo "curl+ffmpeg:  median ${theirs_med} s  (${theirs[*]})"
awk -v a="$ours_med" -v b="$theirs_med" 'BEGIN { printf "wall-time ratio tamble-get/(curl+ffmpeg): %.3f\n", (b > 0 ? a / b : 0) }'
