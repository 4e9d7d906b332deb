#!/usr/bin/env bash
# The installed headers, <fbgfx/gfx_lib.h> and <fbgfx/fire_filter.h>, read by every C and C++
# a consumer may write, under -pedantic -Wall -Wextra -Werror: C89, C99, C11 and C17 (strict
# and GNU), C++98, C++11, C++17 and C++20. In each of them the headers' size checks must also
# stop a build whose BMP header records are not 14 and 40 bytes (here made wrong on purpose by
# a 32-bit field type that is 64 bits wide).
#   public_headers.sh WORK_DIR CC CXX GFX_LIB_H FIRE_FILTER_H CONSUMER_C
set -euo pipefail
work=$1
cc=$2
cxx=$3
rm -rf "$work"
mkdir -p "$work/include/fbgfx"
# Laid out as installed: both headers in one directory.
cp "$4" "$5" "$work/include/fbgfx/"
consumer=$6
flags=(-pedantic -Wall -Wextra -Werror -I"$work/include")

fail() {
    echo "FAIL: $*"
    exit 1
}

# The records made the wrong size: every 32-bit unsigned field becomes 64 bits.
{
    echo '#include <stdint.h>'
    echo '#define uint32_t uint64_t'
    echo '#include <fbgfx/gfx_lib.h>'
} >"$work/wrong_size.c"

for case in c:c89 c:gnu89 c:c99 c:gnu99 c:c11 c:gnu11 c:c17 c:gnu17 \
    c++:c++98 c++:c++11 c++:c++17 c++:gnu++17 c++:c++20; do
    lang=${case%%:*}
    std=${case#*:}
    compiler=$cc
    extra=(-Wstrict-prototypes)
    if [ "$lang" = c++ ]; then
        compiler=$cxx
        extra=()
    fi
    log=$work/$std.log
    "$compiler" -x "$lang" -std="$std" "${flags[@]}" "${extra[@]}" -fsyntax-only "$consumer" \
        >"$log" 2>&1 || { cat "$log"; fail "the headers do not compile as $std"; }
    if "$compiler" -x "$lang" -std="$std" "${flags[@]}" -fsyntax-only "$work/wrong_size.c" \
        >"$log.wrong" 2>&1; then
        fail "as $std, records of the wrong size pass the headers' size checks"
    fi
    grep -qE 'is 14 bytes|is_14_bytes' "$log.wrong" ||
        { cat "$log.wrong"; fail "as $std, the wrong size is not stopped by the size check"; }

done
echo "PASS: the public headers compile as C89 to C17 and C++98 to C++20, their size checks holding in each"
