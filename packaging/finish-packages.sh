#!/bin/sh
# Finishes the packages that CPack made, as debhelper would have them:
#  - each debug-symbol package (.ddeb) gets an md5sums file of its own paths (CPack lists the
#    files by where it built them) and, as dh_strip makes them, its documentation directory
#    as a link to that of the package it belongs to;
#  - the run-time library's package runs ldconfig through its trigger alone, without the
#    maintainer scripts that CPack adds for it.
# Every time stamp is SOURCE_DATE_EPOCH, so the bytes do not depend on when they were made.
#   finish-packages.sh PACKAGE...
set -eu
: "${SOURCE_DATE_EPOCH:?}"
for package in "$@"; do
    case $package in
    *.ddeb | */libfbgfx[0-9]*_*.deb) ;;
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
    *)
        rm -f "$work/root/DEBIAN/postinst" "$work/root/DEBIAN/postrm"
        ;;
    esac
    find "$work/root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$work/root" "$package" >/dev/null
    rm -rf "$work"
done
