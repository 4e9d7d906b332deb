#!/usr/bin/env bash
# The library's packages of two architectures side by side, as a cross-building developer has
# them: in a Debian root made with mmdebstrap (from apt's configured sources; amd64 with armhf
# added, gcc and the armhf cross gcc but no C++ compiler, and what the packages depend on),
# dpkg installs libfbgfx1 and libfbgfx-dev of amd64 and of armhf together. Then, for each
# architecture:
#   - both keep their files and their libfbgfx.so link;
#   - a consumer written in C89 (tests/package/consumer.c) builds as C89 and as C99 with
#     -pedantic -Wall -Wextra -Werror through pkg-config and runs (armhf under qemu-arm): the
#     version its headers state is the one that runs. The amd64 one is also linked fully
#     static, with nothing but gcc and what libfbgfx-dev depends on; Debian's cross gcc does
#     not read the armhf C++ library package's directory (it takes its C++ library from the
#     cross toolchain's own packages), so armhf links shared only;
#   - the example builds from the installed /usr/share/doc/libfbgfx-dev/examples/ with its
#     Makefile, and draws the same frame on both architectures.
# The root without the packages is kept in CACHE_DIR and made again when apt's lists, the
# packages' dependencies or mmdebstrap change. It needs root (dpkg and the programs run
# chrooted into the root).
#   coinstall.sh SOURCE_DIR WORK_DIR CACHE_DIR AMD64_DEB_DIR ARMHF_DEB_DIR VERSION
set -euo pipefail
src=$(realpath "$1")
work=$(realpath -m "$2")
cache=$(realpath -m "$3")
amd64_debs=$4
armhf_debs=$5
version=$6

fail() {
    echo "FAIL: $*"
    exit 1
}
if [ "$(id -u)" != 0 ]; then
    [ "${CI:-}" != true ] || fail "the side-by-side install needs root (dpkg in a chroot)"
    echo "SKIP: the side-by-side install needs root (dpkg in a chroot)"
    exit 77
fi
for tool in mmdebstrap qemu-arm; do
    command -v "$tool" >/dev/null || fail "$tool is missing (.ci/packages.d lists it)"
done

packages=()
for arch in amd64 armhf; do
    dir=$amd64_debs
    [ "$arch" = armhf ] && dir=$armhf_debs
    for p in libfbgfx1 libfbgfx-dev; do
        deb=$dir/${p}_${version}_$arch.deb
        [ -f "$deb" ] || fail "$deb is missing (the package target makes it)"
        packages+=("$deb")
    done
done

# What the packages depend on, each of its package's architecture (the library's own aside),
# and the tools a developer builds with.
wanted=(gcc libc6-dev make pkgconf gcc-arm-linux-gnueabihf libc6-dev:armhf pkgconf:armhf)
for deb in "${packages[@]}"; do
    arch=$(dpkg-deb -f "$deb" Architecture)
    for dep in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g'); do
        case $dep in libfbgfx*) continue ;; esac
        [ "$arch" = amd64 ] && wanted+=("$dep") || wanted+=("$dep:$arch")
    done
done
include=$(printf '%s\n' "${wanted[@]}" | sort -u | paste -sd,)

