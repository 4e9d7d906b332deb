#!/usr/bin/env bash
# A stand-in for the program in the recording tests: it writes the frames of the raw file
# FAKE_FRAMES (whole bgra frames of FAKE_SIZE bytes) to $FRAMEBUFFER, one write each, pausing
# FAKE_PAUSE seconds after frame FAKE_PAUSE_AFTER and FAKE_DELAY seconds after every frame.
# FAKE_PARTIAL=1 ends with half a frame; FAKE_EXIT is its exit status. It prints a status line.
set -euo pipefail
echo "fake show: ${FAKE_COUNT} frames"
exec 4>"$FRAMEBUFFER"
for ((i = 0; i < FAKE_COUNT; i++)); do
    dd if="$FAKE_FRAMES" bs="$FAKE_SIZE" skip="$i" count=1 status=none >&4
    if [ "$((i + 1))" = "${FAKE_PAUSE_AFTER:-0}" ]; then sleep "${FAKE_PAUSE:-2}"; fi
    if [ -n "${FAKE_DELAY:-}" ]; then sleep "$FAKE_DELAY"; fi
done
if [ "${FAKE_PARTIAL:-0}" = 1 ]; then
    dd if="$FAKE_FRAMES" bs="$((FAKE_SIZE / 2))" count=1 status=none >&4
fi
exit "${FAKE_EXIT:-0}"
