#!/usr/bin/env bash
# The package's fbdemo-launch against a table of made-up panels: the package's own
# fbdemo-fbmode judges each mode from text (--mode), a stand-in fbdemo records how it was
# started, and /dev/null (a character device nobody draws on) stands for the frame buffer.
#   launcher_test.sh SOURCE WORK_DIR [EMULATOR]   (SOURCE: the fbdemo package, or a build
#                                                 directory with the programs; EMULATOR:
#                                                 words joined by '|', for ARM programs)
# Every run of a program has a bound of its own, so that no row can hang the test.
set -euo pipefail
src=$1
work=$2
IFS='|' read -r -a emulator <<<"${3:-}"
rm -rf "$work"
mkdir -p "$work/bin" "$work/data" "$work/usr/bin"

fail() {
    echo "FAIL: $*"
    exit 1
}

if [ -d "$src" ]; then
    cp "$src/fbdemo-launch" "$src/fbdemo-fbmode" "$src/fbdemo" "$work/usr/bin/"
else
    dpkg-deb --fsys-tarfile "$src" |
        tar -x -C "$work" ./usr/bin/fbdemo-launch ./usr/bin/fbdemo-fbmode ./usr/bin/fbdemo
fi
launch=$work/usr/bin/fbdemo-launch
# The launcher as a user starts it: through the emulator for an ARM build.
run_launch=(${emulator[@]+"${emulator[@]}"} "$launch")

# fbdemo-fbmode reads the case's mode from text; asked about KMS cards, it gives FAKE_KMS as
# its report (with FAKE_KMS_STATUS), or says there is no card, or ends by FAKE_KMS_SIGNAL,
# or (FAKE_KMS_SLEEP) answers only when stopped. fbdemo notes its directory,
# arguments and settings, says what FAKE_SAY and FAKE_LINES ask, and ends as the case asks:
# with a status, by a signal, or (FAKE_SLEEP) playing on until it is stopped, its pid in
# show-pid.
cat >"$work/bin/fbdemo-fbmode" <<EOF
#!/bin/sh
if [ "\$1" = --kms ]; then
    [ -z "\${FAKE_KMS_SIGNAL:-}" ] || kill -s "\$FAKE_KMS_SIGNAL" \$\$
    [ -z "\${FAKE_KMS_SLEEP:-}" ] || exec sleep "\$FAKE_KMS_SLEEP"
    [ -n "\${FAKE_KMS:-}" ] || { echo "no KMS card: /dev/dri has no card0 to card15"; exit 2; }
    printf '%s\\n' "\$FAKE_KMS"
    exit \${FAKE_KMS_STATUS:-0}
fi
echo "\$*" >"$work/fbmode-args"
exec ${emulator[*]} "$work/usr/bin/fbdemo-fbmode" --mode "$work/mode"
EOF
cat >"$work/bin/fbdemo" <<EOF
#!/bin/sh
printf '%s' "\$PWD:" >"$work/started"
for a in "\$@"; do printf ' [%s]' "\$a" >>"$work/started"; done
[ -z "\${FAKE_SAY:-}" ] || printf "\$FAKE_SAY"
[ -z "\${FAKE_LINES:-}" ] || seq -f 'line %g of the show' "\$FAKE_LINES"
[ -z "\${FAKE_SIGNAL:-}" ] || kill -s "\$FAKE_SIGNAL" \$\$
printf '%s' "\${FBDEMO_PANEL-unset}" >"$work/panel"
printf '%s %s' "\${FBDEMO_OUTPUT-unset}" "\${FBDEMO_PACE-unset}" >"$work/output"
if [ -n "\${FAKE_SLEEP:-}" ]; then
    [ -z "\${FAKE_IGNORE_TERM:-}" ] || trap '' TERM
    echo \$\$ >"$work/show-pid.new" && mv "$work/show-pid.new" "$work/show-pid"
    exec sleep "\$FAKE_SLEEP"
fi
exit \${FAKE_STATUS:-0}
EOF
chmod +x "$work/bin/fbdemo-fbmode" "$work/bin/fbdemo"

# A 1280 x 800 panel, 32 bits per pixel, blue, green, red, alpha; a case adds lines to it.
panel="id=test
xres=1280
yres=800
xres_virtual=1280
yres_virtual=800
bits_per_pixel=32
type=0
visual=2
red=16/8
green=8/8
blue=0/8
transp=24/8
line_length=5120
smem_len=8192000"

