#!/bin/sh
# Fetches a Debian package of the target's architecture and unpacks it, its control files
# included, into WORK_DIR/PACKAGE, where it stays for the next build; nothing is installed on
# this machine. ARCH must be one of dpkg's architectures (dpkg --add-architecture ARCH &&
# apt-get update).
#
#   fetch-target-package.sh ARCH WORK_DIR PACKAGE
set -eu
arch=$1
work=$2
package=$3
root=$work/$package
[ ! -f "$root/DEBIAN/control" ] || exit 0
mkdir -p "$work"
rm -rf "$root" "$work/download-$package"
mkdir -p "$work/download-$package"
if ! (cd "$work/download-$package" && apt-get download "$package:$arch" >/dev/null); then
    echo "fetch-target-package: apt-get download $package:$arch failed (is $arch one of dpkg's architectures?)" >&2
    exit 1
fi
dpkg-deb -R "$work/download-$package/${package}_"*"_$arch.deb" "$root"
rm -rf "$work/download-$package"
