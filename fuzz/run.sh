#!/bin/sh
# Runs the libFuzzer targets, one after another, for SECONDS each (default
# 60): fuzz/run.sh [SECONDS] [TARGET...]. Targets: SitePages FieldMaps
# UnescapeUrl Base64 Convert YtDlpAnswer Subtitles (default: all). Builds them with clang in
# build-fuzz (or $TAMBLE_FUZZ_BUILD). New inputs go to
# build-fuzz/fuzz-corpus/TARGET, crashes to build-fuzz/fuzz-findings/TARGET;
# the seeds in fuzz/corpus are only read. Exits non-zero when a target found
# something; copy the finding into fuzz/corpus/TARGET once it is fixed.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-SitePages FieldMaps UnescapeUrl Base64 Convert YtDlpAnswer Subtitles}
build=${TAMBLE_FUZZ_BUILD:-build-fuzz}

launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTAMBLE_FUZZ=ON \
    -DTAMBLE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher >/dev/null
for target in $targets; do
    cmake --build "$build" --target "fuzz_$target"
done

status=0
for target in $targets; do
    corpus="$build/fuzz-corpus/$target"
    findings="$build/fuzz-findings/$target"
    mkdir -p "$corpus" "$findings"
    # libFuzzer may write into every corpus it is given: it gets a copy of
    # the seeds.
    cp -n "fuzz/corpus/$target"/* "$corpus"/
    echo "== $target: $seconds s"
    # Leaks of FFmpeg's and Qt's one-time state are not findings.
    if ! ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_$target" -max_total_time="$seconds" \
        -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus"; then
        status=1
    fi
    echo "== $target: findings kept in $findings: $(ls "$findings" | wc -l)"
done
exit $status
