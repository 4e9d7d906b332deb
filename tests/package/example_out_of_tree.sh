#!/usr/bin/env bash
# Builds examples/ out of tree against the library's packages as a user of them would, both
# ways: with pkg-config (examples/Makefile) and with CMake's find_package (examples/
# CMakeLists.txt, the shared library and the static archive). The packages are unpacked into
# a root of their own rather than installed on this machine. Each program then draws its
# frames into a file standing in for the frame buffer, through the emulator for a cross build;
# every build must give the same frame, with the vector code and without it.
#   example_out_of_tree.sh SOURCE_DIR WORK_DIR DEB_DIR VERSION ARCH CC [EMULATOR] [TOOLCHAIN]
set -euo pipefail
src=$1
work=$2
debs=$3
version=$4
arch=$5
cc=$6
emulator=${7:-}
toolchain=${8:-}
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

root=$work/root
for p in libfbgfx1 libfbgfx-dev; do
    dpkg-deb -x "$debs/${p}_${version}_$arch.deb" "$root"
done
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
libdir=$root/usr/lib/$multiarch

# pkg-config: the unpacked root is the system root of the .pc file's paths.
mkdir -p "$work/pkg-config"
PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root \
    timeout -k 5 120 make -s -C "$work/pkg-config" -f "$src/examples/Makefile" CC="$cc" \
    CFLAGS="-O2 -Wall -Wextra -Werror -pedantic" >"$work/pkg-config.log" 2>&1 ||
    { cat "$work/pkg-config.log"; fail "the example does not build with pkg-config"; }

# CMake: the package found under the root's prefix (a cross build is pointed at it directly,
# since its search is kept inside the target's system root).
for kind in shared static; do
    args=(-S "$src/examples" -B "$work/cmake-$kind" -G Ninja -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_C_FLAGS="-Wall -Wextra -Werror -pedantic")
    [ "$kind" = static ] && args+=(-DFBGFX_STATIC=ON)
    if [ -n "$toolchain" ]; then
        args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dfbgfx_DIR="$libdir/cmake/fbgfx")
    else
        args+=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$root/usr")
    fi
    { timeout -k 5 120 cmake "${args[@]}" && timeout -k 5 120 cmake --build "$work/cmake-$kind" -j 2; } \
        >"$work/cmake-$kind.log" 2>&1 ||
        { cat "$work/cmake-$kind.log"; fail "the example does not build with find_package ($kind)"; }
done

# The CMake package answers for its version: any 1.x up to its own is found; a newer minor
# (a program that needs names this library lacks) and another major are refused.
major=${version%%.*}
minor=${version#*.}
minor=${minor%%.*}
for case in "$major:found" "$version:found" "$major.$((minor + 1)):refused" "$((major + 1)):refused" \
    "$((major - 1)):refused"; do
    wanted=${case%%:*}
    dir=$work/find-$wanted
    mkdir -p "$dir"
    printf 'cmake_minimum_required(VERSION 3.16)\nproject(v LANGUAGES NONE)\nfind_package(fbgfx %s REQUIRED)\n' \
        "$wanted" >"$dir/CMakeLists.txt"
    if cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$root/usr" \
        -DCMAKE_LIBRARY_ARCHITECTURE="$multiarch" >"$dir.log" 2>&1; then
        result=found
    else
        result=refused
        grep -q 'fbgfx' "$dir.log" || { cat "$dir.log"; fail "find_package(fbgfx $wanted) failed without naming fbgfx"; }
    fi
    [ "$result" = "${case#*:}" ] || { cat "$dir.log"; fail "find_package(fbgfx $wanted) was $result"; }
done

objdump=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-objdump
command -v "$objdump" >/dev/null || objdump=objdump
needs_lib() { "$objdump" -p "$1" | grep -q 'NEEDED *libfbgfx\.so\.1$'; }
needs_lib "$work/pkg-config/picture" || fail "the pkg-config build does not load libfbgfx.so.1"
needs_lib "$work/cmake-shared/picture" || fail "the find_package build does not load libfbgfx.so.1"
! needs_lib "$work/cmake-static/picture" || fail "the static build loads libfbgfx.so.1"

IFS='|' read -r -a run <<<"$emulator"
if [ ${#run[@]} -gt 0 ]; then
    run+=(-E "LD_LIBRARY_PATH=$libdir")
else
    run=(env "LD_LIBRARY_PATH=$libdir")
fi
frame=64x48
expected_bytes=$((64 * 48 * 4))
reference=""
for program in pkg-config/picture cmake-shared/picture cmake-static/picture; do
    for simd in "" 1; do
        out=$work/frame-${program%%/*}${simd:+-novec}
        : >"$out"
        if ! FBDEMO_NO_SIMD=$simd FRAMEBUFFER=$out timeout -k 5 60 "${run[@]}" "$work/$program" \
            "$src/assets/Tiles_1.bmp" 64 48 5 >"$out.stdout" 2>&1; then
            cat "$out.stdout"
            fail "$program ${simd:+(FBDEMO_NO_SIMD=1) }failed"
        fi
        [ ! -s "$out.stdout" ] || { cat "$out.stdout"; fail "$program printed something"; }
        [ "$(stat -c %s "$out")" = "$expected_bytes" ] || fail "$program wrote no whole $frame frame"
        if [ -z "$reference" ]; then
            reference=$out
            [ -n "$(tr -d '\0' <"$out" | head -c 1)" ] || fail "$program drew nothing"
        fi
        cmp -s "$reference" "$out" || fail "$program ${simd:+(FBDEMO_NO_SIMD=1) }drew another frame"
    done
done
# A project that adds this source tree with add_subdirectory (on the build machine only, where
# the program runs without an emulator) links the same targets and draws the same frame.
subproject=""
if [ -z "$toolchain" ]; then
    for kind in shared static; do
        dir=$work/subdirectory-$kind
        args=(-S "$src/examples" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_C_COMPILER="$cc" -DFBGFX_SOURCE_DIR="$src" -DFBDEMO_TESTS=OFF
            -DCMAKE_C_FLAGS="-Wall -Wextra -Werror -pedantic")
        [ "$kind" = static ] && args+=(-DFBGFX_STATIC=ON)
        { timeout -k 5 120 cmake "${args[@]}" && timeout -k 5 240 cmake --build "$dir" -j 2; } \
            >"$dir.log" 2>&1 ||
            { cat "$dir.log"; fail "the example does not build with the tree added by add_subdirectory ($kind)"; }
        out=$dir.frame
        : >"$out"
        FRAMEBUFFER=$out timeout -k 5 60 "$dir/picture" "$src/assets/Tiles_1.bmp" 64 48 5 \
            >"$out.stdout" 2>&1 ||
            { cat "$out.stdout"; fail "the add_subdirectory build ($kind) failed"; }
        cmp -s "$reference" "$out" || fail "the add_subdirectory build ($kind) drew another frame"
    done
    needs_lib "$work/subdirectory-shared/picture" ||
        fail "the add_subdirectory build does not load libfbgfx.so.1"
    subproject=", with the tree added by add_subdirectory too"
fi
echo "PASS: the example builds out of tree with pkg-config and find_package (shared and static)$subproject, and each build draws the same frame"