ran=0
launch_args=()           # the launcher's own arguments
run_dir=$work            # where the launcher is started
expect_dir=$work/data    # where the show must be started
console="file"           # standard output: file ($work/out), full, closed, or unread (a FIFO)
bound=20                 # seconds a row may take
# check NAME STATUS STARTED SAYS MODE_LINES [VAR=VALUE...]
#   STARTED: fbdemo's arguments as " [a] [b]", or "-" when it must not start
#   SAYS: a piece of what the launcher must print on standard error ("" for nothing)
check() {
    local name=$1 status=$2 started=$3 says=$4 lines=$5
    shift 5
    printf '%s\n%s\n' "$panel" "$lines" >"$work/mode"
    rm -f "$work/started" "$work/fbmode-args"
    : >"$work/out"
    local got=0
    local run=(env -u FBDEMO_ARGS FRAMEBUFFER=/dev/null FBDEMO_WAIT=2 FBDEMO_BINDIR="$work/bin"
        FBDEMO_DATADIR="$work/data" "$@" timeout -k 2 "$bound" "${run_launch[@]}"
        ${launch_args[@]+"${launch_args[@]}"})
    case $console in
    file) (cd "$run_dir" && "${run[@]}" >"$work/out" 2>"$work/err" </dev/null) || got=$? ;;
    full) (cd "$run_dir" && "${run[@]}" >/dev/full 2>"$work/err" </dev/null) || got=$? ;;
    closed) (cd "$run_dir" && "${run[@]}" >&- 2>"$work/err" </dev/null) || got=$? ;;
    unread) (cd "$run_dir" && "${run[@]}" >"$work/console" 2>"$work/err" </dev/null) || got=$? ;;
    esac
    [ "$got" != 124 ] || fail "$name: the launcher did not end within $bound seconds"
    [ "$got" = "$status" ] || { cat "$work/err"; fail "$name: status $got, not $status"; }
    if [ "$started" = - ]; then
        [ ! -e "$work/started" ] || fail "$name: the show was started: $(cat "$work/started")"
    else
        [ -e "$work/started" ] || { cat "$work/err"; fail "$name: the show was not started"; }
        [ "$(cat "$work/started")" = "$expect_dir:$started" ] ||
            fail "$name: started as \"$(cat "$work/started")\", not \"$expect_dir:$started\""
    fi
    if [ -n "$says" ] && ! grep -qF -- "$says" "$work/err"; then
        cat "$work/err"
        fail "$name: the launcher did not say \"$says\""
    fi
    ran=$((ran + 1))
}

# panel_was VALUE NAME: the show of the last check was started with FBDEMO_PANEL=VALUE
# ("unset": without it).
panel_was() {
    [ "$(cat "$work/panel")" = "$1" ] || fail "$2: FBDEMO_PANEL was \"$(cat "$work/panel")\", not $1"
}

# output_was "OUTPUT PACE" NAME: the show of the last check was started with FBDEMO_OUTPUT and
# FBDEMO_PACE so.
output_was() {
    [ "$(cat "$work/output")" = "$1" ] || fail "$2: FBDEMO_OUTPUT and FBDEMO_PACE were \"$(cat "$work/output")\", not $1"
}

# The panel's mode decides the size, or why there is no show.
check "a 1280 x 800 panel" 0 " [-D] [1280] [800]" "starting: fbdemo -D 1280 800" ""
check "a 1680 x 1050 panel" 0 " [-D] [1680] [1050]" "" "xres=1680
yres=1050
line_length=6720
smem_len=7056000"
panel_was unset "a 1680 x 1050 panel"
# Modes that are not the frames' own are shown through the presenter, at the visible size.
check "a panel at 16 bpp" 0 " [-D] [1280] [800]" "starting: FBDEMO_PANEL=device fbdemo -D 1280 800" \
    "bits_per_pixel=16
red=11/5
green=5/6
blue=0/5
transp=0/0
line_length=2560"
panel_was device "a panel at 16 bpp"
check "a panel at 24 bpp" 0 " [-D] [1280] [800]" "" "bits_per_pixel=24
transp=0/0
line_length=3840"
panel_was device "a panel at 24 bpp"
check "red and blue swapped" 0 " [-D] [1280] [800]" "" "red=0/8
blue=16/8"
panel_was device "red and blue swapped"
check "padded lines" 0 " [-D] [1280] [800]" "lines of 5376 bytes" "line_length=5376"
panel_was device "padded lines"
check "a virtual size larger than the visible one" 0 " [-D] [1280] [800]" "" "xres_virtual=1920
yres_virtual=1600
line_length=7680
smem_len=24576000"
check "a panned display" 1 - "fix: pan it back" "yres_virtual=1600
yoffset=800
smem_len=16384000"
check "a palette of 8 bits" 1 - "the depth is 8 bits per pixel" "bits_per_pixel=8
visual=3
line_length=1280"
grep -qF "cannot show its frames (the reasons and fixes are above)" "$work/err" ||
    fail "the launcher did not say why it refused the mode"
[ "$(grep -c 'fix:' "$work/err")" = 1 ] || fail "one cause, but not one fix: $(cat "$work/err")"
[ "$(cat "$work/fbmode-args")" = /dev/null ] || fail "fbdemo-fbmode was not asked about the device"
check "a line shorter than a row" 1 - "shorter than a row of 1280 pixels" "line_length=5000"
check "lines beyond the memory" 1 - "more than the device's memory" "line_length=5120
smem_len=4000000"
check "FBDEMO_PANEL set by hand on a panel of the frames' own layout" 0 " [-D] [1280] [800]" "" "" \
    FBDEMO_PANEL="xres=1 yres=1"
panel_was unset "FBDEMO_PANEL set by hand"

