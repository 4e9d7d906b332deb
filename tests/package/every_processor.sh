#!/usr/bin/env bash
# The 32-bit ARM package's programs, as installed, on each processor model that a 32-bit board
# may have: the whole show (at 160 x 120, into a regular file) and the display test must end
# well with the same last frame and the same output (the display test's frame rates aside) on
# every one, and every other program must answer --version. The programs are started
# directly, as the unit and a user start them; no device of this machine is touched
# (FRAMEBUFFER and FBDEMO_CONSOLE are scratch files).
# Regression: every program of the armhf package died at its first instruction on an ARM1176
# (status 132), since Debian's armhf toolchain links ARMv7 Thumb-2 code into every program.
#   every_processor.sh DEB WORK_DIR QEMU CPU...
set -euo pipefail
deb=$1
work=$2
qemu=$3
shift 3
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
programs=()
for program in "$bin"/*; do
    [ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ] && programs+=("$program")
done
[ "${#programs[@]}" -ge 3 ] || fail "the package holds ${#programs[@]} programs, not at least 3"

first=""
for cpu in "$@"; do
    run=$work/$cpu
    mkdir -p "$run"
    cp "$work/root/usr/share/fbdemo/"* "$run/"
    for program in "${programs[@]}"; do
        name=$(basename "$program")
        status=0
        case $name in
        fbdemo)
            (cd "$run" && FRAMEBUFFER="$run/show-fb" FBDEMO_CONSOLE="$run/show-tty" \
                "$qemu" -cpu "$cpu" "$program" -D 160 120 >"$run/show-out" 2>&1 </dev/null) ||
                status=$?
            ;;
        fbdemo-display-test)
            (cd "$run" && FRAMEBUFFER="$run/test-fb" FBDEMO_CONSOLE="$run/test-tty" \
                "$qemu" -cpu "$cpu" "$program" >"$run/test-out" 2>&1 </dev/null) || status=$?
            ;;
        *)
            "$qemu" -cpu "$cpu" "$program" --version >"$run/$name-version" 2>&1 || status=$?
            grep -q "^$name [0-9]" "$run/$name-version" ||
                fail "$name on $cpu: --version said: $(cat "$run/$name-version")"
            ;;
        esac
        [ "$status" = 0 ] || fail "$name on $cpu ended with status $status"
    done
    if [ -z "$first" ]; then
        first=$cpu
        continue
    fi
    # The display test's frame rates are the emulator's speed, not its result.
    for run_dir in "$work/$first" "$run"; do
        grep -v '^fps: ' "$run_dir/test-out" >"$run_dir/test-out-plain" || true
    done
    for output in show-fb show-out test-fb test-out-plain; do
        cmp -s "$work/$first/$output" "$run/$output" ||
            fail "$output on $cpu differs from $output on $first"
    done
    echo "$cpu: the show, the display test and ${#programs[@]} programs as on $first"
done
echo "all ${#programs[@]} programs ran on $*"
