#!/usr/bin/env bash
# Reproducible packages: the library's packages (libfbgfx1, its -dbgsym and libfbgfx-dev) of
# the committed tree, built twice from two copies of the sources at different paths into two
# build trees, must be byte for byte the same. A small configuration (no tests, only the
# library's targets) keeps it short; the flags and the packaging are those of every package.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=build/reproducible
rm -rf "$work"
mkdir -p "$work"
start=$(date +%s)
for copy in one second-copy; do
    src=$work/$copy/fbdemo-source
    mkdir -p "$src"
    git archive HEAD | tar -x -C "$src"
    cmake -S "$src" -B "$work/$copy/build-$copy" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DFBDEMO_TESTS=OFF >"$work/$copy.log"
    cmake --build "$work/$copy/build-$copy" --target fbgfx fbgfx_static fbdemo_docs \
        fbdemo_man_pages >>"$work/$copy.log"
    (cd "$work/$copy/build-$copy" && cpack --config CPackConfig.cmake -D 'CPACK_COMPONENTS_ALL=lib;dev') \
        >>"$work/$copy.log" 2>&1
done
status=0
count=0
for package in "$work"/one/build-one/*.deb "$work"/one/build-one/*.ddeb; do
    name=$(basename "$package")
    other=$work/second-copy/build-second-copy/$name
    count=$((count + 1))
    if cmp -s "$package" "$other"; then
        echo "same: $name ($(stat -c %s "$package") bytes, sha256 $(sha256sum <"$package" | cut -c1-16))"
    else
        echo "DIFFERENT: $name"
        status=1
    fi
done
[ "$count" = 3 ] || { echo "expected 3 packages, found $count"; exit 1; }
[ "$status" = 0 ] || exit 1
echo "reproducible: the library's packages are identical in both builds ($(($(date +%s) - start)) s)"
