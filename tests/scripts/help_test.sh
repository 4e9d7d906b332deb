#!/usr/bin/env bash
# The user's commands answer --help: each prints its usage and exits 0 without starting work
# (it runs with nothing on PATH but cat and dirname, so building, installing or testing
# would fail), and scripts/test, scripts/bench and .ci/run refuse an option they lack.
set -uo pipefail
SRC=${1:?usage: help_test.sh SOURCE_DIR}
T=$(mktemp -d "${TMPDIR:-/tmp}/fbdemo-help-test.XXXXXX")
trap 'rm -rf "$T"' EXIT
mkdir "$T/bin"
ln -s "$(command -v cat)" "$(command -v dirname)" "$T/bin/"
bash=$(command -v bash)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for script in scripts/play scripts/test scripts/bench .ci/run scripts/mutation-check; do
    for option in --help -h; do
        out=$(cd "$T" && PATH="$T/bin" "$bash" "$SRC/$script" "$option" 2>"$T/err")
        status=$?
        [ "$status" = 0 ] || fail "$script $option: status $status, $(cat "$T/err")"
        [ ! -s "$T/err" ] || fail "$script $option wrote to standard error: $(cat "$T/err")"
        [[ $out == "usage: $script"* ]] || fail "$script $option does not begin with its usage: ${out:0:80}"
        ((${#out} > 200)) || fail "$script $option says too little of what it does: $out"
    done
done
for script in scripts/test scripts/bench .ci/run scripts/mutation-check; do
    (cd "$T" && PATH="$T/bin" "$bash" "$SRC/$script" --no-such-option >/dev/null 2>"$T/err")
    status=$?
    [ "$status" = 2 ] || fail "$script --no-such-option: status $status, not 2"
    grep -q -- '--no-such-option' "$T/err" || fail "$script --no-such-option does not name the option"
done
grep -q -- '-D W H' <(PATH="$T/bin" "$bash" "$SRC/scripts/play" --help) ||
    fail "scripts/play --help does not describe its -D W H"

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"
