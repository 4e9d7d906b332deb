#!/usr/bin/env bash
# Installs, removes and purges the package in an empty root with dpkg --root, its maintainer
# scripts run outside a chroot with DPKG_ROOT set, as dpkg runs them for such roots, so that
# Debian's deb-systemd-helper enables the unit inside the root. Then runs the maintainer
# scripts by hand, with a systemd that seems to run (a private /run in a mount namespace)
# and helpers that only log, to see that the unit is stopped on removal.
#   remove_purge.sh DEB WORK_DIR
# Exits 77 (skipped) where it cannot run in full: not root, no deb-systemd-helper, or no mount
# namespace for the part with systemd running. Under CI (CI=true) the last two fail instead
# (.ci/run runs the test again as root where CI itself is not root).
set -euo pipefail
deb=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
scripts=$work/control

fail() {
    echo "FAIL: $*"
    exit 1
}
skip() {
    [ "${CI:-}" != true ] || fail "$* (CI runs this test in full)"
    echo "SKIP: $*"
    exit 77
}

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: needs root (dpkg --root and a mount namespace)"
    exit 77
fi
command -v deb-systemd-helper >/dev/null || skip "needs deb-systemd-helper (init-system-helpers)"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The directories that systemd's own package gives every system with systemd.
mkdir -p "$root/etc/systemd/system" "$root/var/lib/systemd"
tree() {
    (cd "$root" && find . -mindepth 1 ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*' |
        sort | while read -r path; do
            if [ -L "$path" ]; then echo "$path -> $(readlink "$path")"; else echo "$path"; fi
        done)
}
dpkg_root() {
    # The package's libraries are not in the empty root: its dependencies are not checked.
    timeout -k 5 60 dpkg --root="$root" --force-script-chrootless --force-depends --force-architecture \
        --log="$work/dpkg.log" "$@" >>"$work/dpkg.out" 2>&1 || {
        cat "$work/dpkg.out"
        fail "dpkg $* failed"
    }
}
status_of() {
    dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' fbdemo 2>/dev/null || true
}
unit_link="./etc/systemd/system/multi-user.target.wants/fbdemo.service -> /lib/systemd/system/fbdemo.service"

tree >"$work/tree.empty"
dpkg_root -i "$deb"
[ "$(status_of)" = "install ok installed" ] || fail "not installed: $(status_of)"
tree >"$work/tree.installed"
grep -qxF "$unit_link" "$work/tree.installed" || fail "the unit was not enabled on install"
echo "installed: fbdemo.service enabled"

dpkg_root -r fbdemo
[ "$(status_of)" = "deinstall ok config-files" ] || fail "after remove: $(status_of)"
tree >"$work/tree.removed"
# What remove leaves: the conffile, and the unit's enablement that Debian keeps with the
# configuration until purge (a link to the removed unit, which systemd ignores).
comm -13 "$work/tree.empty" "$work/tree.removed" |
    grep -vxF -e ./etc -e ./etc/default -e ./etc/default/fbdemo |
    grep -vxF -e ./etc/systemd/system/multi-user.target.wants -e "$unit_link" |
    grep -vE '^\./var/lib/systemd/deb-systemd-helper-enabled(/.*)?$' >"$work/left" || true
if [ -s "$work/left" ]; then
    cat "$work/left"
    fail "remove left more than the conffile and the unit's enablement"
fi
[ -f "$root/etc/default/fbdemo" ] || fail "remove took the conffile /etc/default/fbdemo"
[ ! -e "$root/usr/bin/fbdemo" ] || fail "remove left the programs"
echo "removed: only /etc/default/fbdemo and the unit's enablement are left"

dpkg_root -P fbdemo
[ -z "$(status_of)" ] || [ "$(status_of)" = "unknown ok not-installed" ] || fail "after purge: $(status_of)"
tree >"$work/tree.purged"
if ! diff -u "$work/tree.empty" "$work/tree.purged"; then
    fail "purge left files behind"
fi
if ls "$root/var/lib/dpkg/info/" | grep -q '^fbdemo\.'; then
    fail "purge left dpkg's records of the package"
fi
echo "purged: nothing is left"

# The scripts' calls when systemd runs, with helpers that only log.
if ! command -v unshare >/dev/null || ! unshare -m true 2>/dev/null; then
    echo "install, remove and purge passed"
    skip "no mount namespace for a running systemd: the maintainer scripts' calls were not checked"
fi
dpkg-deb -e "$deb" "$scripts"
fake=$work/fake-bin
mkdir -p "$fake"
for helper in deb-systemd-helper deb-systemd-invoke systemctl; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$helper" "$work/calls" >"$fake/$helper"
    chmod +x "$fake/$helper"
done
calls_of() {
    : >"$work/calls"
    env -u DPKG_ROOT PATH="$fake:$PATH" timeout -k 5 30 unshare -m --propagation private sh -c \
        'mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && exec sh "$@"' sh "$@"
    tr '\n' ';' <"$work/calls"
}
check_calls() {
    local got
    got=$(calls_of "${@:2}")
    [ "$got" = "$1" ] || fail "$(basename "$2") ${*:3}: the calls were \"$got\", not \"$1\""
}
check_calls "deb-systemd-helper unmask fbdemo.service;deb-systemd-helper --quiet was-enabled fbdemo.service;deb-systemd-helper enable fbdemo.service;systemctl --system daemon-reload;" \
    "$scripts/postinst" configure
check_calls "deb-systemd-helper unmask fbdemo.service;deb-systemd-helper --quiet was-enabled fbdemo.service;deb-systemd-helper enable fbdemo.service;systemctl --system daemon-reload;deb-systemd-invoke try-restart fbdemo.service;" \
    "$scripts/postinst" configure 0.9
check_calls "deb-systemd-invoke stop fbdemo.service;" "$scripts/prerm" remove
check_calls "" "$scripts/prerm" upgrade 1.1
check_calls "systemctl --system daemon-reload;" "$scripts/postrm" remove
check_calls "deb-systemd-helper purge fbdemo.service;" "$scripts/postrm" purge
echo "with systemd running: enabled (not started) on install, restarted if running on upgrade, stopped on remove"
echo "PASS: install, remove and purge"
