# Shared by the benchmarks that run a whole job against the bench site
# server: the scratch folder, the 60 s test clip, the server, timing and
# medians. Sourced, not run; expects $build to be set.

bench_width=640
bench_height=360
watch_url="http://www.youtube.com/watch?v=benchvideo01"
stream_url="http://www.youtube.com/get_video?video_id=benchvideo01&t=benchtoken&sk=benchkey"

# Checks the build, makes the scratch folder $work (with tmp/ and out/),
# and at exit stops the server and removes the folder. Sets $tool.
bench_setup() {
    tool="$build/bin/tamble-get"
    [ -x "$build/bin/bench-site-server" ] && [ -x "$tool" ] ||
        { echo "build first: $build/bin/bench-site-server, $tool" >&2; exit 1; }
    work=$(mktemp -d)
    server_pid=
    trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
    mkdir -p "$work/tmp" "$work/out"
}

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

# A media file must hold all $frames pictures, or the race is not fair.
check_frames() {
    local got
    got=$(frame_count "$1")
    [ "$got" -eq "$frames" ] || { echo "$1: $got of $frames pictures" >&2; exit 1; }
}

# Run RUN (from 0) of a whole tamble-get job: its time added to the array
# ours; on the first run its AVI's pictures counted. Leaves out/ and tmp/
# empty.
run_job() {
    local t out
    t=$(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$watch_url")
    ours+=("$t")
    out=("$work"/out/*.avi)
    [ -f "${out[0]}" ] || { echo "tamble-get wrote no AVI" >&2; exit 1; }
    [ "$1" != 0 ] || check_frames "${out[0]}"
    rm -f "$work"/out/* "$work"/tmp/*
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Prints the medians of the arrays ours and theirs, labelled LABEL_OURS and
# LABEL_THEIRS, and their ratio named RATIO_NAME.
#   print_medians LABEL_OURS LABEL_THEIRS RATIO_NAME
print_medians() {
    local ours_med theirs_med
    ours_med=$(median "${ours[@]}")
    theirs_med=$(median "${theirs[@]}")
    printf '%-24s median %s s  (%s)\n' "$1:" "$ours_med" "${ours[*]}"
    printf '%-24s median %s s  (%s)\n' "$2:" "$theirs_med" "${theirs[*]}"
    awk -v a="$ours_med" -v b="$theirs_med" -v what="$3" \
        'BEGIN { printf "wall-time ratio %s: %.3f\n", what, (b > 0 ? a / b : 0) }'
}
