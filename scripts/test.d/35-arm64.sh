#!/usr/bin/env bash
# The arm64 build: cross-compiled for aarch64, a subset of its tests under qemu-aarch64 that
# proves the same sources right there: the unit tests with the equivalence tests among them
# (NEON on, then novec.* with it off), the show's golden records (both ways), and its
# package, built and checked with lintian. The armhf suite runs everything else on ARM.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset arm64
cmake --build --preset arm64
ctest --preset arm64 -L 'unit|package' --no-tests=error
ctest --preset arm64 -R '^(novec\.)?Show\.Golden' --no-tests=error
