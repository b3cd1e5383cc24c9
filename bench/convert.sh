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
# buffer of 3,145,728 bits at a 4,854,000 bit/s peak, the average held
# within half the rate, no B-frames (a site's stream), key frames up to 250
# apart and at scene changes, trellis quantisation, four motion vectors,
# AC prediction, two slice threads, the header's Simple@L4a. Prints both
# median wall times and their ratio (tamble-get / curl+ffmpeg); at most 1.00
# is the goal.
set -euo pipefail

build=${1:-build}
seconds=${2:-60}
runs=${3:-5}
. "$(dirname "$0")/site.sh"
bench_setup
mkdir -p "$work/peer"

make_clip "$seconds" "$work/stream.flv"
video_rate=$((bench_width * bench_height * 3))
audio_rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$work/stream.flv")
frames=$(frame_count "$work/stream.flv")
start_server "${BENCH_PORT:-18462}" --stream "$work/stream.flv"

peer() {
    curl -s -o "$work/peer/in.flv" "$stream_url" &&
        ffmpeg -hide_banner -nostdin -v error -y -i "$work/peer/in.flv" \
            -c:v mpeg4 -vtag XVID -b:v "$video_rate" -maxrate 4854000 -bufsize 3145728 \
            -bt $((video_rate / 2)) -bf 0 -g 250 -trellis 1 -flags +mv4+aic \
            -threads 2 -profile:v 0 -level 4 \
            -c:a libmp3lame -b:a "$audio_rate" \
            "$work/peer/out.avi"
}

ours=(); theirs=()
for ((i = 0; i < runs; i++)); do
    run_job "$i"

    t=$(export -f peer; export work stream_url video_rate audio_rate; measure bash -c peer)
    theirs+=("$t")
    ((i == 0)) && check_frames "$work/peer/out.avi"
    rm -f "$work"/peer/*
done

echo "video: ${seconds} s ${bench_width}x${bench_height} flv1 + mp3 ${audio_rate} bit/s, $(stat -c %s "$work/stream.flv") bytes; runs: $runs (alternating)"
print_medians tamble-get curl+ffmpeg "tamble-get/(curl+ffmpeg)"
