#!/usr/bin/env bash
# The arm64 package's dependencies are computed from Debian's own arm64 library packages,
# which the build fetches with apt-get download (packaging/target-libraries.sh): the package
# lists must know the arm64 architecture.
set -euo pipefail
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
    apt-get update
fi