# FBDEMO_ARGS: honoured when its size fits the panel, never evaluated.
check "FBDEMO_ARGS of the panel's size" 0 " [-D] [1280] [800]" "" "" FBDEMO_ARGS="-D 1280 800"
check "FBDEMO_ARGS shorter than the panel" 0 " [-d] [1280] [600]" "" "" FBDEMO_ARGS=" -d  1280	600 "
check "FBDEMO_ARGS wider than the panel" 1 - "a frame 1680 pixels wide would be scrambled" "" \
    FBDEMO_ARGS="-D 1680 1050"
check "FBDEMO_ARGS smaller than a 16-bit panel" 0 " [-D] [640] [480]" "" "bits_per_pixel=16
red=11/5
green=5/6
blue=0/5
transp=0/0
line_length=2560" FBDEMO_ARGS="-D 640 480"
panel_was device "FBDEMO_ARGS smaller than a 16-bit panel"
check "FBDEMO_ARGS wider than a 16-bit panel" 1 - "the panel shows 1280 pixels across, fewer than the frame's 1281" \
    "bits_per_pixel=16
red=11/5
green=5/6
blue=0/5
transp=0/0
line_length=2560" FBDEMO_ARGS="-D 1281 800"
check "FBDEMO_ARGS taller than the panel" 1 - "the panel shows 800 rows, fewer than the frame's 900" \
    "" FBDEMO_ARGS="-D 1280 900"
check "FBDEMO_ARGS one row taller than the panel" 1 - "the panel shows 800 rows, fewer than the frame's 801" \
    "" FBDEMO_ARGS="-D 1280 801"
check "FBDEMO_ARGS that the show ignores" 1 - "so the show ignores it and draws its default frames of 1680 x 1050" \
    "" FBDEMO_ARGS="-D 1280 800 ; touch $work/evaluated"
check "FBDEMO_ARGS that is one word" 1 - "is a single word" "" FBDEMO_ARGS='$(id)'
check "FBDEMO_ARGS with quotes inside" 1 - "\"'1280'\" is no number" "" FBDEMO_ARGS="-D '1280' 800"
check "FBDEMO_ARGS that is a pattern" 1 - "is a single word" "" FBDEMO_ARGS="*"
[ ! -e "$work/evaluated" ] || fail "FBDEMO_ARGS was evaluated"
check "the show's own status" 3 " [-D] [1280] [800]" "the show failed with status 3" "" \
    FAKE_STATUS=3

# The device: waited for a while; a board without a display skips the show with one line.
check "no frame buffer" 0 - "the show is skipped: no display ($work/none did not appear within 2 seconds, and no KMS card has a display connected)" "" \
    FRAMEBUFFER="$work/none"
[ "$(wc -l <"$work/err")" = 1 ] || fail "no frame buffer: not one line: $(cat "$work/err")"
touch "$work/regular"
check "a regular file where the device belongs" 1 - "is not a character device" "" \
    FRAMEBUFFER="$work/regular"
(sleep 1 && ln -s /dev/null "$work/late") &
check "a frame buffer that appears late" 0 " [-D] [1280] [800]" "" "" FRAMEBUFFER="$work/late" \
    FBDEMO_WAIT=10
wait
check "a wait that is no number" 1 - "FBDEMO_WAIT is \"soon\"" "" FBDEMO_WAIT=soon
check "a wait of ten digits" 1 - "FBDEMO_WAIT is \"1000000000\"" "" FBDEMO_WAIT=1000000000
check "a wait of an hour and a second" 1 - "it must be a number of seconds from 0 to 3600" "" \
    FBDEMO_WAIT=3601
check "a wait of an hour" 0 " [-D] [1280] [800]" "" "" FBDEMO_WAIT=3600

# A KMS card with a display connected is preferred, paced to the display unless told otherwise;
# FBDEMO_OUTPUT in /etc/default/fbdemo chooses either.
kms=$'/dev/dri/card0: connector Virtual-1, preferred mode 1024x768 at 60.00 Hz\nFBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 1024 768'
check "a KMS display" 0 " [-D] [1024] [768]" \
    "starting: FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 FBDEMO_PACE=display fbdemo -D 1024 768" "" \
    FAKE_KMS="$kms"
output_was "kms:/dev/dri/card0:Virtual-1 display" "a KMS display"
panel_was unset "a KMS display"
check "a KMS display, pacing off" 0 " [-D] [1024] [768]" "" "" FAKE_KMS="$kms" FBDEMO_PACE=off
output_was "kms:/dev/dri/card0:Virtual-1 off" "a KMS display, pacing off"
check "a KMS display, the frame buffer chosen" 0 " [-D] [1280] [800]" "" "" FAKE_KMS="$kms" \
    FBDEMO_OUTPUT=fbdev
output_was "fbdev display" "the frame buffer chosen"
check "the frame buffer alone" 0 " [-D] [1280] [800]" "" ""
output_was "fbdev display" "the frame buffer alone"
check "FBDEMO_ARGS smaller than the KMS mode" 0 " [-D] [640] [480]" "" "" FAKE_KMS="$kms" \
    FBDEMO_ARGS="-D 640 480"
