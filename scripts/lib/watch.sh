# Shared by scripts/record, scripts/contact-sheet and scripts/view (sourced, not run).
# The caller sets `me` (its name for messages) and runs from the repository's top.

die() {
    echo "$me: $*" >&2
    exit 1
}

# A whole number from $2 to $3, or a clear message.
need_int() {
    local what=$1 value=$2 lo=$3 hi=$4
    [[ $value =~ ^[0-9]+$ ]] && ((10#$value >= lo && 10#$value <= hi)) ||
        die "$what wants a whole number from $lo to $hi, not '$value'"
}

# The encoder: ffmpeg from PATH (Debian package ffmpeg), or the one FFMPEG names.
find_ffmpeg() {
    FFMPEG_BIN=$(command -v "${FFMPEG:-ffmpeg}" 2>/dev/null) ||
        die "ffmpeg not found${FFMPEG:+ (FFMPEG=$FFMPEG)}: install Debian's ffmpeg (apt-get install ffmpeg)"
}

# Configures the preset's tree if it has none yet and brings the given targets up to date.
# One run at a time for each tree (build/.PRESET.lock): two recordings started together, as
# the watch tests are under ctest -j, would otherwise both configure a fresh tree at once.
build_targets() {
    local preset=$1 lock
    shift
    command -v cmake >/dev/null || die "cmake not found: install cmake and ninja-build"
    mkdir -p build || die "cannot make the folder build"
    exec {lock}>"build/.$preset.lock" || die "cannot open build/.$preset.lock"
    flock "$lock" || die "cannot lock build/.$preset.lock"
    build_targets_locked "$preset" "$@"
    exec {lock}>&-
}
build_targets_locked() {
    local preset=$1
    shift
    if [ ! -f "build/$preset/build.ninja" ]; then
        echo "$me: configuring build/$preset" >&2
        cmake --preset "$preset" >/dev/null || die "configuring the $preset build failed"
    fi
    local log
    log=$(mktemp)
    if ! cmake --build --preset "$preset" --target "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        die "building $* failed"
    fi
    rm -f "$log"
}

# The font of the contact sheet's labels (Debian package fonts-dejavu-core).
find_font() {
    FONT_FILE=${FBDEMO_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
    [ -r "$FONT_FILE" ] || die "font $FONT_FILE not found: install Debian's fonts-dejavu-core"
}

# make_contact_sheet OUT W H TILE_W SAMPLE_DIR SINK TILER
# Puts one frame of each scene that the show's plan samples (SAMPLE_DIR/<frame>.raw, as the
# sink saved them; `SINK --scenes` lists them) on one PNG, three tiles a row, each labelled
# below its picture. A frame no wider than TILE_W is its own
# tile, exactly; a wider one is reduced by TILER (fbdemo-tile) to TILE_W pixels wide, each
# tile pixel the brightest pixel of its block of the frame, so that lone points (the
# tunnel's) stay in the tile at their own colour instead of being averaged away.
make_contact_sheet() {
    local out=$1 w=$2 h=$3 tile_w=$4 dir=$5 sink=$6 tiler=$7
    local tw=$w th=$h label_h=28
    if ((w > tile_w)); then
        tw=$tile_w
        th=$(((h * tile_w + w / 2) / w))
        ((th >= 1)) || th=1
    fi
    local inputs=() filter="" i=0 first last sample name input
    while read -r first last sample name; do
        ((sample > 0)) || continue
        input=$dir/$sample.raw
        if ((tw != w || th != h)); then
            input=$dir/$sample.tile.raw
            "$tiler" --size "$w" "$h" --tile "$tw" "$th" "$dir/$sample.raw" "$input" ||
                die "fbdemo-tile could not reduce frame $sample"
        fi
        inputs+=(-f rawvideo -pix_fmt bgra -s "${tw}x${th}" -i "$input")
        filter+="[$i:v]format=rgb24,"
        filter+="pad=${tw}:$((th + label_h)):0:0:color=0x202020,"
        filter+="drawtext=fontfile=${FONT_FILE}:fontsize=16:fontcolor=white:"
        filter+="x=8:y=${th}+(${label_h}-16)/2:text='$((i + 1)) ${name} - frame ${sample}'[t$i];"
        i=$((i + 1))
    done < <("$sink" --scenes)
    ((i > 0)) || die "the show's plan ($sink --scenes) names no frame to sample"
    # Three tiles a row, the last row filled up with blank tiles.
    local rows=$(((i + 2) / 3)) r c
    while ((i < rows * 3)); do
        filter+="color=c=0x202020:s=${tw}x$((th + label_h)):d=1,format=rgb24[t$i];"
        i=$((i + 1))
    done
    for ((r = 0; r < rows; r++)); do
        for ((c = 0; c < 3; c++)); do filter+="[t$((r * 3 + c))]"; done
        filter+="hstack=inputs=3[r$r];"
    done
    if ((rows == 1)); then
        filter+="[r0]format=rgb24[sheet]"
    else
        for ((r = 0; r < rows; r++)); do filter+="[r$r]"; done
        filter+="vstack=inputs=$rows,format=rgb24[sheet]"
    fi
    local tmp
    tmp="$(dirname "$out")/.$(basename "$out").partial.png"
    if ! "$FFMPEG_BIN" -nostdin -hide_banner -loglevel error -y "${inputs[@]}" \
        -filter_complex "$filter" -map "[sheet]" -frames:v 1 -f image2 -c:v png "$tmp"; then
        rm -f "$tmp"
        die "ffmpeg could not make the contact sheet"
    fi
    mv -f "$tmp" "$out"
}
