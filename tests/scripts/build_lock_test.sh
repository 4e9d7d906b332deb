#!/usr/bin/env bash
# The watch scripts' builds (build_targets of scripts/lib/watch.sh) one at a time for a tree:
# two started together on a fresh tree configure it once and never run side by side.
# Regression: two watch tests under ctest -j once configured the release tree at once.
set -uo pipefail
SRC=${1:?usage: build_lock_test.sh SOURCE_DIR}
T=$(mktemp -d "${TMPDIR:-/tmp}/fbdemo-build-lock-test.XXXXXX")
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A stand-in cmake: each run notes its start and end, and a configure makes the tree.
mkdir "$T/bin" "$T/top"
cat >"$T/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "start $*" >>"$CMAKE_LOG"
sleep 0.3
if [ "$1" = --preset ]; then mkdir -p "build/$2" && touch "build/$2/build.ninja"; fi
echo "end $*" >>"$CMAKE_LOG"
STUB
chmod +x "$T/bin/cmake"
export CMAKE_LOG=$T/cmake.log PATH=$T/bin:$PATH
cd "$T/top" || exit 1
for n in 1 2 3; do
    (
        # shellcheck disable=SC2034 # the name that watch.sh's messages give
        me=test$n
        # shellcheck source=../../scripts/lib/watch.sh
        source "$SRC/scripts/lib/watch.sh"
        build_targets release fbdemo
    ) 2>>"$T/messages" &
done
wait
configures=$(grep -c '^start --preset release$' "$CMAKE_LOG")
[ "$configures" = 1 ] || fail "the tree is configured $configures times, not once"
builds=$(grep -c '^start --build --preset release --target fbdemo$' "$CMAKE_LOG")
[ "$builds" = 3 ] || fail "$builds builds, not 3"
# Every run ends before the next starts.
awk '{ if ($1 == "start" && open) bad = 1; open = $1 == "start" } END { exit bad }' "$CMAKE_LOG" ||
    fail "runs overlap: $(tr '\n' '|' <"$CMAKE_LOG")"
((failures == 0)) || exit 1
echo "build lock: all checks passed"
