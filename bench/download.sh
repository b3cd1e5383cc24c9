#!/usr/bin/env bash
# Download speed and memory of tamble-get against curl on the same large local
# stream, through the same loopback proxy, in alternating runs.
#
#   bench/download.sh [BUILD_DIR] [SIZE_MIB] [RUNS]
#
# Prints both median wall times, their ratio (tamble-get / curl) and both peak
# RSS figures. The stream is random bytes, so tamble-get's conversion step
# gives up at once and only the download is measured.
set -euo pipefail

build=${1:-build}
size_mib=${2:-512}
runs=${3:-5}
port=${BENCH_PORT:-18461}
server="$build/bin/bench-site-server"
tool="$build/bin/tamble-get"
[ -x "$server" ] && [ -x "$tool" ] || { echo "build first: $server, $tool" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/out"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/stream.bin"

"$server" --port "$port" --stream "$work/stream.bin" 2>/dev/null &
server_pid=$!
sleep 0.5

export http_proxy="http://127.0.0.1:$port"
unset no_proxy NO_PROXY
watch_url="http://www.youtube.com/watch?v=benchvideo01"
stream_url="http://www.youtube.com/get_video?video_id=benchvideo01&t=benchtoken&sk=benchkey"

# Prints "seconds peak_kib".
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
}

ours=(); theirs=(); ours_rss=0; theirs_rss=0
for ((i = 0; i < runs; i++)); do
    read -r t m < <(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$watch_url")
    ours+=("$t"); (( m > ours_rss )) && ours_rss=$m
    got=$(stat -c %s "$work"/tmp/tj* 2>/dev/null | head -1)
    [ "${got:-0}" -eq "$((size_mib * 1024 * 1024))" ] || { echo "tamble-get downloaded ${got:-0} bytes" >&2; exit 1; }
    rm -f "$work"/tmp/* "$work"/out/*

    read -r t m < <(measure curl -s -o "$work/tmp/curl.bin" "$stream_url")
    theirs+=("$t"); (( m > theirs_rss )) && theirs_rss=$m
    rm -f "$work"/tmp/*
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours_med=$(median "${ours[@]}")
theirs_med=$(median "${theirs[@]}")
echo "stream: ${size_mib} MiB, runs: $runs (alternating)"
echo "tamble-get: median ${ours_med} s, peak RSS $((ours_rss / 1024)) MiB"
echo "curl:       median ${theirs_med} s, peak RSS $((theirs_rss / 1024)) MiB"
awk -v a="$ours_med" -v b="$theirs_med" 'BEGIN { printf "wall-time ratio tamble-get/curl: %.3f\n", (b > 0 ? a / b : 0) }'
