#!/usr/bin/env bash
# Builds the Debian package of a build tree with CPack and checks it as Debian would: its
# name and architecture, that dpkg-shlibdeps found a package for every library the programs
# load, its exact contents, the conffile, the maintainer scripts, and lintian.
#   check_deb.sh BUILD_DIR WORK_DIR DEB ARCH [TARGET_LIBS]
set -euo pipefail
build=$1
work=$2
deb=$3
arch=$4
target_libs=${5:-}
rm -rf "$work" "$deb"
mkdir -p "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

if ! (cd "$build" && timeout -k 5 240 cpack --config CPackConfig.cmake) >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the package"
fi
[ -f "$deb" ] || fail "cpack did not make $deb"
echo "built $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = fbdemo ] || fail "the package is not named fbdemo"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package is not for $arch"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"

# Every library a program loads is a dependency with a version: the package that the
# library's symbols file names (dpkg-shlibdeps read it). For a cross package those files are
# in the target's own library packages that the build fetched (TARGET_LIBS).
if [ -n "$target_libs" ]; then
    symbols=$(ls "$target_libs"/*/DEBIAN/symbols)
else
    symbols=$(ls /var/lib/dpkg/info/*:"$arch".symbols)
fi
objdump=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-objdump
command -v "$objdump" >/dev/null || objdump=objdump
for program in fbdemo fbdemo-display-test fbdemo-fbmode fbdemo-launch; do
    for soname in $("$objdump" -p "$work/root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
        # shellcheck disable=SC2086
        package=$(awk -v so="$soname" '$1 == so { print $2; exit }' $symbols)
        [ -n "$package" ] || fail "no symbols file of $arch names $soname, which $program needs"
        echo "$depends" | tr ',' '\n' | grep -q "^ *$package (>= [^)]*)\$" ||
            fail "$program needs $soname of $package, but the package does not depend on it"
    done
done

# The contents, exactly.
(cd "$work/root" && find . -mindepth 1 ! -type d | sed 's|^\./|/|' | sort) >"$work/contents"
sort >"$work/expected" <<'EOF'
/etc/default/fbdemo
/lib/systemd/system/fbdemo.service
/usr/bin/fbdemo
/usr/bin/fbdemo-display-test
/usr/bin/fbdemo-fbmode
/usr/bin/fbdemo-launch
/usr/share/doc/fbdemo/changelog.gz
/usr/share/doc/fbdemo/copyright
/usr/share/fbdemo/Ending.bmp
/usr/share/fbdemo/Prologue.txt
/usr/share/fbdemo/Tiles_1.bmp
/usr/share/fbdemo/Welcome.bmp
/usr/share/lintian/overrides/fbdemo
/usr/share/man/man1/fbdemo-display-test.1.gz
/usr/share/man/man1/fbdemo-fbmode.1.gz
/usr/share/man/man1/fbdemo-launch.1.gz
/usr/share/man/man1/fbdemo.1.gz
EOF
if ! diff -u "$work/expected" "$work/contents"; then
    fail "the package's files differ from the list above"
fi
[ "$(cat "$work/control/conffiles")" = /etc/default/fbdemo ] || fail "/etc/default/fbdemo is not the one conffile"
for script in postinst prerm postrm; do
    [ -x "$work/control/$script" ] || fail "the $script script is missing"
done
grep -q "deb-systemd-helper enable 'fbdemo.service'" "$work/control/postinst" || fail "postinst does not enable the unit"
grep -q "deb-systemd-invoke stop 'fbdemo.service'" "$work/control/prerm" || fail "prerm does not stop the unit"
grep -q "deb-systemd-helper purge 'fbdemo.service'" "$work/control/postrm" || fail "postrm does not purge the unit's state"

# The changelog's version is the package's.
zcat "$work/root/usr/share/doc/fbdemo/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's latest version is not the package's"

# The library's packages, beside the show's.
dir=$(dirname "$deb")
version=$(dpkg-deb -f "$deb" Version)
lib=$dir/libfbgfx1_${version}_$arch.deb
dev=$dir/libfbgfx-dev_${version}_$arch.deb
packages=("$deb" "$lib" "$dev")
for p in fbdemo libfbgfx1; do
    packages+=("$dir/$p-dbgsym_${version}_$arch.ddeb")
done
for p in "${packages[@]}"; do
    [ -f "$p" ] || fail "cpack did not make $(basename "$p")"
done
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
dpkg-deb -x "$lib" "$work/lib"
dpkg-deb -x "$dev" "$work/dev"
(cd "$work/lib" && find . -mindepth 1 ! -type d | sed 's|^\./|/|' | sort) >"$work/lib-contents"
(cd "$work/dev" && find . -mindepth 1 ! -type d | sed 's|^\./|/|' | sort) >"$work/dev-contents"
# The library's version, as its header states it (MAJOR.MINOR.PATCH of the file's name).
header=$work/dev/usr/include/fbgfx/gfx_lib.h
so_version=$(for part in MAJOR MINOR PATCH; do
    awk -v name="FBGFX_VERSION_$part" '$1 == "#define" && $2 == name { print $3 }' "$header"
done | paste -sd.)
echo "$so_version" | grep -qE '^[0-9]+\.[0-9]+\.[0-9]+$' || fail "gfx_lib.h states no version"
sort >"$work/lib-expected" <<END
/usr/lib/$multiarch/libfbgfx.so.1
/usr/lib/$multiarch/libfbgfx.so.$so_version
/usr/share/doc/libfbgfx1/changelog.gz
/usr/share/doc/libfbgfx1/copyright
END
so=$work/lib/usr/lib/$multiarch/libfbgfx.so.$so_version
# Every function the library exports (the version nodes' own entries aside) has its manual
# page in the -dev package.
"$objdump" -T "$work/lib/usr/lib/$multiarch/libfbgfx.so.1" | grep -vF '*UND*' |
    awk 'NF >= 6 && $(NF-1) ~ /^FBGFX_/ && $NF != $(NF-1) { print $NF }' | sort >"$work/functions"
{
    cat <<END
/usr/include/fbgfx/fire_filter.h
/usr/include/fbgfx/gfx_lib.h
/usr/lib/$multiarch/cmake/fbgfx/fbgfx-config-version.cmake
/usr/lib/$multiarch/cmake/fbgfx/fbgfx-config.cmake
/usr/lib/$multiarch/libfbgfx.a
/usr/lib/$multiarch/libfbgfx.so
/usr/lib/$multiarch/pkgconfig/fbgfx.pc
/usr/share/doc/libfbgfx-dev/changelog.gz
/usr/share/doc/libfbgfx-dev/copyright
/usr/share/doc/libfbgfx-dev/examples/CMakeLists.txt
/usr/share/doc/libfbgfx-dev/examples/Makefile
/usr/share/doc/libfbgfx-dev/examples/README
/usr/share/doc/libfbgfx-dev/examples/picture.c
/usr/share/man/man3/fbgfx.3.gz
END
    sed 's|.*|/usr/share/man/man3/&.3.gz|' "$work/functions"
} | sort >"$work/dev-expected"
diff -u "$work/lib-expected" "$work/lib-contents" || fail "libfbgfx1's files differ from the list above"
diff -u "$work/dev-expected" "$work/dev-contents" || fail "libfbgfx-dev's files differ from the list above"
[ "$(readlink "$work/dev/usr/lib/$multiarch/libfbgfx.so")" = libfbgfx.so.1 ] ||
    fail "libfbgfx.so does not link to the soname"
# The -dev package brings what linking the static archive needs: the C++ library's.
dev_depends=$(dpkg-deb -f "$dev" Depends)
echo "$dev_depends" | grep -qE "^libfbgfx1 \(= $version\), libstdc\+\+-[0-9]+-dev\$" ||
    fail "libfbgfx-dev depends on $dev_depends, not on libfbgfx1 (= $version) and libstdc++-N-dev"
# Those of several architectures install side by side.
for p in "$lib" "$dev" "$dir/libfbgfx1-dbgsym_${version}_$arch.ddeb"; do
    [ "$(dpkg-deb -f "$p" Multi-Arch)" = same ] || fail "$(basename "$p") is not Multi-Arch: same"
done
"$objdump" -p "$so" | grep -q 'SONAME *libfbgfx\.so\.1$' || fail "the library's soname is not libfbgfx.so.1"
! "$objdump" -h "$so" | grep -qF ' .comment ' || fail "libfbgfx.so.1 keeps its .comment section"
# Exactly the symbols of the symbols file are exported, each of the version node that the file
# gives it, and nothing else; the file names the -dev package for the build dependency.
dpkg-deb -e "$lib" "$work/lib-control"
grep -qx '\* Build-Depends-Package: libfbgfx-dev' "$work/lib-control/symbols" ||
    fail "the symbols file names no Build-Depends-Package"
awk '/^ / { split($1, at, "@"); if (at[1] != at[2]) print $1 }' "$work/lib-control/symbols" |
    sort >"$work/symbols-declared"
"$objdump" -T "$so" | grep -vF '*UND*' | awk 'NF >= 6 && $(NF-1) ~ /^FBGFX_/ && $NF != $(NF-1) { print $NF "@" $(NF-1) }' |
    sort >"$work/symbols-exported"
diff -u "$work/symbols-declared" "$work/symbols-exported" || fail "the exported symbols differ from the symbols file"
others=$("$objdump" -T "$so" | grep -vF '*UND*' | awk 'NF >= 6 && $2 == "g" && $(NF-1) !~ /^FBGFX_/')
[ -z "$others" ] || fail "the library exports names outside its version nodes: $others"
# A released node never changes: FBGFX_1 holds what 1.0 exported, no more, no less, each
# symbol with the release that added it.
grep '@FBGFX_1 ' "$work/lib-control/symbols" | awk '{ print $1, $2 }' >"$work/node-1"
sed 's/.*/&@FBGFX_1 1.0/' >"$work/node-1-expected" <<'END'
FBGFX_1
Fire_Effect_Draw
Fire_Effect_Generate_ColTable
Fire_Effect_Math
gfx_alfa_line
gfx_alfa_line_neon
gfx_bitmap_copy
gfx_bitmap_copy_scaling
gfx_bitmap_copy_scaling_with_key
gfx_bitmap_copy_with_alpha
gfx_clear_buffer
gfx_create_buffer
gfx_dimm_buffer
gfx_draw_line
gfx_draw_line_dots
gfx_draw_xline
gfx_fill_areas
gfx_fill_black_areas
gfx_free_bitmap
gfx_get_color_from_buffer
gfx_init_display
gfx_load_bitmap
gfx_map_bitmap_from_buffer
gfx_map_bitmap_from_buffer_with_color_key
gfx_map_scroll
gfx_put_pixel
gfx_read_bitmap
gfx_set_alpha
gfx_update_frame
END
diff -u "$work/node-1-expected" "$work/node-1" || fail "version node FBGFX_1 differs from what 1.0 exported"
grep -qx ' gfx_version@FBGFX_1.1 1.1' "$work/lib-control/symbols" ||
    fail "gfx_version is not in the symbols file as added in 1.1 (FBGFX_1.1)"
grep -qx 'libfbgfx 1 libfbgfx1 (>= 1.1)' "$work/lib-control/shlibs" ||
    fail "the shlibs file does not ask for the newest node's release"
echo "libfbgfx.so.1 exports $(wc -l <"$work/symbols-exported") symbols, all in the symbols file"

# The reference: groff reads fbgfx(3) without a warning; every exported function's page is a
# link to it that man finds by the function's name, and its SYNOPSIS gives the prototype.
man3=$work/dev/usr/share/man/man3
LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$man3/fbgfx.3.gz" >"$work/fbgfx.3.txt" 2>"$work/man-warnings"
[ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings"; fail "groff warns about fbgfx(3)"; }
while read -r function; do
    [ "$(readlink "$man3/$function.3.gz")" = fbgfx.3.gz ] || fail "$function(3) is no link to fbgfx(3)"
    found=$(man -M "$work/dev/usr/share/man" -w 3 "$function" 2>/dev/null) ||
        fail "man finds no page for $function"
    [ "$(readlink -f "$found")" = "$(readlink -f "$man3/fbgfx.3.gz")" ] ||
        fail "man finds $found for $function, not fbgfx(3)"
    grep -qE "^ +[a-z0-9_ ]+[ *]$function\(" "$work/fbgfx.3.txt" ||
        fail "the SYNOPSIS of fbgfx(3) gives no prototype of $function"
done <"$work/functions"
for f in README picture.c Makefile CMakeLists.txt; do
    cmp -s "$work/dev/usr/share/doc/libfbgfx-dev/examples/$f" "$(dirname "$0")/../../examples/$f" ||
        fail "the installed example's $f differs from examples/$f"
done
echo "fbgfx(3): no groff warning, a page for each of the $(wc -l <"$work/functions") exported functions"

# Debian's hardening on every program and library of the packages: what dpkg-buildflags gives
# (PIE, stack protector, fortified calls, full RELRO, immediate binding). Control-flow
# protection is not among its flags on this release, so it is not asked for.
#
# The armhf package's programs are linked statically (the ARMv6 build). Such a program has no
# loader: it binds nothing late, so there is no immediate binding to have, and it is not
# position-independent, since Debian's armel C library has no start-up object for a static
# position-independent program (rcrt1.o). hardening-check looks for the stack protector and
# fortified calls among the dynamic symbols only, of which a static program has none; for it
# they are read from its debug file in the -dbgsym package: each of its compilation units
# built with -fstack-protector-strong (the switches its debug information records), and the
# C library's stack-protector and fortified entry points linked in.
readelf=${objdump%objdump}readelf
command -v "$readelf" >/dev/null || readelf=readelf
dpkg-deb -x "$dir/fbdemo-dbgsym_${version}_$arch.ddeb" "$work/dbgsym"
static_hardening() {  # static_hardening <program>: the stack protector and fortified calls
    local program=$1 id debug
    id=$("$readelf" -n "$program" | awk '/Build ID:/ { print $3 }')
    debug=$work/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || fail "$(basename "$program"): no debug file in the -dbgsym package"
    "$readelf" --debug-dump=info "$debug" | awk '/DW_AT_producer/' >"$work/producers"
    [ -s "$work/producers" ] || fail "$(basename "$program"): its debug file names no compilation"
    if grep -v -e '-fstack-protector-strong' "$work/producers" | head -n 3 | grep .; then
        fail "$(basename "$program"): compilation units built without -fstack-protector-strong"
    fi
    "$readelf" -sW "$debug" | awk '$8 == "__stack_chk_fail"' | grep -q . ||
        fail "$(basename "$program"): the stack protector's __stack_chk_fail is not linked in"
    "$readelf" -sW "$debug" | awk '$8 ~ /^__[a-z]+_chk$/ && $8 != "__stack_chk_fail"' | grep -q . ||
        fail "$(basename "$program"): no fortified call (__*_chk) is linked in"
    echo "  $(wc -l <"$work/producers") compilation units with -fstack-protector-strong, fortified calls linked in"
}
for elf in "$work/root/usr/bin/fbdemo" "$work/root/usr/bin/fbdemo-display-test" \
    "$work/root/usr/bin/fbdemo-fbmode" "$work/root/usr/bin/fbdemo-launch" "$so"; do
    options=(--nocfprotection)
    static=0
    if [ "$elf" != "$so" ] && ! "$readelf" -lW "$elf" | grep -q ' INTERP '; then
        [ "$arch" = armhf ] || fail "$(basename "$elf") is linked statically, which only armhf's are"
        static=1
        options+=(--nopie --nobindnow --nostackprotector --nofortify)
    fi
    if ! timeout -k 5 60 hardening-check "${options[@]}" "$elf" >"$work/hardening.log" 2>&1; then
        cat "$work/hardening.log"
        fail "hardening-check: $(basename "$elf") lacks a hardening feature"
    fi
    sed 's/^/  /' "$work/hardening.log"
    [ "$static" = 0 ] || static_hardening "$elf"
done
if [ "$arch" = armhf ]; then
    ! "$readelf" -lW "$work/root/usr/bin/fbdemo" | grep -q ' INTERP ' ||
        fail "the armhf package's fbdemo is not the ARMv6 build's static program"
    # The library is for programs built on the board: armhf's own calling convention.
    "$readelf" -h "$so" | grep -q 'hard-float ABI' || fail "libfbgfx.so.1 is not of armhf's hard-float ABI"
fi

for p in "${packages[@]}"; do
    echo "$(basename "$p"): $(stat -c %s "$p") bytes, installed $(dpkg-deb -f "$p" Installed-Size) KiB"
done

# lintian: no error and no warning; what it only mentions (I:) is shown.
if ! timeout -k 5 240 lintian --fail-on error,warning --display-info "${packages[@]}" >"$work/lintian.log" 2>&1; then
    grep -v 'running with root privileges' "$work/lintian.log" || true
    fail "lintian reports errors or warnings"
fi
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "lintian: no error, no warning"
echo "PASS: ${packages[*]##*/}"