check "FBDEMO_ARGS wider than the KMS mode" 1 - "the panel shows 1024 pixels across, fewer than the frame's 1280" \
    "" FAKE_KMS="$kms" FBDEMO_ARGS="-D 1280 800"
check "KMS only, no display connected" 0 - "the show is skipped: no display (no KMS card had a display connected within 2 seconds)" \
    "" FBDEMO_OUTPUT=kms
check "KMS only, a card that cannot be used" 1 - "not starting the show: no KMS card can be used" "" \
    FBDEMO_OUTPUT=kms FAKE_KMS="/dev/dri/card0: cannot open: Permission denied" FAKE_KMS_STATUS=1
grep -qF "/dev/dri/card0: cannot open: Permission denied" "$work/err" ||
    fail "the launcher did not say why the card cannot be used"
check "a report without the command line is no KMS display" 0 " [-D] [1280] [800]" "" "" \
    FAKE_KMS="/dev/dri/card0: connector Virtual-1"
output_was "fbdev display" "a report without the command line"
# Either output by name, or found by itself, with or without the frame buffer beside it.
while IFS='|' read -r name output fb started; do
    check "$name" 0 "$started" "" "" FAKE_KMS="$kms" FBDEMO_OUTPUT="$output" FRAMEBUFFER="$fb"
done <<TABLE
FBDEMO_OUTPUT empty, a KMS display||/dev/null| [-D] [1024] [768]
FBDEMO_OUTPUT=auto, a KMS display|auto|/dev/null| [-D] [1024] [768]
FBDEMO_OUTPUT=auto, a KMS display and no frame buffer|auto|$work/none| [-D] [1024] [768]
KMS only, a KMS display and no frame buffer|kms|$work/none| [-D] [1024] [768]
KMS only, a KMS display and the frame buffer|kms|/dev/null| [-D] [1024] [768]
TABLE
output_was "kms:/dev/dri/card0:Virtual-1 display" "KMS only"
# Only a report that ends well, with the whole command line, names a KMS display.
while IFS='|' read -r name status report; do
    check "a KMS report $name" 0 " [-D] [1280] [800]" "" "" FAKE_KMS="$report" FAKE_KMS_STATUS="$status"
    output_was "fbdev display" "a KMS report $name"
done <<'TABLE'
with a failing status|1|FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 1024 768
with a width of 0|0|FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 0 768
with a negative height|0|FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 1024 -768
with more words|0|FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 1024 768 60
with a size beyond 32 bits|0|FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 4294967296 768
without kms:|0|FBDEMO_OUTPUT=/dev/dri/card0:Virtual-1 fbdemo -D 1024 768
indented|0| FBDEMO_OUTPUT=kms:/dev/dri/card0:Virtual-1 fbdemo -D 1024 768
TABLE
# fbdemo-fbmode --kms ended by a signal is named with it, once; with the frame buffer beside,
# the show plays there.
check "fbdemo-fbmode --kms ended by SIGSEGV, KMS only" 1 - "not starting the show: no KMS card can be used" \
    "" FBDEMO_OUTPUT=kms FAKE_KMS_SIGNAL=SEGV
grep -qF "fbdemo-fbmode --kms was ended by signal 11 (SIGSEGV), so no KMS card could be looked at" "$work/err" ||
    fail "the probe's signal was not named: $(cat "$work/err")"
(sleep 2.5 && ln -s /dev/null "$work/late-segv") &
check "fbdemo-fbmode --kms ended by SIGSEGV" 0 " [-D] [1280] [800]" "" "" FAKE_KMS_SIGNAL=SEGV \
    FRAMEBUFFER="$work/late-segv" FBDEMO_WAIT=10
wait
[ "$(grep -c "ended by signal 11 (SIGSEGV)" "$work/err")" = 1 ] ||
    fail "the probe's signal was not named once: $(cat "$work/err")"
for output in hdmi kms:/dev/dri/card7 KMS "auto "; do
    check "an FBDEMO_OUTPUT of \"$output\"" 1 - "FBDEMO_OUTPUT is \"$output\"; it must be auto, kms or fbdev" \
        "" FBDEMO_OUTPUT="$output"
done

# The refusals after the mode was read.
check "FBDEMO_ARGS of height 0" 1 - "a frame needs at least one row" "" FBDEMO_ARGS="-D 1280 0"
check "a missing pictures directory" 1 - \
    "cannot enter $work/nowhere, where the pictures are: No such file or directory" "" \
    FBDEMO_DATADIR="$work/nowhere"
# An fbdemo-fbmode that accepts the mode but names no size.
mkdir -p "$work/nosize"
printf '#!/bin/sh\necho "mode: 1280x800, 32 bits per pixel"\n' >"$work/nosize/fbdemo-fbmode"
chmod +x "$work/nosize/fbdemo-fbmode"
ln -s "$work/bin/fbdemo" "$work/nosize/fbdemo"
check "fbdemo-fbmode naming no size" 1 - "fbdemo-fbmode named no size for /dev/null" "" \
    FBDEMO_BINDIR="$work/nosize"
