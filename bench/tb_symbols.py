#!/usr/bin/env python3
"""Adds up the per-block counts of tb_profile.c by the function each block starts in.

    tb_symbols.py NM_OUTPUT PROFILE TOTAL_DIVISOR [ROWS]

NM_OUTPUT is `nm -n -C --defined-only` of the static program that was profiled, PROFILE the
plugin's output; every count is divided by TOTAL_DIVISOR (frames, say) and printed with its
share of the whole, the largest first."""
import bisect
import sys


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    starts, names = [], []
    with open(sys.argv[1]) as nm:
        for line in nm:
            fields = line.rstrip("\n").split(" ", 2)
            if len(fields) == 3 and fields[1] in "tTwW":
                # Thumb functions have bit 0 set; their blocks start at the even address.
                starts.append(int(fields[0], 16) & ~1)
                names.append(fields[2])
    order = sorted(range(len(starts)), key=lambda i: starts[i])
    starts = [starts[i] for i in order]
    names = [names[i] for i in order]
    totals = {}
    with open(sys.argv[2]) as profile:
        for line in profile:
            address, count = line.split()
            i = bisect.bisect_right(starts, int(address, 16)) - 1
            name = names[i] if i >= 0 else "?"
            totals[name] = totals.get(name, 0) + int(count)
    divisor = float(sys.argv[3])
    rows = int(sys.argv[4]) if len(sys.argv) == 5 else 12
    whole = sum(totals.values())
    for name, count in sorted(totals.items(), key=lambda kv: -kv[1])[:rows]:
        print(f"{count / divisor:14,.0f} {100.0 * count / whole:6.1f} %  {name[:90]}")
    print(f"{whole / divisor:14,.0f} 100.0 %  (all)")


main()
