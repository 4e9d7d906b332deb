#!/usr/bin/env python3
"""run_timed.py OUT PROGRAM [ARGS...]: runs the program (its output to /dev/null) and writes
"elapsed user system peak_kib" to OUT, the times in seconds to the microsecond (/usr/bin/time
rounds them to 10 ms, a tenth of a short show). The program is started through /usr/bin/time,
which reports its peak resident memory: a child forked from this interpreter would count the
interpreter's own pages as its peak."""
import os
import subprocess
import sys
import tempfile
import time

if len(sys.argv) < 3:
    sys.exit(__doc__)
with tempfile.NamedTemporaryFile("r") as peak:
    start = time.monotonic()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name] + sys.argv[2:],
                             stdout=subprocess.DEVNULL)
    # The times of /usr/bin/time include those of the program, which it waited for.
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - start
    peak_kib = peak.read().split()[-1]
with open(sys.argv[1], "w") as out:
    out.write(f"{elapsed:.6f} {usage.ru_utime:.6f} {usage.ru_stime:.6f} {peak_kib}\n")
sys.exit(os.waitstatus_to_exitcode(status))
