#!/usr/bin/env bash
# Start-up time of the window program against a bare Qt window: from starting
# the process to its window being mapped on a virtual X display, in
# alternating runs.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
#
# Needs Xvfb and xdotool. Prints both median times and their ratio
# (tamble / bare window). The news checker is pointed at a closed port and the
# settings at a scratch folder, so nothing outside is touched.
set -euo pipefail

build=${1:-build}
runs=${2:-15}
display=${BENCH_DISPLAY:-:97}
tamble="$build/bin/tamble"
bare="$build/bin/bench-bare-window"
[ -x "$tamble" ] && [ -x "$bare" ] || { echo "build first: $tamble, $bare" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 1; }

work=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
ready=0
for _ in $(seq 400); do xdotool getmouselocation >/dev/null 2>&1 && { ready=1; break; }; sleep 0.05; done
[ "$ready" = 1 ] || { echo "Xvfb $display did not start" >&2; exit 1; }

export XDG_CONFIG_HOME="$work/config" HOME="$work" http_proxy=http://127.0.0.1:1
unset no_proxy NO_PROXY
mkdir -p "$XDG_CONFIG_HOME"

# Milliseconds from exec to the named window being viewable.
measure() {
    local title=$1; shift
    local start end pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null || [ $(( $(date +%s%N) - start )) -gt 20000000000 ]; then
            echo "$1 did not show its window" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
    done
    end=$(date +%s%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One unmeasured start of each warms the page cache.
measure "Tamble Downloader 1.0" "$tamble" >/dev/null
measure "Bare Qt Window" "$bare" >/dev/null
: > "$work/ours"; : > "$work/bare"
for _ in $(seq "$runs"); do
    measure "Tamble Downloader 1.0" "$tamble" >> "$work/ours"
    measure "Bare Qt Window" "$bare" >> "$work/bare"
done
ours=$(median < "$work/ours")
floor=$(median < "$work/bare")
echo "tamble:      median ${ours} ms over $runs runs"
echo "bare window: median ${floor} ms over $runs runs"
awk -v a="$ours" -v b="$floor" 'BEGIN {printf "ratio (tamble / bare window): %.2f\n", a / b}'
