#!/usr/bin/env bash
# The library's packages of amd64 (the release build's) and of armhf (the armhf build's)
# installed side by side in a scratch Debian root, with C89 and C99 consumers and the
# installed example built against each (tests/package/coinstall.sh says how). The root
# itself is cached in build/coinstall-cache.
set -euo pipefail
cd "$(dirname "$0")/../.."
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
for build in release:amd64 armhf:armhf; do
    dir=build/${build%%:*}
    arch=${build#*:}
    if [ ! -f "$dir/libfbgfx1_${version}_$arch.deb" ] || [ ! -f "$dir/libfbgfx-dev_${version}_$arch.deb" ]; then
        (cd "$dir" && cpack --config CPackConfig.cmake >cpack.log 2>&1) || { cat "$dir/cpack.log"; exit 1; }
    fi
done
bash tests/package/coinstall.sh "$PWD" build/coinstall build/coinstall-cache build/release \
    build/armhf "$version"
