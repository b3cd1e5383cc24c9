# Shared by the benchmarks that run a whole job against the bench site
# server: the 60 s test clip, the server, timing and medians. Sourced, not run;
# expects $build and $work to be set.

bench_width=640
bench_height=360
watch_url="http://www.youtube.com/watch?v=benchvideo01"
stream_url="http://www.youtube.com/get_video?video_id=benchvideo01&t=benchtoken&sk=benchkey"

# Writes SECONDS of 640x360 FLV (Sorenson H.263 + MP3) to FILE.
make_clip() {
    ffmpeg -hide_banner -nostdin -v error -y \
        -f lavfi -i "testsrc=size=${bench_width}x${bench_height}:rate=25:duration=$1" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$1" \
        -c:v flv -b:v 800k -c:a libmp3lame -ar 44100 -ac 2 -b:a 96k "$2"
}

# Pictures in a media file.
frame_count() {
    ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
        -of csv=p=0 "$1"
}

# Starts the site server on the first free port from PORT on (another
# benchmark may hold one) with the remaining arguments, and points http_proxy
# at it. Sets server_pid; the caller's EXIT trap stops it.
start_server() {
    local port=$1; shift
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
    "$build/bin/bench-site-server" --port "$port" "$@" 2>/dev/null &
    server_pid=$!
    sleep 0.5
    kill -0 "$server_pid" 2>/dev/null || { echo "bench-site-server did not start on port $port" >&2; exit 1; }
    export http_proxy="http://127.0.0.1:$port"
    unset no_proxy NO_PROXY
}

# Prints the wall time in seconds; fails when the command fails.
measure() {
    /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>"$work/errors" ||
        { echo "failed: $*" >&2; cat "$work/errors" >&2; return 1; }
    tail -n 1 "$work/time"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
