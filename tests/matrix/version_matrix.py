#!/usr/bin/env python3
"""version_matrix.py STATE ZAUTO PROBE DEMO: under each Windows that Wine can
pretend to be, compares the demo's window, line by line, with the report the
rules give for what the probe reads in the same prefix. The prefix is 64-bit,
so a 32-bit demo (and probe) must also be found running under WOW64."""
import os
import subprocess
import sys

import pe_header
from expected_report import parse, report

VERSIONS = ["win95", "win98", "winme", "nt40", "win2k", "winxp", "winxp64", "win2003", "vista",
            "win2008", "win7", "win2008r2", "win8", "win81", "win10"]
HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "..", "gui", "gui-session.sh")
SHOW = os.path.join(HERE, "..", "gui", "show-demo.sh")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, timeout=120).stdout


WOW64_ROW = 7


def set_version(state, version):
    """Makes the session's prefix pretend to be that Windows."""
    run(SESSION, "run", state, "reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d",
        version, "/f")


def clear_version(state):
    subprocess.run([SESSION, "run", state, "reg", "delete", "HKCU\\Software\\Wine", "/v",
                    "Version", "/f"], capture_output=True)


def print_differences(shown, expected, shown_name, expected_name):
    for i in range(max(len(shown), len(expected))):
        a = shown[i] if i < len(shown) else "<none>"
        b = expected[i] if i < len(expected) else "<none>"
        if a != b:
            print(f"  line {i + 1}: {shown_name} {a!r}, {expected_name} {b!r}")


def main(state, zauto, probe, demo):
    passed = failed = 0
    wow64 = "True" if pe_header.read(demo)[0] == pe_header.I386 else "False"
    try:
        for version in VERSIONS:
            set_version(state, version)
            raw = parse(run(SESSION, "run", state, probe).decode("latin-1"))
            expected, _ = report(raw)
            shown = run(SHOW, state, zauto, demo, "-").decode("utf-8").split("\n")[:-1]
            if shown == expected and len(shown) == 31 and shown[WOW64_ROW].endswith(" " + wow64):
                passed += 1
                print(f"{version}: same 31 lines;" + "; ".join(
                    shown[i].replace("  ", "") for i in (WOW64_ROW, 8, 10, 13, 14)))
            elif shown == expected and len(shown) == 31:
                failed += 1
                print(f"{version}: {shown[WOW64_ROW]!r} in the window and from the probe, not {wow64}")
            else:
                failed += 1
                print(f"{version}: differs")
                print_differences(shown, expected, "window", "rules")
    finally:
        clear_version(state)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed == len(VERSIONS) else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
