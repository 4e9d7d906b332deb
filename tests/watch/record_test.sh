#!/usr/bin/env bash
# scripts/record against a stand-in program with frames we know: each presented frame once at
# the nominal rate, a pause as whole seconds of the frame before it, no pause invented for a
# slow program, odd sizes padded, and every failure loud with no video left behind.
. "$(dirname "$0")/lib.sh"
RECORD=$SRC/scripts/record
FAKE=$SRC/tests/watch/fake-show.sh
mkdir run
export FAKE_FRAMES FAKE_SIZE FAKE_COUNT

# probe VIDEO: "frames width height duration pix_fmt codec" of the video's stream.
probe() {
    ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames,width,height,duration,pix_fmt,codec_name \
        -of default=nw=1 "$1" | sort | awk -F= '{v[$1] = $2} END {
            printf "%s %s %s %s %s %s", v["nb_read_frames"], v["width"], v["height"],
                v["duration"], v["pix_fmt"], v["codec_name"] }'
}
# no_video_left NAME: neither the video nor a partial file of it exists.
no_video_left() {
    [ ! -e "$1.mp4" ] && [ -z "$(find . -maxdepth 1 -name ".$1.mp4*")" ]
}

# Table of recordings that must succeed (the MP4 doubles each side, odd sizes included):
# name  width height fps frames pause_after pause delay  -> expected video frames, size
while read -r name w h fps count after pause delay frames vw vh; do
    FAKE_FRAMES=$T/$name.raw FAKE_SIZE=$((w * h * 4)) FAKE_COUNT=$count
    raw_frames "$FAKE_FRAMES" "$w" "$h" "$count"
    FAKE_PAUSE_AFTER=$after FAKE_PAUSE=$pause FAKE_DELAY=$delay \
        "$RECORD" --output "$name.mp4" -D "$w" "$h" --fps "$fps" --program "$FAKE" --run-dir run \
        --save-frame "$count=$T/$name.last.raw" >"$name.out" 2>"$name.err"
    status=$?
    check "$name: succeeds (status $status)" [ "$status" = 0 ] || { cat "$name.err"; continue; }
    read -r nf pw ph dur pix codec < <(probe "$name.mp4")
    want_dur=$(awk -v n="$frames" -v f="$fps" 'BEGIN { printf "%.6f", n / f }')
    check "$name: $nf frames, $frames wanted" [ "$nf" = "$frames" ]
    check "$name: ${pw}x${ph}, ${vw}x${vh} wanted" [ "$pw x $ph" = "$vw x $vh" ]
    check "$name: lasts $dur s, $want_dur wanted" \
        awk -v d="$dur" -v w="$want_dur" 'BEGIN { exit !(d - w < 0.001 && w - d < 0.001) }'
    check "$name: H.264 yuv420p ($codec $pix)" [ "$codec $pix" = "h264 yuv420p" ]
    check "$name: the program's output is kept in $name.log" grep -q '^fake show' "$name.log"
    decoded_frame "$name.mp4" "$((frames - 1))" "$w" "$h" "$name.decoded.raw"
    p=$(psnr "$name.last.raw" "$name.decoded.raw" "$w" "$h")
    check "$name: last frame PSNR $p dB >= 30" at_least "$p" 30
done <<'TABLE'
paused      64  48  10  12  5  2  0    32  128 96
two_seconds 64  48  30  6   2  2  0    66  128 96
slow        64  48  10  8   0  0  0.4  8   128 96
odd_size    65  49  10  4   0  0  0    4   130 98
TABLE

# --exact: lossless Matroska at the frame's own size (odd here), every frame as presented.
FAKE_FRAMES=$T/exact.raw FAKE_SIZE=$((65 * 49 * 4)) FAKE_COUNT=5
raw_frames "$FAKE_FRAMES" 65 49 5
"$RECORD" --exact --output exact.mkv -D 65 49 --program "$FAKE" --run-dir run >exact.out 2>exact.err
status=$?
if check "exact: succeeds (status $status)" [ "$status" = 0 ]; then
    read -r nf pw ph _ pix codec < <(probe exact.mkv)
    check "exact: FFV1 bgra ${pw}x${ph}, $nf frames ($codec $pix)" \
        [ "$codec $pix $pw $ph $nf" = "ffv1 bgra 65 49 5" ]
    ffmpeg -nostdin -v error -y -i exact.mkv -f rawvideo -pix_fmt bgra exact.decoded.raw
    check "exact: the decoded frames are the presented bytes" cmp -s exact.raw exact.decoded.raw
else
    cat exact.err
fi

# The failures: a message, a non-zero status and no video, whole or partial.
raw_frames "$T/f.raw" 64 48 6
FAKE_FRAMES=$T/f.raw FAKE_SIZE=$((64 * 48 * 4)) FAKE_COUNT=6
# name  expected message  environment
while read -r name message env; do
    env $env "$RECORD" --output "$name.mp4" -D 64 48 --program "$FAKE" --run-dir run \
        >"$name.out" 2>"$name.err"
    status=$?
    check "$name: fails (status $status)" [ "$status" != 0 ]
    check "$name: says '$message'" grep -q "$message" "$name.err"
    check "$name: leaves no video" no_video_left "$name"
done <<'TABLE'
program_fails     the.program.failed.(exit.status.3)  FAKE_EXIT=3
no_frame          presented.no.frame                  FAKE_COUNT=0
half_frame        ended.inside.frame.7                FAKE_PARTIAL=1
no_such_ffmpeg    ffmpeg.not.found                    FFMPEG=/nonexistent/ffmpeg
TABLE

# No ffmpeg on PATH at all: every other command of /usr/bin and /bin stays reachable.
mkdir nopath
for d in /usr/local/bin /usr/bin /bin; do
    for f in "$d"/*; do
        b=$(basename "$f")
        case $b in ffmpeg | ffprobe) continue ;; esac
        [ -e "nopath/$b" ] || ln -s "$f" "nopath/$b"
    done
done
PATH=$T/nopath "$RECORD" --output nopath.mp4 -D 64 48 --program "$FAKE" --run-dir run \
    >nopath.out 2>nopath.err
status=$?
check "ffmpeg missing from PATH: fails (status $status)" [ "$status" != 0 ]
check "ffmpeg missing from PATH: says how to get it" grep -q 'ffmpeg not found.*apt-get install ffmpeg' nopath.err
check "ffmpeg missing from PATH: leaves no video" no_video_left nopath

# A bad option is refused before anything runs.
"$RECORD" --output x.mp4 --fps 0 >bad.out 2>bad.err
check "--fps 0 is refused" grep -q 'fps wants a whole number' bad.err
"$RECORD" --exact --no-video --contact-sheet x.png >bad.out 2>bad.err
check "--exact without a video is refused" grep -q 'exact is a kind of video' bad.err
"$RECORD" --exact --output x.mp4 >bad.out 2>bad.err
check "--exact into an .mp4 name is refused" grep -q 'name it .mkv' bad.err
# explains: --help succeeds and its output opens with the usage line.
explains() {
    "$RECORD" --help >help.out 2>help.err && grep -q '^usage: scripts/record --output PATH' help.out
}
check "--help explains" explains
finish
