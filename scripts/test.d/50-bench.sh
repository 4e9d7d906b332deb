#!/usr/bin/env bash
# Smoke test of the benchmarks: builds the "bench" preset and runs every benchmark, the whole
# show and (where the cross tools are present) the armhf instruction counts once, briefly.
# The figures of a run this short mean nothing; it only proves that they can be measured.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bench --quick