check "a mode that cannot be read" 1 - "the mode of /dev/null could not be read" "depth=32"

# FBDEMO_ARGS read exactly as the show reads its sizes (C's %i: sign, octal after a leading 0,
# hexadecimal after 0x, up to the first character that does not fit; beyond 32 bits
# saturated), and refused with one line unless the size it gives provably fits the panel.
# Regression rows: "-D 01280 800" once played 10 x 800 frames (scrambled) and the unit
# reported success; a one-word FBDEMO_ARGS skipped every check; a blank one was refused.
while IFS='|' read -r name status started says args; do
    check "FBDEMO_ARGS $name" "$status" "$started" "$says" "" FBDEMO_ARGS="$args"
    if [ "$status" = 1 ]; then
        [ "$(grep -c '^fbdemo-launch:' "$work/err")" = 1 ] || { cat "$work/err"; fail "$name: not one line"; }
    fi
done <<'TABLE'
with a leading zero|1|-|"01280" is 10), which do not fit the panel: the lines of /dev/null hold 1280 pixels|-D 01280 800
with an octal height|0| [-D] [1280] [0600]|asks for frames of 1280 x 384 (the show reads sizes as C's %i|-D 1280 0600
with an octal height too tall|1|-|"01600" is 896|-D 1280 01600
in hexadecimal|0| [-D] [0x500] [0X320]|"0x500" is 1280, "0X320" is 800|-D 0x500 0X320
with trailing junk|0| [-d] [1280px] [800]|"1280px" is 1280|-d 1280px 800
with a sign|0| [-D] [+1280] [800]|"+1280" is 1280|-D +1280 800
negative|1|-|a frame -1280 pixels wide would be scrambled|-D -1280 800
with a height of 0x|1|-|"0x" is 0), which do not fit the panel: a frame needs at least one row|-D 1280 0x
beyond 32 bits|1|-|"99999999999" is 2147483647|-D 99999999999 800
below 32 bits|1|-|"-99999999999" is -2147483648|-D 1280 -99999999999
with no number|1|-|"abc" is no number, so the default stays|-D abc 800
that is -h|1|-|is a single word, and the show takes a single argument as a request for its usage line|-h
that is blank|0| [-D] [1280] [800]|starting: fbdemo -D 1280 800|   	 
TABLE

# The launcher's reading of a width against the package's own show's: the show prints the
# size it read ("New resolution WxH") before it opens anything, here a console that cannot be
# had; a height of 0 makes the launcher refuse, naming the frames it would get.
vt=$(printf '\v')
for word in 1280 01280 0x500 0X500 0x 0 -0 00 +12 -12 1280px 0777 0778 08 0x1g 0xffffffff \
    99999999999 -99999999999 2147483647 2147483648 -2147483648 -2147483649 abc - + +-5 \
    "${vt}12"; do
    shows=$(FBDEMO_CONSOLE="$work/none/tty1" FRAMEBUFFER="$work/none/fb0" timeout -k 2 "$bound" \
        ${emulator[@]+"${emulator[@]}"} "$work/usr/bin/fbdemo" -D "$word" 0 | head -1 || true)
    check "the width \"$word\"" 1 - "asks for frames of" "" FBDEMO_ARGS="-D $word 0"
    reads=$(sed -n 's/.* asks for frames of \(-*[0-9]*\) x 0.*/\1/p' "$work/err")
    [ "$shows" = "New resolution ${reads}x0" ] ||
        fail "the launcher reads \"$word\" as $reads, the show as: $shows"
done

# The show's output: on standard output (tty1) as it is, and on standard error (the journal)
# line by line, plain. Its status, or the signal that ended it, makes the launcher's own.
# Regression: the unit's last step gave tty1 to getty, which cleared it, and the journal kept
# no line of a failed show; a show ended by SIGTERM was reported as a success.
said='Status:fopen /dev/tty1 [\033[32mPASS\033[0m]\nLoading graphics [ ONGOING ]\rFile Tiles_1.bmp\nTiles_1.bmp: cannot open it in /srv/x: No such file or directory\nLoading graphics [ \033[31mFAILED\033[0m ]\nno end'
check "a failed show" 1 " [-D] [1280] [800]" "the show failed with status 1 (its last lines above say why)" \
    "" FAKE_SAY="$said" FAKE_STATUS=1
# shellcheck disable=SC2059
[ "$(od -c "$work/out")" = "$(printf "$said" | od -c)" ] ||
    { od -c "$work/out"; fail "the show's output did not reach standard output as it is"; }
printf '%s\n' "fbdemo-launch: starting: fbdemo -D 1280 800 (in $work/data, on /dev/null)" \
    "Status:fopen /dev/tty1 [PASS]" "Loading graphics [ ONGOING ]" "File Tiles_1.bmp" \
    "Tiles_1.bmp: cannot open it in /srv/x: No such file or directory" \
    "Loading graphics [ FAILED ]" "no end" \
    "fbdemo-launch: the show failed with status 1 (its last lines above say why)" \
    >"$work/journal"
