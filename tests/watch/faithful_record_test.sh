#!/usr/bin/env bash
# What each output of the recording keeps of the real show. --exact: the frames of a picture,
# the fire and the tunnel decode to the very bytes presented. The MP4 at 800 x 600: the
# tunnel's lone points keep their colour (its 47th frame against the presented frame).
# The contact sheet at 800 x 600 (tiles of 400): the tunnel tile is the frame reduced to the
# brightest pixel of each block, so its points keep their full colour.
. "$(dirname "$0")/lib.sh"
FPS=30
TILE=$BIN/fbdemo-tile
plan_load "$BIN/fbdemo-sink" || exit 1
# The video repeats the frame before each pause for the pause's length.
video_index() { plan_video_index "$1" "$FPS"; }
picture=$(plan_sample welcome-in) fire=$(plan_sample fire) tunnel=$(plan_sample tunnel)
early_tunnel=$(($(plan_first tunnel) + 46))
# peak_blue RAW: the largest blue byte of a bgra picture.
peak_blue() { od -An -v -tu1 -w4 "$1" | awk '$1 > m { m = $1 } END { print m + 0 }'; }
# median_blue_at B A.raw B.raw: the median blue of B.raw where A.raw's blue is B.
median_blue_at() {
    paste <(od -An -v -tu1 -w4 "$2") <(od -An -v -tu1 -w4 "$3") |
        awk -v b="$1" '$1 == b { print $5 }' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] + 0 }'
}

# fbdemo-tile on a 4 x 2 frame reduced to 2 x 1: the left block holds two equally bright
# whites (the first in reading order, alpha 1, wins over alpha 2), the right block one blue
# point on black, which the tile keeps whole.
printf '\0\0\0\0\377\377\377\1\0\0\0\0\0\0\0\0\377\377\377\2\0\0\0\0\0\0\0\0\300\0\0\0' >small.raw
"$TILE" --size 4 2 --tile 2 1 small.raw small.tile.raw
check "a tile keeps the brightest pixel of each block, the first of equals" \
    [ "$(od -An -v -tx1 small.tile.raw | tr -d ' \n')" = ffffff01c0000000 ]
"$TILE" --size 4 2 --tile 5 1 small.raw big.raw 2>big.err
check "a tile larger than the frame is refused" grep -q 'larger than the frame' big.err
"$TILE" --size 4 3 --tile 2 1 small.raw short.raw 2>short.err
check "a file shorter than a frame is refused" grep -q 'holds 32 bytes, not a frame of 48' short.err

# Lossless: a picture, the fire and the tunnel, byte for byte, alpha included.
W=320 H=200
"$SRC/scripts/record" --exact --output exact.mkv -D $W $H --fps $FPS \
    --save-frame "$picture=p$picture.raw" --save-frame "$fire=f$fire.raw" \
    --save-frame "$tunnel=t$tunnel.raw" >exact.out 2>exact.err
status=$?
if check "the lossless recording succeeds (status $status)" [ "$status" = 0 ]; then
    for n in "$picture" "$fire" "$tunnel"; do
        raw=$(ls ./*"$n".raw)
        i=$(video_index "$n")
        ffmpeg -nostdin -v error -y -i exact.mkv -vf "select=eq(n\,$i)" -vsync 0 -frames:v 1 \
            -f rawvideo -pix_fmt bgra "x$n.raw"
        check "show frame $n = lossless video frame $i, byte for byte" cmp -s "$raw" "x$n.raw"
    done
else
    cat exact.err
fi

# The widely playable MP4 and the contact sheet, from one recording at 800 x 600.
W=800 H=600
"$SRC/scripts/record" --output show.mp4 -D $W $H --fps $FPS --contact-sheet sheet.png \
    --save-frame "$early_tunnel=t.raw" --save-frame "$tunnel=s.raw" >mp4.out 2>mp4.err
status=$?
check "the MP4 recording at ${W}x$H succeeds (status $status)" [ "$status" = 0 ] ||
    { cat mp4.err; finish; }
decoded_frame show.mp4 "$(video_index "$early_tunnel")" $W $H d.raw
p=$(psnr t.raw d.raw $W $H)
check "tunnel frame $early_tunnel decodes at PSNR $p dB >= 30" at_least "$p" 30
want=$(peak_blue t.raw)
got=$(median_blue_at "$want" t.raw d.raw)
check "the tunnel's points of blue $want decode at a median blue of $got, within 24" \
    within "$want" "$got" 24

# The tunnel tile (three a row, in the order of the plan) is the frame reduced by fbdemo-tile.
t=$(plan_samples | awk -v n="$tunnel" '$1 == n { print NR - 1 }')
ffmpeg -nostdin -v error -y -i sheet.png -vf "crop=400:300:$((t % 3 * 400)):$((t / 3 * 328))" \
    -f rawvideo -pix_fmt rgb24 tile.rgb
"$TILE" --size $W $H --tile 400 300 s.raw s.tile.raw
ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s 400x300 -i s.tile.raw \
    -f rawvideo -pix_fmt rgb24 s.tile.rgb
check "the tunnel tile is frame $tunnel reduced to the brightest pixel of each block" \
    cmp -s tile.rgb s.tile.rgb
want=$(peak_blue s.raw)
got=$(peak_blue s.tile.raw)
check "the tunnel tile's points keep their blue: $got of $want" [ "$got" = "$want" ]
finish
