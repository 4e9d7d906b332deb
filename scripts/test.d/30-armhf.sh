#!/usr/bin/env bash
# The board build: cross-compiled for armhf, its unit and end-to-end tests under qemu-arm
# (normal and with the vector code off; the unit tests and the golden records again on a
# processor without NEON, noneon.*), the check that only the NEON kernel files hold NEON code,
# the package, whose programs are the ARMv6 build's, played on ARMv6, ARMv7 with and without
# NEON and ARMv8 (package.every_processor), then the package booted on an emulated board
# (its output in full: the boot times and what the board reported).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset armhf
cmake --build --preset armhf
ctest --preset armhf -LE board --no-tests=error
ctest --preset armhf -L board --verbose --no-tests=error
