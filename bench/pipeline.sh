#!/usr/bin/env bash
# The whole job of tamble-get, page to closed AVI file, on a stream that
# arrives at a real connection's pace, against curl fetching the same stream
# at the same pace through the same loopback proxy, in alternating runs: how
# much longer than the download itself the user waits for the AVI.
#
#   bench/pipeline.sh [BUILD_DIR] [RATE] [RUNS] [SECONDS]
#
# The video is SECONDS (60) of 640x360 FLV (Sorenson H.263 + MP3), as in
# bench/convert.sh, sent at RATE bytes/s (1500000). Prints both median wall
# times and their ratio (tamble-get / curl); 1.00 would be an AVI closed as
# the last byte arrives.
set -euo pipefail

build=${1:-build}
rate=${2:-1500000}
runs=${3:-5}
seconds=${4:-60}
tool="$build/bin/tamble-get"
[ -x "$build/bin/bench-site-server" ] && [ -x "$tool" ] || { echo "build first: $build/bin/bench-site-server, $tool" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/out"
. "$(dirname "$0")/site.sh"

make_clip "$seconds" "$work/stream.flv"
size=$(stat -c %s "$work/stream.flv")
frames=$(frame_count "$work/stream.flv")
start_server "${BENCH_PORT:-18463}" --stream "$work/stream.flv" --rate "$rate"

ours=(); theirs=()
for ((i = 0; i < runs; i++)); do
    t=$(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$watch_url")
    ours+=("$t")
    out=("$work"/out/*.avi)
    [ -f "${out[0]}" ] || { echo "tamble-get wrote no AVI" >&2; exit 1; }
    # The AVI must hold every picture, or the race is not fair.
    if ((i == 0)); then
        got=$(frame_count "${out[0]}")
        [ "$got" -eq "$frames" ] || { echo "${out[0]}: $got of $frames pictures" >&2; exit 1; }
    fi
    rm -f "$work"/out/* "$work"/tmp/*

    t=$(measure curl -s -o "$work/tmp/curl.flv" "$stream_url")
    theirs+=("$t")
    got=$(stat -c %s "$work/tmp/curl.flv")
    [ "$got" -eq "$size" ] || { echo "curl fetched $got of $size bytes" >&2; exit 1; }
    rm -f "$work"/tmp/*
done

ours_med=$(median "${ours[@]}")
theirs_med=$(median "${theirs[@]}")
echo "video: ${seconds} s ${bench_width}x${bench_height} flv1 + mp3, $size bytes at $rate bytes/s; runs: $runs (alternating)"
echo "tamble-get (whole job): median ${ours_med} s  (${ours[*]})"
echo "curl (download only):   median ${theirs_med} s  (${theirs[*]})"
awk -v a="$ours_med" -v b="$theirs_med" 'BEGIN { printf "wall-time ratio tamble-get/curl: %.3f\n", (b > 0 ? a / b : 0) }'
