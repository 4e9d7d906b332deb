#!/usr/bin/env bash
# Reproducible packages: every package of the committed tree (fbdemo, libfbgfx1, libfbgfx-dev
# and the two -dbgsym packages), built twice from two copies of the sources at different paths
# into two build trees, must be byte for byte the same. The tests are left out of both builds
# to keep it short; the flags and the packaging are those of the packages CI checks.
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
    log=$work/$copy.log
    if ! { cmake -S "$src" -B "$work/$copy/build-$copy" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DFBDEMO_TESTS=OFF && cmake --build "$work/$copy/build-$copy" &&
        (cd "$work/$copy/build-$copy" && cpack --config CPackConfig.cmake); } >"$log" 2>&1; then
        tail -n 20 "$log"
        echo "the packages of the $copy copy could not be built"
        exit 1
    fi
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
[ "$count" = 5 ] || { echo "expected 5 packages, found $count"; exit 1; }
[ "$status" = 0 ] || exit 1
echo "reproducible: every package is identical in both builds ($(($(date +%s) - start)) s)"
