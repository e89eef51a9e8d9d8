#!/usr/bin/env python3
"""relay_trace.py STATE ZAUTO DEMO REGISTRY-FAULT [OSINFO]: runs each program
under Wine's relay trace of the registry, file and C run-time functions and of
InitCommonControls (RelayInclude), called from the programs (RelayFromInclude),
and proves from the trace that the program itself asks the registry for read
access only (in either view), never creates, sets or deletes a key or value, opens no file, and
sets up Common Controls; and the same of `osinfo --json`, which also reads
Windows NT\CurrentVersion.
Only calls whose return address lies in the program's image count: Wine's DLLs
inside the process do their own bookkeeping."""
import os
import re
import sys

import pe_header
from presented import started

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "..", "gui", "gui-session.sh")
SHOW = os.path.join(HERE, "..", "gui", "show-demo.sh")
DEBUG_KEY = "HKCU\\Software\\Wine\\Debug"
PRODUCT_OPTIONS = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions"
TRACED = "advapi32.*;kernelbase.*;kernel32.*;msvcrt.*;comctl32.InitCommonControls"
READ_MASKS = {0x20019, 0x20009, 0x0001}  # KEY_READ, then the two fallbacks
KEY_WOW64_64KEY = 0x0100  # the 64-bit view, where Windows writes its own keys: still only a read
WRITES = re.compile(r"\.(Reg(Create|Set|Delete|Save|Restore|Replace|Load|Unload|Copy|Rename|Flush)"
                    r"\w*|WriteFile\w*|DeleteFile\w*|MoveFile\w*|CopyFile\w*|CreateDirectory\w*)\(")
OPENS_FILE = re.compile(r"\.(CreateFile[AW2]?|OpenFile|_lopen|_lcreat|fopen|_wfopen|_open|_wopen)\(")
GENERIC_WRITE, FILE_WRITE_BITS = 0x40000000, 0x00000116  # data, append, EA, attributes


def run(*args, env=None):
    return started(args, timeout=180, env=env, prints=True)


def image_range(program):
    _, base, size = pe_header.read(program)
    return base, base + size


def own_calls(trace, program, pid=None):
    """The traced calls whose return address lies in the program's image."""
    low, high = image_range(program)
    ours = []
    for line in trace.splitlines():
        m = re.match(r"([0-9a-f]+):[0-9a-f]+:Call (\S+\(.*\)) ret=([0-9a-f]+)$", line)
        if m and pid in (None, m.group(1)) and low <= int(m.group(3), 16) < high:
            ours.append(m.group(2))
    return ours


def read_only(ours):
    """What the calls do besides reading, and the registry opens among them."""
    problems = []
    opens = [c for c in ours if re.match(r"\w+\.RegOpenKeyEx[AW]\(", c)]
    for call in opens:
        mask = int(call.split(",")[3], 16)
        if mask & ~KEY_WOW64_64KEY not in READ_MASKS:
            problems.append(f"asks for access {mask:#x}: {call}")
    problems += [f"writes: {c}" for c in ours if WRITES.search(c)]
    for call in ours:
        if OPENS_FILE.search(call):
            problems.append(f"opens a file: {call}")
    return problems, opens


def report(name, ours, opens, problems):
    for p in problems:
        print(f"{name}: {p}")
    print(f"{name}: {len(ours)} calls of its own traced, {len(opens)} registry opens, "
          f"{'no' if not problems else len(problems)} problems")
    return not problems


def check(state, zauto, program, registry_fault):
    env = dict(os.environ, WINEDEBUG="+pid,+relay", ZAUTO_PID="1")
    trace = run(SHOW, state, zauto, program, "-", env=env).stderr.decode("latin-1")
    pid = re.search(r"zauto: program pid ([0-9a-f]+)", trace).group(1)
    ours = own_calls(trace, program, pid)
    problems, opens = read_only(ours)
    # Each program's own first and last steps must be in the trace, or it proves
    # nothing. First: Common Controls 6 set up, as the manifest's users must.
    if not any(c.startswith("comctl32.InitCommonControls(") for c in ours):
        problems.append("no call of InitCommonControls in the trace")
    if registry_fault and not any(",00020019," in c and "ProductOptions" in c for c in opens):
        problems.append("no KEY_READ open of ProductOptions in the trace")
    if not registry_fault and not any("IsWow64Process" in c for c in ours):
        problems.append("no look-up of IsWow64Process in the trace")
    return report(os.path.basename(program), ours, opens, problems)


def check_console(state, program):
    """The console program, run alone: every call in its image is its own."""
    env = dict(os.environ, WINEDEBUG="+pid,+relay")
    result = run(SESSION, "run", state, program, "--json", env=env)
    ours = own_calls(result.stderr.decode("latin-1"), program)
    problems, opens = read_only(ours)
    if result.returncode != 0:
        problems.append(f"exit status {result.returncode}")
    if not any(",00020019," in c and "CurrentVersion" in c for c in opens):
        problems.append("no KEY_READ open of Windows NT\\CurrentVersion in the trace")
    return report(os.path.basename(program), ours, opens, problems)


def main(state, zauto, demo, registry_fault, osinfo=None):
    reg = lambda *a: run(SESSION, "run", state, "reg", *a)
    reg("add", DEBUG_KEY, "/v", "RelayInclude", "/d", TRACED, "/f")
    callers = ";".join(os.path.basename(p) for p in (demo, registry_fault, osinfo) if p)
    reg("add", DEBUG_KEY, "/v", "RelayFromInclude", "/d", callers, "/f")
    reg("add", PRODUCT_OPTIONS, "/v", "ProductType", "/t", "REG_DWORD", "/d", "1", "/f")
    try:
        results = [check(state, zauto, registry_fault, True), check(state, zauto, demo, False)]
        if osinfo:
            results.append(check_console(state, osinfo))
    finally:
        reg("add", PRODUCT_OPTIONS, "/v", "ProductType", "/t", "REG_SZ", "/d", "WinNT", "/f")
        reg("delete", DEBUG_KEY, "/v", "RelayInclude", "/f")
        reg("delete", DEBUG_KEY, "/v", "RelayFromInclude", "/f")
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
