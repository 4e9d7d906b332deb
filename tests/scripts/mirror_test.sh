#!/usr/bin/env bash
# The mutation check's scratch copy (scripts/lib/mirror.sh): what a checkout has is copied,
# a file that did not change keeps its time (so its objects are not rebuilt), and what the
# checkout no longer has goes from the copy.
set -uo pipefail
SRC=${1:?usage: mirror_test.sh SOURCE_DIR}
# shellcheck source=../../scripts/lib/mirror.sh
source "$SRC/scripts/lib/mirror.sh"
T=$(mktemp -d "${TMPDIR:-/tmp}/fbdemo-mirror-test.XXXXXX")
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cd "$T" && mkdir checkout && cd checkout || exit 1
git init -q . && git config user.email t@example.invalid && git config user.name t
mkdir -p src/old include
echo one >src/kept.h
echo two >src/old/moved.h
echo ignored >build.log
echo '*.log' >.gitignore
git add -A && git commit -qm start
mirror_tree "$T/copy"
for f in src/kept.h src/old/moved.h .gitignore; do
    cmp -s "$f" "$T/copy/$f" || fail "$f is not copied"
done
[ ! -e "$T/copy/build.log" ] || fail "an ignored file is copied"

touch -d '2000-01-01' "$T/copy/src/kept.h"
git mv src/old/moved.h include/moved.h
echo three >src/new.h # not yet added: copied as git would add it
mirror_tree "$T/copy"
[ "$(stat -c %Y "$T/copy/src/kept.h")" = "$(date -d 2000-01-01 +%s)" ] ||
    fail "an unchanged file is copied again"
cmp -s include/moved.h "$T/copy/include/moved.h" || fail "a moved file is not copied"
cmp -s src/new.h "$T/copy/src/new.h" || fail "a file not yet added is not copied"
# Regression: the old place of a moved header stayed in the copy, and the build found it first.
[ ! -e "$T/copy/src/old/moved.h" ] || fail "a file the checkout no longer has stays in the copy"

echo changed >src/kept.h
mirror_tree "$T/copy"
cmp -s src/kept.h "$T/copy/src/kept.h" || fail "a changed file is not copied"

[ "$failures" = 0 ] || exit 1
echo "mirror: copies what the checkout has, keeps what did not change, removes what it lost"
