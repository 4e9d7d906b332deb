#!/bin/sh
# Finishes the packages that CPack made, as debhelper would have them:
#  - each debug-symbol package (.ddeb) gets an md5sums file of its own paths (CPack lists the
#    files by where it built them) and, as dh_strip makes them, its documentation directory
#    as a link to that of the package it belongs to;
#  - the run-time library's package runs ldconfig through its trigger alone, without the
#    maintainer scripts that CPack adds for it;
#  - the static archive of the -dev package loses its debug information, as dh_strip strips
#    it (with the target's own strip, STRIP);
#  - the library's packages and the library's debug symbols are Multi-Arch: same (CPack has
#    no field for it): those of several architectures install side by side, which holds
#    because every file they have at a path without the architecture in it is the same on
#    every architecture.
# Every time stamp is SOURCE_DATE_EPOCH, so the bytes do not depend on when they were made.
#   STRIP=... finish-packages.sh PACKAGE...
set -eu
: "${SOURCE_DATE_EPOCH:?}" "${STRIP:?}"
for package in "$@"; do
    case $package in
    *.ddeb | */libfbgfx[0-9]*_*.deb | */libfbgfx-dev_*.deb) ;;
    *) continue ;;
    esac
    work=$(mktemp -d)
    dpkg-deb -R "$package" "$work/root"
    name=$(dpkg-deb -f "$package" Package)
    case $package in
    *.ddeb)
        mkdir -p "$work/root/usr/share/doc"
        ln -s "${name%-dbgsym}" "$work/root/usr/share/doc/$name"
        (cd "$work/root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$work/root/DEBIAN/md5sums"
        ;;
    */libfbgfx-dev_*.deb)
        for archive in "$work"/root/usr/lib/*/libfbgfx.a; do
            "$STRIP" --strip-debug --remove-section=.comment --remove-section=.note \
                --enable-deterministic-archives "$archive"
        done
        (cd "$work/root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$work/root/DEBIAN/md5sums"
        size=$(du -sk --apparent-size "$work/root/usr" | cut -f1)
        sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/root/DEBIAN/control"
        ;;
    *)
        rm -f "$work/root/DEBIAN/postinst" "$work/root/DEBIAN/postrm"
        ;;
    esac
    case $name in
    libfbgfx[0-9]* | libfbgfx-dev)
        sed -i '/^Architecture: /a Multi-Arch: same' "$work/root/DEBIAN/control"
        ;;
    esac
    find "$work/root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$work/root" "$package" >/dev/null
    rm -rf "$work"
done
