#!/usr/bin/env python3
"""osinfo_arguments.py STATE OSINFO: osinfo takes its arguments as console tools do: the help
on standard output with status 0, its version, and anything else refused with the usage on
standard error and status 2."""
import sys

from presented import wine

USAGE = "usage: osinfo [--json | --prometheus | --textfile DIR | --schedule DIR [MINUTES] |"

# Arguments, the exit status, what starts standard output, what starts standard error.
ROWS = [
    (["--help"], 0, USAGE, ""),
    (["-h"], 0, USAGE, ""),
    (["/?"], 0, USAGE, ""),
    (["--version"], 0, "osinfo 1.3.0\r\n", ""),
    (["--jsn"], 2, "", USAGE),
    (["-?"], 2, "", USAGE),
    (["--json", "--help"], 2, "", USAGE),
    (["--textfile"], 2, "", USAGE),
    (["--prometheus", "x"], 2, "", USAGE),
    (["--textfile", "Z:\\tmp", "x"], 2, "", USAGE),
    ([""], 2, "", USAGE),
    (["--schedule"], 2, "", USAGE),
    (["--schedule", "C:\\m", "60", "x"], 2, "", USAGE),
    (["--unschedule", "C:\\m", "x"], 2, "", USAGE),
    # Values the task could not run with, refused before the Task Scheduler is asked.
    (["--schedule", "metrics"], 1, "", "osinfo: the folder must be a full path"),
    (["--schedule", "C:\\m", "0"], 1, "", "osinfo: MINUTES must be a whole number from 1 to 1440"),
    (["--unschedule", "m"], 1, "", "osinfo: the folder must be a full path"),
]


def main(state, osinfo):
    failures = 0
    for args, status, out, err in ROWS:
        result = wine(state, osinfo, *args)
        got = (result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1"))
        ok = got[0] == status and got[1].startswith(out) and got[2].startswith(err) and \
            (out or not got[1]) and (err or not got[2])
        print(f"{'ok' if ok else 'FAILED'}: osinfo {' '.join(args)!r}: status {got[0]}, "
              f"out {got[1][:44]!r}, err {got[2][:44]!r}")
        failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
