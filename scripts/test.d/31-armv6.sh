#!/usr/bin/env bash
# The ARMv6 build, whose static programs the armhf package holds: cross-compiled with the
# armel toolchain for ARMv6 with VFPv2, its unit and end-to-end tests under qemu-arm on a
# Cortex-A9 (NEON chosen), the unit tests and the golden records again on an ARM1176
# (armv6.*) and on a Cortex-A9 without NEON (noneon.*), and the checks that only the NEON
# kernel files hold NEON code and that every object linked into the programs, the system's
# included, is ARMv6 at most.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset armv6
cmake --build --preset armv6
ctest --preset armv6 --no-tests=error
