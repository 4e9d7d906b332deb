#!/usr/bin/env bash
# fbdemo-sink never aborts for want of memory: whatever size it is given, under a 1 GiB limit
# of address space, it ends with a plain message and status 1, before it reads anything.
. "$(dirname "$0")/lib.sh"
SINK=$BIN/fbdemo-sink
# one_plain_message FILE: a single line, from the sink by name.
one_plain_message() {
    [ "$(wc -l <"$1")" = 1 ] && grep -q '^fbdemo-sink: ' "$1"
}
# name  width height: the largest size (17 GB a frame, more than the machine has available;
# regression: it once aborted with an uncaught std::bad_alloc, status 134), and one whose
# frames the machine has but the limit does not.
while read -r name w h; do
    (ulimit -v 1048576 && exec "$SINK" --size "$w" "$h" --no-output --progress none \
        --input /dev/null) >"$name.out" 2>"$name.err"
    status=$?
    check "$name: status 1 (got $status)" [ "$status" = 1 ]
    check "$name: one plain message" one_plain_message "$name.err"
    check "$name: no abort" [ -z "$(grep -i 'terminate\|bad_alloc\|abort' "$name.err")" ]
    cat "$name.err"
done <<'TABLE'
largest    65535 65535
over_limit 16384 16384
TABLE
finish