sources=()
[ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || fail "apt has no configured sources"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
key=$({
    echo "$include $suite"
    mmdebstrap --version
    cat "${sources[@]}"
    cat /var/lib/apt/lists/*Release 2>/dev/null | sha256sum
} | sha256sum | cut -c1-16)
mkdir -p "$cache"
base=$cache/coinstall-root-$key.tar
if [ ! -f "$base" ]; then
    rm -f "$cache"/coinstall-root-*.tar
    start=$(date +%s)
    echo "mmdebstrap: $suite, amd64 and armhf, with $include"
    if ! mmdebstrap --quiet --variant=apt --architectures=amd64,armhf --include="$include" \
        "$suite" "$cache/making.tar" "${sources[@]}" </dev/null >"$cache/mmdebstrap.log" 2>&1; then
        tail -n 30 "$cache/mmdebstrap.log"
        rm -f "$cache/making.tar"
        fail "mmdebstrap could not make the root"
    fi
    mv "$cache/making.tar" "$base"
    echo "mmdebstrap: $(($(stat -c %s "$base") >> 20)) MiB in $(($(date +%s) - start)) s"
else
    echo "root: cached ($(basename "$base"))"
fi

rm -rf "$work"
root=$work/root
mkdir -p "$root"
tar -xf "$base" -C "$root"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
in_root sh -c '! command -v g++ && ! command -v c++' >/dev/null ||
    fail "the root has a C++ compiler: static linking would not show what the packages bring"

mkdir -p "$root/tmp/debs"
cp "${packages[@]}" "$root/tmp/debs/"
if ! in_root sh -c 'dpkg -i /tmp/debs/*.deb' >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log"
    fail "dpkg cannot install the amd64 and armhf packages side by side"
fi
for p in libfbgfx1 libfbgfx-dev; do
    for arch in amd64 armhf; do
        status=$(in_root dpkg-query -W -f='${Status} ${Version}' "$p:$arch" 2>/dev/null || true)
        [ "$status" = "install ok installed $version" ] ||
            fail "$p:$arch is not installed beside the other architecture's ($status)"
    done
done
in_root dpkg --audit >"$work/audit.log" 2>&1 && [ ! -s "$work/audit.log" ] ||
    { cat "$work/audit.log"; fail "dpkg --audit finds a package half installed"; }
for multiarch in x86_64-linux-gnu arm-linux-gnueabihf; do
    lib=$root/usr/lib/$multiarch
    [ -e "$lib/libfbgfx.so" ] && [ "$(readlink "$lib/libfbgfx.so")" = libfbgfx.so.1 ] &&
        [ -e "$lib/libfbgfx.so.1" ] && [ -f "$lib/libfbgfx.a" ] && [ -f "$lib/pkgconfig/fbgfx.pc" ] ||
        fail "the $multiarch library's files are not all there beside the other's"
done
echo "dpkg: libfbgfx1 and libfbgfx-dev $version installed for amd64 and armhf side by side"

cp "$src/tests/package/consumer.c" "$root/tmp/consumer.c"
cp "$src/assets/Tiles_1.bmp" "$root/tmp/Tiles_1.bmp"
warnings="-pedantic -Wall -Wextra -Werror"
examples=/usr/share/doc/libfbgfx-dev/examples
reference=""
for arch in amd64 armhf; do
    # The amd64 programs run chrooted, with the root's paths; the armhf ones under qemu-arm,
    # which loads their libraries from the root and reads the files here at their own paths.
    cc=gcc
    pkg_config=pkg-config
    run=(chroot "$root")
    at=""
    if [ "$arch" = armhf ]; then
        cc=arm-linux-gnueabihf-gcc
        pkg_config=arm-linux-gnueabihf-pkg-config
        run=(qemu-arm -L "$root" -E LD_LIBRARY_PATH=/usr/lib/arm-linux-gnueabihf)
        at=$root
    fi
    for std in c89 c99; do
        links=(shared)
        [ "$arch" = amd64 ] && links+=(static)
        for link in "${links[@]}"; do
            program=/tmp/consumer-$arch-$std-$link
            flags=""
            libs="--libs"
            if [ "$link" = static ]; then
                flags=-static
                libs="--static --libs"
            fi
            command="$cc $flags -std=$std $warnings -o $program /tmp/consumer.c \$($pkg_config --cflags $libs fbgfx)"
            in_root sh -c "$command" >"$work/build.log" 2>&1 ||
                { cat "$work/build.log"; fail "$arch: the consumer does not build as $std ($link): $command"; }
            "${run[@]}" "$at$program" >"$work/run.log" 2>&1 ||
                { cat "$work/run.log"; fail "$arch: the $std consumer ($link) failed"; }
            grep -qE "^built with ($version|$version\.0) \([0-9]+\), running ($version|$version\.0) \([0-9]+\)$" \
                "$work/run.log" || { cat "$work/run.log"; fail "$arch: the $std consumer ($link) reports another version"; }
        done
    done
    # The example, from where the package installs it, with its own Makefile.
    dir=/tmp/example-$arch
    mkdir -p "$root$dir"
    in_root sh -c "cd $dir && make -s -f $examples/Makefile CC=$cc PKG_CONFIG=$pkg_config" \
        >"$work/example.log" 2>&1 ||
        { cat "$work/example.log"; fail "$arch: the installed example does not build"; }
    frame=/tmp/frame-$arch
    : >"$root$frame"
    FRAMEBUFFER=$at$frame "${run[@]}" "$at$dir/picture" "$at/tmp/Tiles_1.bmp" 64 48 5 \
        >"$work/example-run.log" 2>&1 || { cat "$work/example-run.log"; fail "$arch: the example failed"; }
    [ "$(stat -c %s "$root$frame")" = $((64 * 48 * 4)) ] || fail "$arch: the example wrote no whole frame"
    if [ -z "$reference" ]; then
        reference=$root$frame
    else
        cmp -s "$reference" "$root$frame" || fail "the example draws another frame on $arch than on amd64"
    fi
done
echo "PASS: side by side, each architecture builds C89 and C99 consumers (amd64 fully static too) and the installed example, which draws the same frame on both"
