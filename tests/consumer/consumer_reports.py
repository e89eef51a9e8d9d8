#!/usr/bin/env python3
"""consumer_reports.py STATE ZAUTO DEMO OSINFO EXAMPLE...: under a few of the
Windows versions that Wine can be (each checked to be presented, with osinfo,
as presented.py says), each example (a console program that links the
library) must print the very report that the demo shows in its window, line by
line, in the same prefix, as a 32-bit program under WOW64."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))
from presented import SESSION, main_of, run  # noqa: E402
from version_matrix import (SHOW, WOW64_ROW, clear_version, print_differences,  # noqa: E402
                            set_version)

VERSIONS = ["win98", "winxp", "win7", "win10"]


def main(state, zauto, demo, osinfo, *examples):
    passed = failed = 0
    try:
        for version in VERSIONS:
            machine, _ = set_version(state, version, osinfo)
            window = run(SHOW, state, zauto, demo, "-").decode("utf-8").split("\n")[:-1]
            machine.check(machine.report_problems(window), "the window")
            for example in examples:
                printed = run(SESSION, "run", state, example).decode("cp1252")
                lines = printed.replace("\r\n", "\n").split("\n")[:-1]
                name = f"{version}, {os.path.basename(os.path.dirname(example))}"
                report = lines[-31:]
                if (report == window and len(window) == 31 and window[WOW64_ROW].endswith(" True")
                        and "64-bit Windows: yes." in printed):
                    passed += 1
                    print(f"{name}: the window's 31 lines; {lines[0]}")
                else:
                    failed += 1
                    print(f"{name}: differs from the window")
                    print_differences(report, window, "printed", "window")
    finally:
        clear_version(state)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed == len(VERSIONS) * len(examples) else 1


if __name__ == "__main__":
    sys.exit(main_of(lambda: main(*sys.argv[1:])))
