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
. "$(dirname "$0")/site.sh"
bench_setup

make_clip "$seconds" "$work/stream.flv"
size=$(stat -c %s "$work/stream.flv")
frames=$(frame_count "$work/stream.flv")
start_server "${BENCH_PORT:-18463}" --stream "$work/stream.flv" --rate "$rate"

ours=(); theirs=()
for ((i = 0; i < runs; i++)); do
    run_job "$i"

    t=$(measure curl -s -o "$work/tmp/curl.flv" "$stream_url")
    theirs+=("$t")
    got=$(stat -c %s "$work/tmp/curl.flv")
    [ "$got" -eq "$size" ] || { echo "curl fetched $got of $size bytes" >&2; exit 1; }
    rm -f "$work"/tmp/*
done

echo "video: ${seconds} s ${bench_width}x${bench_height} flv1 + mp3, $size bytes at $rate bytes/s; runs: $runs (alternating)"
print_medians "tamble-get (whole job)" "curl (download only)" tamble-get/curl
