#!/usr/bin/env bash
# The viewer under a virtual X server: what it shows is the frame it was sent, at 1:1 exactly
# and scaled down to fit a smaller screen; it follows new frames and ends at the input's end.
. "$(dirname "$0")/lib.sh"
VIEW=$BIN/fbdemo-view
[ -x "$VIEW" ] || { echo "FAIL: $VIEW not built (libsdl2-dev missing?)"; exit 1; }

# A virtual screen of 640 x 480 on a free display number, no window manager.
Xvfb -displayfd 6 -screen 0 640x480x24 -nolisten tcp 6>"$T/display" 2>"$T/xvfb.log" &
bg_pids+=($!)
wait_for "$T/display" . 10 || exit 1
export DISPLAY=:$(head -n 1 "$T/display")
export SDL_AUDIODRIVER=dummy

# grab X Y W H OUT: the screen's pixels there as raw rgb24.
grab() {
    ffmpeg -nostdin -v error -y -f x11grab -draw_mouse 0 -video_size "$3x$4" -i "$DISPLAY+$1,$2" \
        -frames:v 1 -f rawvideo -pix_fmt rgb24 "$5"
}
to_rgb() { # to_rgb IN.raw W H OUT.raw [SCALED_W SCALED_H]
    local vf=null
    [ -z "${5:-}" ] || vf="scale=$5:$6:flags=area"
    ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s "$2x$3" -i "$1" -vf "$vf" \
        -f rawvideo -pix_fmt rgb24 "$4"
}

# Shows the frames of FRAMES (W x H) one by one; after each, compares the window with it.
# run_case NAME W H FRAMES COUNT MIN_PSNR
run_case() {
    local name=$1 w=$2 h=$3 frames=$4 count=$5 min=$6 i
    mkfifo "$T/$name.fifo"
    "$VIEW" --verbose --size "$w" "$h" "$T/$name.fifo" >"$T/$name.out" 2>"$T/$name.err" &
    local pid=$!
    bg_pids+=($pid)
    exec 3>"$T/$name.fifo"
    for ((i = 1; i <= count; i++)); do
        dd if="$frames" bs=$((w * h * 4)) skip=$((i - 1)) count=1 status=none of="$T/$name.$i.raw"
        cat "$T/$name.$i.raw" >&3
        wait_for "$T/$name.out" "^shown frame $i\$" 20 || { fail "$name: frame $i never shown"; break; }
        sleep 0.3 # the X server has the picture once the viewer has presented it
        read -r _ x y ww wh < <(grep '^window ' "$T/$name.out")
        grab "$x" "$y" "$ww" "$wh" "$T/$name.shot.$i.raw"
        if ((ww == w && wh == h)); then
            to_rgb "$T/$name.$i.raw" "$w" "$h" "$T/$name.ref.$i.raw"
            check "$name: frame $i shown exactly at ${x},${y} ${ww}x${wh}" \
                cmp -s "$T/$name.ref.$i.raw" "$T/$name.shot.$i.raw"
        else
            to_rgb "$T/$name.$i.raw" "$w" "$h" "$T/$name.ref.$i.raw" "$ww" "$wh"
            local p
            p=$(psnr "$T/$name.ref.$i.raw" "$T/$name.shot.$i.raw" "$ww" "$wh" rgb24)
            check "$name: frame $i scaled to ${ww}x${wh}, PSNR $p dB >= $min" at_least "$p" "$min"
        fi
    done
    exec 3>&-
    wait "$pid"
    local status=$?
    check "$name: ends cleanly at the end of the input (status $status)" [ "$status" = 0 ]
    check "$name: says so" grep -q "^input ended after $count frames" "$T/$name.out"
}

raw_frames "$T/small.raw" 320 200 2
run_case one-to-one 320 200 "$T/small.raw" 2 0
# 1280 x 800 does not fit 640 x 480: the window keeps the proportions, 640 x 400.
raw_frames "$T/big.raw" 1280 800 1 smptehdbars
run_case scaled 1280 800 "$T/big.raw" 1 30 # measured: 35.8 dB
check "scaled: the window is 640 x 400" grep -q '^window [0-9]* [0-9]* 640 400$' "$T/scaled.out"

# Closed before any frame came (SDL turns SIGTERM into the window's close request): it ends
# at once and cleanly, though its reader still waits for a writer.
mkfifo "$T/closed.fifo"
"$VIEW" --verbose --size 320 200 "$T/closed.fifo" >"$T/closed.out" 2>"$T/closed.err" &
pid=$!
wait_for "$T/closed.out" '^window ' 20
kill -TERM "$pid"
wait "$pid"
status=$?
check "closed window: ends cleanly (status $status)" [ "$status" = 0 ]
check "closed window: says so" grep -q '^window closed after 0 frames' "$T/closed.out"

# Half a frame, then the end: a clear message and a failure.
mkfifo "$T/half.fifo"
"$VIEW" --size 320 200 "$T/half.fifo" >"$T/half.out" 2>"$T/half.err" &
pid=$!
head -c 64000 "$T/small.raw" >"$T/half.fifo"
wait "$pid"
status=$?
check "half a frame: fails (status $status)" [ "$status" = 1 ]
check "half a frame: says why" grep -q 'ended inside a frame' "$T/half.err"
finish
