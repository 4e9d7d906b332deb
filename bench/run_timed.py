#!/usr/bin/env python3
"""run_timed.py OUT PROGRAM [ARGS...]: runs the program (its output to /dev/null) and writes
"elapsed user system peak_kib" to OUT, the times in seconds to the microsecond (the
resolution of the kernel's accounting; /usr/bin/time rounds to 10 ms, a tenth of a short
show)."""
import os
import subprocess
import sys
import time

if len(sys.argv) < 3:
    sys.exit(__doc__)
start = time.monotonic()
child = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
elapsed = time.monotonic() - start
with open(sys.argv[1], "w") as out:
    out.write(f"{elapsed:.6f} {usage.ru_utime:.6f} {usage.ru_stime:.6f} {usage.ru_maxrss}\n")
sys.exit(os.waitstatus_to_exitcode(status))