sed -n '/^fbdemo-launch: starting:/,$p' "$work/err" | diff "$work/journal" - ||
    fail "the journal's copy of the show's lines is not as above"
# A carriage return and newline end one line; other control codes and escape sequences do not
# reach the journal; a line longer than 4096 bytes reaches it in pieces of 4096.
long=$(printf '%05000d' 0 | tr 0 y)
check "the journal's plain lines" 0 " [-D] [1280] [800]" "" "" \
    FAKE_SAY="one\r\ntwo\033[?25l\007\tthree\033c\n$long"
printf '%s\n' "one" "two	threec" "$(printf '%s' "$long" | head -c 4096)" \
    "$(printf '%s' "$long" | tail -c 904)" >"$work/journal"
sed -n "/^fbdemo-launch: starting:/,\$p" "$work/err" | grep -v "^fbdemo-launch: " | diff "$work/journal" - ||
    fail "the journal's lines are not plain, whole lines"
check "a show ended by SIGTERM" 143 " [-D] [1280] [800]" "ended by signal 15 (SIGTERM)" "" \
    FAKE_SIGNAL=TERM
check "a show ended by SIGSEGV" 139 " [-D] [1280] [800]" "ended by signal 11 (SIGSEGV)" "" \
    FAKE_SIGNAL=SEGV

# The kernel's command line: fbdemo.enable=0 skips the show at once, without waiting for the
# device (the wait here would outlast the row's bound).
printf 'console=ttyAMA0 fbdemo.enable=0 quiet\n' >"$work/cmdline-off"
bound=8
check "fbdemo.enable=0" 0 - "the show is skipped: fbdemo.enable=0 is on the kernel's command line" "" \
    FBDEMO_CMDLINE="$work/cmdline-off" FRAMEBUFFER="$work/none" FBDEMO_WAIT=3600
bound=20
printf 'fbdemo.enable=1 xfbdemo.enable=0 fbdemo.enable=[0]\n' >"$work/cmdline-on"
# What the pattern would match, were it expanded where the launcher starts.
touch "fbdemo.enable=0"
check "fbdemo.enable=1" 0 " [-D] [1280] [800]" "" "" FBDEMO_CMDLINE="$work/cmdline-on"
rm -f "fbdemo.enable=0"

# Help and version: printed, status 0, no device waited for and no show.
for arg in --help -h --version; do
    launch_args=("$arg")
    check "fbdemo-launch $arg" 0 - "" "" FRAMEBUFFER="$work/none" FBDEMO_WAIT=3600
    grep -q '^usage: fbdemo-launch\|^fbdemo-launch [0-9]' "$work/out" ||
        fail "fbdemo-launch $arg printed $(cat "$work/out")"
done
launch_args=(--now)
check "an unknown argument" 1 - "unknown argument \"--now\"" ""
launch_args=()
# The settings pass FBDEMO_PACE to the show as it is, even empty, and each setting has a most
# length.
check "FBDEMO_OUTPUT and FBDEMO_PACE" 0 " [-D] [1280] [800]" "" "" \
    FBDEMO_OUTPUT=fbdev FBDEMO_PACE=60
output_was "fbdev 60" "FBDEMO_OUTPUT and FBDEMO_PACE"
check "an empty FBDEMO_PACE" 0 " [-D] [1024] [768]" "FBDEMO_PACE= fbdemo -D 1024 768" "" \
    FAKE_KMS="$kms" FBDEMO_PACE=
output_was "kms:/dev/dri/card0:Virtual-1 " "an empty FBDEMO_PACE"
long_path=/$(printf '%04096d' 0)
check "a FRAMEBUFFER longer than a path" 1 - "FRAMEBUFFER is 4097 bytes long, more than the 4095" "" \
    FRAMEBUFFER="$long_path"
check "a FRAMEBUFFER one byte longer than a path" 1 - "FRAMEBUFFER is 4096 bytes long, more than the 4095" \
    "" FRAMEBUFFER="${long_path%0}"
check "a FRAMEBUFFER as long as a path" 0 - "the show is skipped: no display (${long_path%00}" "" \
    FRAMEBUFFER="${long_path%00}" FBDEMO_WAIT=0
check "an FBDEMO_DATADIR longer than a path" 1 - "FBDEMO_DATADIR is 4097 bytes long" "" \
    FBDEMO_DATADIR="$long_path"

