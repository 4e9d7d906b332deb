#!/usr/bin/env bash
# Fuzzes the BMP parser (through the quiet loader) for a bounded time (FUZZ_SECONDS, default 60) under AddressSanitizer
# and UndefinedBehaviorSanitizer, starting from our seed corpus. Any finding fails the run;
# the input that caused it is kept under build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-60}"
cmake --preset fuzz -DFBDEMO_TESTS=OFF
cmake --build --preset fuzz --target bmp_loader_fuzz

work=build/fuzz/corpus/bmp_loader
findings=build/fuzz/findings
mkdir -p "$work" "$findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# New inputs go into the scratch corpus; the committed seeds are only read.
build/fuzz/bmp_loader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" tests/fuzz/corpus/bmp_loader
echo "bmp loader fuzzing: no findings in ${seconds}s"
