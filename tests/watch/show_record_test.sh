#!/usr/bin/env bash
# The real show recorded at 320 x 200: every presented frame plus the show's pauses at 30 fps
# (the frames and the pauses as the show's plan has them); frames from the middle of the fire
# and of the tunnel decode to what the program presented; the contact sheet holds the sampled
# frame of each scene, exactly, and comes out the same from scripts/contact-sheet. The
# sanitizer build, much slower, must give the same video.
. "$(dirname "$0")/lib.sh"
W=320 H=200 FPS=30
SINK=$BIN/fbdemo-sink
plan_load "$SINK" || exit 1
fire=$(plan_sample fire) tunnel=$(plan_sample tunnel)
# The video repeats the frame before each pause for the pause's length.
video_index() { plan_video_index "$1" "$FPS"; }
pauses=() pause_frames=() pause_seconds=0
while read -r frame seconds; do
    pauses+=("pause of $seconds s after frame $frame ")
    pause_frames+=("$frame")
    pause_seconds=$((pause_seconds + seconds))
done < <(plan_pauses)

samples=()
while read -r _ _ sample _; do ((sample > 0)) && samples+=("$sample"); done < <("$SINK" --scenes)
saves=()
for n in "$fire" "$tunnel" "${samples[@]}"; do saves+=(--save-frame "$n=$T/f$n.raw"); done

"$SRC/scripts/record" --output show.mp4 -D $W $H --fps $FPS --contact-sheet sheet.png "${saves[@]}" \
    >record.out 2>record.err
status=$?
check "recording the show succeeds (status $status)" [ "$status" = 0 ] || { cat record.err; finish; }
cat record.err

read -r frames duration < <(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames,duration -of csv=p=0 show.mp4 | tr ',' ' ' |
    awk '{ print $2, $1 }')
shown=$(plan_frames all)
want=$((shown + pause_seconds * FPS))
check "the video has $frames frames: $shown presented + $pause_seconds s of pauses = $want" [ "$frames" = "$want" ]
check "the video lasts $duration s = $want / $FPS" \
    awk -v d="$duration" -v w="$want" -v f="$FPS" 'BEGIN { exit !(d - w / f < 0.001 && w / f - d < 0.001) }'
pattern=$(printf '%s.*' "${pauses[@]}")
check "the pauses follow frames ${pause_frames[*]}" grep -qz "$pattern" record.err
check "the status lines are in show.log" grep -q 'Loading graphics' show.log

# Decoded frames against the presented ones, in RGB at the show's size (each 2 x 2 block of
# the MP4 averaged): measured 41.9 dB (fire) and 44.0 dB (tunnel); before the MP4 was
# doubled, the tunnel's lone points lost their colour and the tunnel scored 26 dB.
for n in "$fire" "$tunnel"; do
    i=$(video_index "$n")
    decoded_frame show.mp4 "$i" $W $H "d$n.raw"
    p=$(psnr "f$n.raw" "d$n.raw" $W $H)
    check "show frame $n = video frame $i, PSNR $p dB >= 38" at_least "$p" 38
done

# The contact sheet: three tiles a row of 320 x 200, a 28-pixel label strip under each.
read -r sw sh < <(ffprobe -v error -show_entries stream=width,height -of csv=p=0 sheet.png | tr ',' ' ')
tiles=${#samples[@]} rows=$(((${#samples[@]} + 2) / 3))
check "the contact sheet is ${sw}x${sh}: 3 x $rows tiles of ${W}x$((H + 28))" [ "$sw x $sh" = "$((3 * W)) x $((rows * (H + 28)))" ]
for ((t = 0; t < tiles; t++)); do
    n=${samples[$t]}
    x=$((t % 3 * W)) y=$((t / 3 * (H + 28)))
    ffmpeg -nostdin -v error -y -i sheet.png -vf "crop=$W:$H:$x:$y" -f rawvideo -pix_fmt rgb24 "tile$t.rgb"
    ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s ${W}x$H -i "f$n.raw" -f rawvideo -pix_fmt rgb24 "f$n.rgb"
    check "tile $((t + 1)) is show frame $n, exactly" cmp -s "tile$t.rgb" "f$n.rgb"
    ffmpeg -nostdin -v error -y -i sheet.png -vf "crop=$W:28:$x:$((y + H))" -f rawvideo -pix_fmt gray "label$t.gray"
    check "tile $((t + 1)) has a label" [ "$(od -An -v -tu1 "label$t.gray" | tr -s ' ' '\n' | sort -u | wc -l)" -gt 3 ]
done
for ((a = 0; a < tiles - 1; a++)); do
    for ((b = a + 1; b < tiles; b++)); do
        cmp -s "tile$a.rgb" "tile$b.rgb" && fail "tiles $((a + 1)) and $((b + 1)) are the same picture"
    done
done

"$SRC/scripts/contact-sheet" --output sheet2.png -D $W $H >cs.out 2>cs.err
check "scripts/contact-sheet makes the same sheet" cmp -s sheet.png sheet2.png

# The sanitizer build computes each frame many times slower; its video must be the same
# length, with the same two pauses and no other.
if [ -x "$SRC/build/asan/fbdemo" ]; then
    "$SRC/scripts/record" --preset asan --output asan.mp4 -D $W $H --fps $FPS >asan.out 2>asan.err
    check "the asan build records too" [ $? = 0 ]
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 asan.mp4)
    check "the asan build's video has $frames frames, $want wanted" [ "$frames" = "$want" ]
    check "the asan build pauses after frames ${pause_frames[*]} only" \
        [ "$(grep -c 'pause of' asan.err)" = "${#pauses[@]}" ]
else
    echo "note: no build/asan/fbdemo, the sanitizer build's recording is not checked"
fi
finish