# The programs beside the launcher, when FBDEMO_BINDIR is not set: the package's own
# fbdemo-fbmode finds /dev/null no frame buffer. (An ARM build's tools cannot be started
# from the emulated launcher without binfmt_misc.)
if [ ${#emulator[@]} -eq 0 ]; then
    check "the programs beside the launcher" 1 - "the mode of /dev/null could not be read (see above)" \
        "" FBDEMO_BINDIR=
    grep -qF "/dev/null: not a frame-buffer device" "$work/err" ||
        fail "the package's own fbdemo-fbmode was not asked: $(cat "$work/err")"
fi

# An installed tree: the launcher finds the programs beside itself and the pictures in
# ../share/fbdemo, wherever the tree lies.
mkdir -p "$work/tree/bin" "$work/tree/share/fbdemo"
cp "$launch" "$work/tree/bin/fbdemo-launch"
ln -s "$work/bin/fbdemo-fbmode" "$work/bin/fbdemo" "$work/tree/bin/"
expect_dir=$work/tree/share/fbdemo
saved_launch=("${run_launch[@]}")
run_launch=(${emulator[@]+"${emulator[@]}"} "$work/tree/bin/fbdemo-launch")
check "an installed tree" 0 " [-D] [1280] [800]" "(in $work/tree/share/fbdemo, on /dev/null)" "" \
    FBDEMO_BINDIR= FBDEMO_DATADIR=
run_launch=("${saved_launch[@]}")
expect_dir=$work/data

# Regression rows of the launcher as a program.
# A size word of 10^5 digits was read in time that grew as its length cubed (4,000 digits took
# 15 s): now one pass, answered within a second (three under an emulator, which starts slowly).
nines=$(printf '%0100000d' 0 | tr 0 9)
bound=1
[ ${#emulator[@]} -eq 0 ] || bound=3
check "a size word of 10^5 digits" 1 - "(100000 characters) is 2147483647" "" \
    FBDEMO_ARGS="-D $nines 800"
junk=1280$(printf '%099996d' 0 | tr 0 x)
check "a size word of 10^5 characters that fits" 0 " [-D] [$junk] [800]" "\"1280xxx" "" \
    FBDEMO_ARGS="-D $junk 800"
bound=20
[ "$(wc -c <"$work/err")" -lt 2000 ] || fail "a long word was quoted whole: $(wc -c <"$work/err") bytes"

# FBDEMO_DATADIR of -, -P, -L (once taken by cd as its own operand) and a relative path with
# CDPATH set (once looked up there) are directories like any other.
mkdir -p "$work/cwd/-" "$work/cwd/-P" "$work/cwd/-L" "$work/cwd/rel" "$work/elsewhere/rel"
run_dir=$work/cwd
for dir in - -P -L rel; do
    expect_dir=$work/cwd/$dir
    check "FBDEMO_DATADIR of $dir" 0 " [-D] [1280] [800]" "(in $dir, on /dev/null)" "" \
        FBDEMO_DATADIR="$dir" CDPATH="$work/elsewhere"
    [ ! -s "$work/out" ] || fail "FBDEMO_DATADIR of $dir: the console got $(cat "$work/out")"
done
run_dir=$work
expect_dir=$work/data

# A command line that is a FIFO (nobody writes it) would hold the start for ever.
mkfifo "$work/cmdline-fifo"
check "a FIFO as the command line" 1 - "names \"$work/cmdline-fifo\", which is not a regular file" "" \
    FBDEMO_CMDLINE="$work/cmdline-fifo"

# A program that dies of SIGILL (this processor lacks an instruction it was built with) is
# named with its signal and the processor's line, never as a mode that could not be read.
mkdir -p "$work/ill"
printf '#!/bin/sh\nkill -s ILL $$\n' >"$work/ill/fbdemo-fbmode"
chmod +x "$work/ill/fbdemo-fbmode"
ln -s "$work/bin/fbdemo" "$work/ill/fbdemo"
# On fbdev alone, so that the KMS probe (the same program) does not say it first.
check "fbdemo-fbmode ended by SIGILL" 1 - "fbdemo-fbmode was ended by signal 4 (SIGILL), so the mode of /dev/null could not be read" \
    "" FBDEMO_BINDIR="$work/ill" FBDEMO_OUTPUT=fbdev
# The oldest processor the package's programs run on, by the launcher's own machine.
case $(od -An -tu2 -j18 -N2 "$launch" | tr -d ' ') in
40) minimum="ARMv6 with VFPv2" ;;
183) minimum="ARMv8-A" ;;
*) minimum="an x86-64 processor" ;;
esac
for text in "which need $minimum at least" \
    "no fbdemo package runs on a processor older than ARMv6 with VFPv2"; do
    grep -qF "$text" "$work/err" ||
        fail "SIGILL of fbdemo-fbmode: no \"$text\": $(cat "$work/err")"
done
check "a show ended by SIGILL" 132 " [-D] [1280] [800]" "ended by signal 4 (SIGILL)" "" FAKE_SIGNAL=ILL
grep -qF "this processor cannot run the programs of the fbdemo" "$work/err" ||
    fail "SIGILL of the show: no line on the processor: $(cat "$work/err")"

# A console that fails or is never read costs the journal no line: every one of the show's
# lines (more than a pipe holds) is there, in order, and one line says the console was left.
journal_has_every_line() {
    local name=$1
    [ "$(grep -c '^line [0-9]* of the show$' "$work/err")" = 20000 ] ||
        fail "$name: the journal kept $(grep -c '^line [0-9]* of the show$' "$work/err") lines of 20000"
    seq -f 'line %g of the show' 20000 | cmp -s - <(grep '^line [0-9]* of the show$' "$work/err") ||
        fail "$name: the journal's lines are not the show's, in order"
}
console=full
check "a console that is full" 0 " [-D] [1280] [800]" "the console (standard output) cannot be written: No space left on device" \
    "" FAKE_LINES=20000
journal_has_every_line "a console that is full"
# The journal takes each piece of the show's output before the console is tried: the show's
# first line is there before the line that says the console failed.
[ "$(grep -m 1 -e '^line 1 of the show$' -e 'the console (standard output)' "$work/err")" = \
    "line 1 of the show" ] || fail "a console that is full: the journal's copy waited for the console"
console=closed
check "a console that is closed" 0 " [-D] [1280] [800]" "the console (standard output) is closed; the show's lines go on to the journal alone" \
    "" FAKE_LINES=20000
journal_has_every_line "a console that is closed"
mkfifo "$work/console"
exec 7<>"$work/console"
console=unread
check "a console that is never read" 0 " [-D] [1280] [800]" "the console (standard output) took nothing for 1000 ms" \
    "" FAKE_LINES=20000
journal_has_every_line "a console that is never read"
exec 7>&-
console="file"

# A stop: SIGTERM, SIGINT or SIGHUP to the launcher alone, or to its whole process group (what
# `systemctl stop` does), ends the show, then the launcher with 128+N and a line naming the
# signal, and leaves no process behind. Regression: SIGTERM or SIGHUP to the launcher alone
# left the show playing, SIGINT waited for the show's end, and the group's SIGTERM gave no
# line and no 128+N.
# stop NAME SIGNAL TARGET STATUS SAYS WHEN [VAR=VALUE...]
#   TARGET: launcher or group; WHEN: show (once the show plays) or wait (during the wait for
#   the display)
stop() {
    local name=$1 sig=$2 target=$3 status=$4 says=$5 when=$6
    shift 6
    printf '%s\n' "$panel" >"$work/mode"
    rm -f "$work/started" "$work/show-pid"
    env -u FBDEMO_ARGS FRAMEBUFFER=/dev/null FBDEMO_WAIT=2 FBDEMO_BINDIR="$work/bin" \
        FBDEMO_DATADIR="$work/data" FAKE_SLEEP=60 "$@" \
        setsid "${run_launch[@]}" >"$work/out" 2>"$work/err" </dev/null &
    local pid=$!
    # A watchdog: no row outlives its bound (and its sleep ends with it).
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep "$bound" &
        nap=$!
        wait "$nap" && kill -s KILL -- "-$pid"
    ) 2>/dev/null &
    local watchdog=$!
    if [ "$when" = show ]; then
        for _ in $(seq 100); do
            [ ! -s "$work/show-pid" ] || break
            sleep 0.1
        done
        [ -s "$work/show-pid" ] || fail "$name: the show did not start: $(cat "$work/err")"
    else
        sleep 1
    fi
    if [ "$target" = group ]; then
        kill -s "$sig" -- "-$pid"
    else
        kill -s "$sig" "$pid"
    fi
    local got=0
    wait "$pid" || got=$?
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    [ "$got" = "$status" ] || { cat "$work/err"; fail "$name: status $got, not $status"; }
    grep -qF -- "$says" "$work/err" || { cat "$work/err"; fail "$name: the launcher did not say \"$says\""; }
    local left
    left=$(ps -eo pgid=,pid=,args= | awk -v g="$pid" '$1 == g' || true)
    [ -z "$left" ] || fail "$name: processes left behind: $left"
    if [ -s "$work/show-pid" ] && kill -0 "$(cat "$work/show-pid")" 2>/dev/null; then
        fail "$name: the show outlived the launcher"
    fi
    ran=$((ran + 1))
}
for sig in TERM INT HUP; do
    case $sig in TERM) n=15 ;; INT) n=2 ;; HUP) n=1 ;; esac
    for target in launcher group; do
        stop "SIG$sig to the $target" "$sig" "$target" $((128 + n)) \
            "stopped by signal $n (SIG$sig): the show was ended before its end" show
    done
done
stop "a show that does not heed SIGTERM" TERM launcher 143 \
    "stopped by signal 15 (SIGTERM): the show did not end within 5 seconds and was killed" show \
    FAKE_IGNORE_TERM=1
stop "SIGTERM during the wait for the display" TERM group 143 \
    "stopped by signal 15 (SIGTERM) while waiting for $work/none; the show was not started" wait \
    FRAMEBUFFER="$work/none" FBDEMO_WAIT=60
[ ! -e "$work/started" ] || fail "a stop during the wait started the show"
stop "SIGTERM during the look for a KMS display" TERM launcher 143 \
    "stopped by signal 15 (SIGTERM) while waiting for /dev/null; the show was not started" wait \
    FAKE_KMS_SLEEP=60
stop "SIGINT during the wait for a KMS display" INT group 130 \
    "stopped by signal 2 (SIGINT) while waiting for a KMS card's display; the show was not started" \
    wait FBDEMO_OUTPUT=kms FBDEMO_WAIT=60
[ ! -e "$work/started" ] || fail "a stop during the wait started the show"
echo "PASS: $ran launches"
