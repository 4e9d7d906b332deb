#!/bin/sh
# For a cross-built package: fetches the target's own Debian packages of the libraries the
# programs load, so that dpkg-shlibdeps reads their symbols files as on the board itself, and
# prints the directories that hold them (for its -l option), separated by ';'.
#
#   target-libraries.sh ARCH SYSROOT OBJDUMP WORK_DIR PROGRAM...
#
# The cross toolchain's copy of each library (under SYSROOT) belongs to a package named
# <package>-<ARCH>-cross, made from the same source as the target's <package>; that one is
# fetched with apt-get download and unpacked with its control files in WORK_DIR, where it
# stays for the next package (packaging/fetch-target-package.sh). Nothing is installed on
# this machine: the target's C library beside the cross toolchain's would mix two builds of
# it under qemu-arm.
set -eu
arch=$1
sysroot=$2
objdump=$3
work=$4
shift 4

fail() {
    echo "target-libraries: $*" >&2
    exit 1
}

mkdir -p "$work"
packages=""
for program in "$@"; do
    for soname in $("$objdump" -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
        # A library beside the toolchain's, or one of the target's own packages installed for
        # the build (libdrm-dev:ARCH) in the multiarch directory.
        multiarch=/usr/lib/${sysroot##*/}
        if [ -e "$sysroot/lib/$soname" ]; then
            path=$sysroot/lib/$soname
        elif [ -e "$multiarch/$soname" ]; then
            path=$multiarch/$soname
        else
            fail "$soname (needed by $program) is not in $sysroot/lib nor in $multiarch"
        fi
        owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$owner" ] || fail "no package owns $path"
        case $path:$owner in
        "$multiarch"/*) package=$owner ;;
        *:*-"$arch"-cross) package=${owner%-"$arch"-cross} ;;
        *) fail "$path belongs to $owner, not to a -$arch-cross package" ;;
        esac
        case " $packages " in
        *" $package "*) ;;
        *) packages="$packages $package" ;;
        esac
    done
done

dirs=""
for package in $packages; do
    root=$work/$package
    sh "$(dirname "$0")/fetch-target-package.sh" "$arch" "$work" "$package" || exit 1
    [ -f "$root/DEBIAN/symbols" ] || [ -f "$root/DEBIAN/shlibs" ] ||
        fail "$package:$arch has neither symbols nor shlibs"
    for dir in $(cd "$root" && find . -name '*.so.*' ! -type d | sed 's|/[^/]*$||' | sort -u); do
        dirs="$dirs;$root/${dir#./}"
    done
done
printf '%s' "${dirs#;}"
