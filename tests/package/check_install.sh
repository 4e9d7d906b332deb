#!/usr/bin/env bash
# Stages the install of a build tree under another prefix and checks what a board gets: the
# programs and the launcher, the pictures and prologue beside each other, the unit's settings,
# and a systemd unit that systemd accepts, all naming that prefix; and that nothing at all is
# written outside the prefix (the stage stands in for the machine's root, so a file that
# would escape lands in the stage beside the prefix, where it shows). With the prefix /usr the
# unit and its settings take Debian's places, still inside the stage.
#   check_install.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
prefix=/opt/fbdemo
rm -rf "$work"
mkdir -p "$work"
stage=$work/stage

fail() {
    echo "FAIL: $*"
    exit 1
}

DESTDIR=$stage timeout -k 5 60 cmake --install "$build" --prefix "$prefix" >"$work/install.log"
root=$stage$prefix
outside=$(cd "$stage" && find . -mindepth 1 ! -type d | sed 's|^\.||' | grep -v "^$prefix/" || true)
[ -z "$outside" ] || fail "the install wrote outside its prefix $prefix: $outside"

for f in bin/fbdemo bin/fbdemo-display-test bin/fbdemo-fbmode bin/fbdemo-launch; do
    [ -x "$root/$f" ] || fail "$f is missing or not executable"
done
for f in Welcome.bmp Ending.bmp Tiles_1.bmp Prologue.txt; do
    [ -f "$root/share/fbdemo/$f" ] || fail "share/fbdemo/$f is missing"
    cmp -s "$root/share/fbdemo/$f" "$(dirname "$0")/../../assets/$f" || fail "$f differs from assets/"
done

[ -f "$root/etc/default/fbdemo" ] || fail "the settings $prefix/etc/default/fbdemo are missing"
grep -qx 'FBDEMO_ARGS=' "$root/etc/default/fbdemo" || fail "etc/default/fbdemo does not set FBDEMO_ARGS empty"
# The launcher finds the programs beside itself and the pictures in ../share/fbdemo, wherever
# the tree is installed (tests/package/launcher_test.sh runs it from such a tree).

unit=$root/lib/systemd/system/fbdemo.service
[ -f "$unit" ] || fail "the systemd unit is missing"
for line in \
    "Conflicts=getty@tty1.service" \
    "StandardOutput=tty" \
    "StandardError=journal" \
    "RuntimeMaxSec=3h" \
    "MemoryMax=128M" \
    "TTYPath=/dev/tty1" \
    "EnvironmentFile=-$prefix/etc/default/fbdemo" \
    "WorkingDirectory=$prefix/share/fbdemo" \
    "ExecStart=$prefix/bin/fbdemo-launch"; do
    grep -qxF "$line" "$unit" || fail "the unit lacks the line: $line"
done
# The launcher waits for the device node with a time limit, not the unit on a device unit.
if grep -qE '^(After|Requires|BindsTo|Wants)=.*dev-fb0\.device' "$unit"; then
    fail "the unit waits on a device unit"
fi

if command -v systemd-analyze >/dev/null 2>&1; then
    # Checked with the staged tree in place of the prefix, so the programs it names exist.
    mkdir -p "$work/verify"
    sed "s|$prefix/|$root/|g" "$unit" >"$work/verify/fbdemo.service"
    # The manual pages that the unit names are those of the staged tree.
    if ! MANPATH=$root/share/man timeout -k 5 30 systemd-analyze verify "$work/verify/fbdemo.service" >"$work/verify.log" 2>&1; then
        cat "$work/verify.log"
        fail "systemd-analyze verify rejects the unit"
    fi
    if grep -i 'fbdemo.service' "$work/verify.log"; then
        fail "systemd-analyze verify warns about the unit"
    fi
    echo "systemd-analyze verify: the unit is valid"
else
    [ "${CI:-}" != true ] || fail "systemd-analyze is missing (CI verifies the unit)"
    echo "SKIP: systemd-analyze is not available (package systemd): the unit was not verified"
    exit 77
fi

# The prefix /usr: everything under /usr but the unit and the settings, which take Debian's
# places; the unit names them.
usr=$work/usr-stage
DESTDIR=$usr timeout -k 5 60 cmake --install "$build" --prefix /usr >"$work/install-usr.log"
outside=$(cd "$usr" && find . -mindepth 1 ! -type d | sed 's|^\.||' |
    grep -v -e '^/usr/' -e '^/lib/systemd/system/fbdemo\.service$' -e '^/etc/default/fbdemo$' || true)
[ -z "$outside" ] || fail "the install to /usr wrote elsewhere: $outside"
[ -f "$usr/lib/systemd/system/fbdemo.service" ] || fail "with /usr the unit is not in /lib/systemd/system"
[ -f "$usr/etc/default/fbdemo" ] || fail "with /usr the settings are not in /etc/default"
grep -qxF "EnvironmentFile=-/etc/default/fbdemo" "$usr/lib/systemd/system/fbdemo.service" ||
    fail "with /usr the unit does not read /etc/default/fbdemo"
echo "PASS: the staged install is complete and stays inside its prefix"
