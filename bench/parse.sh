#!/usr/bin/env bash
# Time of the parsers on the worst 1 MiB pages (see bench/parse.cpp), after a
# build: bench/parse.sh [BUILD_DIR]. The goal is under 20 ms for each.
set -euo pipefail
build=${1:-build}
program="$build/bin/bench-parse"
[ -x "$program" ] || { echo "build first: $program" >&2; exit 1; }
"$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
