#!/usr/bin/env bash
# Rates the unit that the package ships with systemd-analyze security and fails when its
# exposure is above the limit (0.0 is the safest, 10.0 the most exposed), or when it lets the
# show open more devices than its displays and console.
#   unit_security.sh DEB MAX
set -euo pipefail
deb=$1
max=$2
if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./lib/systemd/system/fbdemo.service >"$dir/fbdemo.service"
# The devices the show's user may open: the frame buffers, the KMS cards and tty1, no more.
devices=$(sed -n 's/^DeviceAllow=//p' "$dir/fbdemo.service" | sort | tr '\n' ' ')
if [ "$devices" != "/dev/tty1 rw char-drm rw char-fb rw " ]; then
    echo "FAIL: the unit allows the devices \"$devices\", not the frame buffers, KMS cards and tty1"
    exit 1
fi
grep -qx 'DevicePolicy=closed' "$dir/fbdemo.service" || {
    echo "FAIL: the unit's device policy is not closed"
    exit 1
}
timeout -k 5 30 systemd-analyze security --offline=true --no-pager "$dir/fbdemo.service" >"$dir/report" 2>&1 || true
score=$(sed -n 's/^→ Overall exposure level for fbdemo\.service: \([0-9.]*\) .*/\1/p' "$dir/report")
if [ -z "$score" ]; then
    cat "$dir/report"
    echo "FAIL: systemd-analyze gave no exposure level"
    exit 1
fi
# What still counts against the unit.
grep '^✗' "$dir/report" | sed 's/  */ /g' || true
echo "exposure level of fbdemo.service: $score (at most $max)"
awk -v s="$score" -v m="$max" 'BEGIN { exit !(s <= m) }' || {
    echo "FAIL: the unit is more exposed than $max"
    exit 1
}
echo "PASS"
