# Shared by the watch tests (sourced). Each test runs in its own temporary directory.
set -uo pipefail
SRC=${FBDEMO_SOURCE_DIR:?}
BIN=${FBDEMO_BINARY_DIR:?}
T=$(mktemp -d "${TMPDIR:-/tmp}/fbdemo-watch-test.XXXXXX")
bg_pids=()
trap 'for p in "${bg_pids[@]}"; do kill "$p" 2>/dev/null; done; [ -n "${KEEP_T:-}" ] || rm -rf "$T"' EXIT
cd "$T" || exit 1
# The show's frame numbers come from its plan (scripts/lib/plan.sh): plan_sample fire, ...
# shellcheck source=../../scripts/lib/plan.sh
. "$SRC/scripts/lib/plan.sh"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: the whole condition is COMMAND and its words; a condition of
# more than one command is a function (or within), never "check ... && more", whose second
# half would decide nothing.
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; return 1; fi
}

# within A B LIMIT: the whole numbers A and B differ by at most LIMIT.
within() {
    [ -n "$1" ] && [ -n "$2" ] && [ $(($1 - $2)) -le "$3" ] && [ $(($2 - $1)) -le "$3" ]
}
finish() {
    if ((failures)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# raw_frames OUT W H N [SOURCE]: N frames of an ffmpeg test pattern as raw bgra.
raw_frames() {
    ffmpeg -nostdin -v error -y -f lavfi -i "${5:-testsrc2}=size=$(($2 / 2 * 2 + 2))x$(($3 / 2 * 2 + 2)):rate=30" \
        -frames:v "$4" -vf "format=bgra,crop=$2:$3:0:0" \
        -f rawvideo -pix_fmt bgra "$1"
}

# psnr A.raw B.raw W H [FMT]: the average PSNR (dB) of two raw pictures, "inf" when equal.
psnr() {
    local fmt=${5:-bgra}
    ffmpeg -nostdin -v info -f rawvideo -pix_fmt "$fmt" -s "$3x$4" -i "$1" \
        -f rawvideo -pix_fmt "$fmt" -s "$3x$4" -i "$2" \
        -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p' | tail -n 1
}

# decoded_frame VIDEO N W H OUT: decoded frame N (0 = the first) of VIDEO as raw bgra at the
# show's size W x H. The MP4 holds each pixel of the show as a block of 2 x 2: the block is
# averaged in RGB, after decoding, as a viewer that shows the video at the show's size would.
decoded_frame() {
    ffmpeg -nostdin -v error -y -i "$1" \
        -vf "select=eq(n\,$2),format=rgb24,scale=$3:$4:flags=area,format=bgra" -vsync 0 \
        -frames:v 1 -f rawvideo -pix_fmt bgra "$5"
}

# at_least VALUE MIN: VALUE ("inf" or a number) is at least MIN.
at_least() {
    [ "$1" = inf ] && return 0
    [ -n "$1" ] && awk -v v="$1" -v m="$2" 'BEGIN { exit !(v >= m) }'
}

# wait_for FILE PATTERN SECONDS: waits until a line of FILE matches PATTERN.
wait_for() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "timed out waiting for '$2' in $1:" >&2
    cat "$1" >&2
    return 1
}
