#!/usr/bin/env bash
# The emulated board test fetches armhf packages (the kernel, busybox) with apt-get download:
# the package lists must know the armhf architecture.
set -euo pipefail
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
    apt-get update
fi
