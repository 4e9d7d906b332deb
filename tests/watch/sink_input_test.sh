#!/usr/bin/env bash
# fbdemo-sink checks the length of an input it can measure before it reads: a regular file
# that holds no whole number of frames is refused at once with one plain message (regression:
# it once filled a whole frame before it found the input short); whole frames pass.
. "$(dirname "$0")/lib.sh"
SINK=$BIN/fbdemo-sink
head -c 10 /dev/zero >short.raw
head -c $((64 * 48 * 4 * 2)) /dev/zero >two.raw
head -c $((64 * 48 * 4 * 2 + 1)) /dev/zero >over.raw
# name  input  status  what the one message says
while read -r name input status says; do
    "$SINK" --size 64 48 --no-output --progress none --input "$input" >"$name.out" 2>"$name.err"
    got=$?
    check "$name: status $status (got $got)" [ "$got" = "$status" ]
    says=${says//_/ }
    check "$name: says \"$says\"" grep -q -- "$says" "$name.err"
    cat "$name.err"
done <<'TABLE'
short   short.raw  1  holds_10_bytes,
over    over.raw   1  holds_24577_bytes,
whole   two.raw    0  2_frames_presented
TABLE
finish
