#!/usr/bin/env bash
# The whole job, download and conversion to AVI, of tamble-get against curl
# followed by the ffmpeg command line with the same settings, on one local
# Flash video served through the same loopback proxy, in alternating runs.
#
#   bench/convert.sh [BUILD_DIR] [SECONDS] [RUNS]
#
# The video is SECONDS (60) of 640x360 FLV (Sorenson H.263 + MP3). The peer
# encodes MPEG-4 tagged XVID at width x height x 3 bit/s and MP3 at the
# input's audio bit rate, as tamble-get does. Prints both median wall times
# and their ratio (tamble-get / curl+ffmpeg); at most 1.00 is the goal.
set -euo pipefail

build=${1:-build}
seconds=${2:-60}
runs=${3:-5}
tool="$build/bin/tamble-get"
[ -x "$build/bin/bench-site-server" ] && [ -x "$tool" ] || { echo "build first: $build/bin/bench-site-server, $tool" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/out" "$work/peer"
. "$(dirname "$0")/site.sh"

make_clip "$seconds" "$work/stream.flv"
video_rate=$((bench_width * bench_height * 3))
audio_rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$work/stream.flv")
frames=$(frame_count "$work/stream.flv")
start_server "${BENCH_PORT:-18462}" --stream "$work/stream.flv"

peer() {
    curl -s -o "$work/peer/in.flv" "$stream_url" &&
        ffmpeg -hide_banner -nostdin -v error -y -i "$work/peer/in.flv" \
            -c:v mpeg4 -vtag XVID -b:v "$video_rate" -c:a libmp3lame -b:a "$audio_rate" \
            "$work/peer/out.avi"
}

# Both outputs must hold every picture, or the race is not fair.
check() {
    local got
    got=$(frame_count "$1")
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

ours_med=$(median "${ours[@]}")
theirs_med=$(median "${theirs[@]}")
echo "video: ${seconds} s ${bench_width}x${bench_height} flv1 + mp3 ${audio_rate} bit/s, $(stat -c %s "$work/stream.flv") bytes; runs: $runs (alternating)"
echo "tamble-get:   median ${ours_med} s  (${ours[*]})"
echo "curl+ffmpeg:  median ${theirs_med} s  (${theirs[*]})"
awk -v a="$ours_med" -v b="$theirs_med" 'BEGIN { printf "wall-time ratio tamble-get/(curl+ffmpeg): %.3f\n", (b > 0 ? a / b : 0) }'
