#!/usr/bin/env bash
# Watching the show without a board: the recording, the contact sheet and the viewer, tested
# in the release tree (with FBDEMO_WATCH_TESTS on) against ffmpeg and a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release -DFBDEMO_WATCH_TESTS=ON >/dev/null
cmake --build --preset release
ctest --preset release -L watch --no-tests=error
