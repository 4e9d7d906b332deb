#!/usr/bin/env bash
# The emulated board test makes an armhf root with mmdebstrap and fetches the armhf kernel
# and busybox with apt-get download: the package lists must know the armhf architecture.
set -euo pipefail
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
    apt-get update
fi
