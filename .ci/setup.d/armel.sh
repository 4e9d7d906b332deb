#!/usr/bin/env bash
# The ARMv6 build takes static libraries (libdrm.a) from Debian's own armel -dev packages,
# which it fetches with apt-get download (packaging/fetch-target-package.sh): the package
# lists must know the armel architecture.
set -euo pipefail
if ! dpkg --print-foreign-architectures | grep -qx armel; then
    dpkg --add-architecture armel
    apt-get update
fi
