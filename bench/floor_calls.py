#!/usr/bin/env python3
"""floor_calls.py STATE DEMO FLOOR: the Windows calls that the demo's answers make, against the
text-box floor's, as Wine's relay trace shows them in the gui session STATE: each program runs
for a few seconds with only these functions traced, and only calls from its own image count. The
two lists must be the same, in the same order; exit status 1 if not."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "..", "tests", "gui", "gui-session.sh")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "matrix"))

from relay_trace import own_calls  # noqa: E402  the calls from a program's own image

# What an answer may ask, by the module Wine's relay names it in.
FUNCTIONS = ["KERNEL32.GetVersionExA", "KERNEL32.GetVersionExW", "KERNEL32.GetModuleHandleA",
             "KERNEL32.GetProcAddress", "KERNEL32.IsWow64Process", "KERNEL32.IsWow64Process2",
             "KERNEL32.GetNativeSystemInfo", "KERNEL32.GetProductInfo",
             "KERNEL32.GetPrivateProfileSectionA", "KERNEL32.GetEnvironmentVariableA",
             "KERNEL32.LoadLibraryA", "ntdll.RtlGetVersion", "user32.GetSystemMetrics",
             "advapi32.RegOpenKeyExA", "advapi32.RegQueryValueExA", "advapi32.RegCloseKey"]
CALL = re.compile(r"([A-Za-z0-9_]+\.[A-Za-z0-9_]+)\((.*)\)$")
# The metrics that the window itself asks: its icons' sizes and the screen's.
WINDOW_METRICS = {f"user32.GetSystemMetrics {index:08x}" for index in (0, 1, 11, 12, 49, 50)}
DEBUG_KEY = r"HKCU\Software\Wine\Debug"


def calls(state, program):
    """The traced calls from program's own image in its own process, each as its function and
    its text arguments (a pointer's value differs from run to run; its text does not). The
    process is the one that loaded the program: the desktop's explorer.exe, when it starts in
    the same run, is traced too, and a 64-bit explorer has the 64-bit twin's image base."""
    trace = os.path.join(state, os.path.basename(program) + ".relay")
    with open(trace, "w") as out:
        try:
            subprocess.run([SESSION, "run", state, program], stdout=subprocess.DEVNULL,
                           stderr=out, timeout=10,
                           env={**os.environ, "WINEDEBUG": "+pid,+relay,+loaddll"})
        except subprocess.TimeoutExpired:
            pass  # the window stays until closed: ten seconds are plenty
    found = []
    with open(trace, encoding="latin-1") as f:
        text = f.read()
    loaded = re.search(r"^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L\"[^\"]*\\"
                       + re.escape(os.path.basename(program)) + '"', text, re.M | re.I)
    if not loaded:
        sys.exit(f"{program}: no process of the trace loaded it: {trace}")
    for call in own_calls(text, program, loaded.group(1)):
        match = CALL.match(call)
        # GetSystemMetrics's index, and the texts of the others.
        texts = re.findall(r'"[^"]*"', match.group(2))
        index = match.group(2) if match.group(1).endswith("GetSystemMetrics") else ""
        found.append(" ".join(filter(None, [match.group(1), index, *texts])))
    return found


def main(state, demo, floor):
    # Once untraced first: the desktop's own process, which the first window starts, is then
    # running, and its calls stay out of the trace.
    try:
        subprocess.run([SESSION, "run", state, floor], capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        pass
    reg = lambda *args: subprocess.run([SESSION, "run", state, "reg", *args], check=True,
                                       capture_output=True)
    reg("add", DEBUG_KEY, "/v", "RelayInclude", "/d", ";".join(FUNCTIONS), "/f")
    try:
        got = {name: calls(state, program) for name, program in (("demo", demo), ("floor", floor))}
    finally:
        reg("delete", DEBUG_KEY, "/v", "RelayInclude", "/f")
        # A warm server again for the timing, with nothing left of the traced runs.
        subprocess.run([SESSION, "restart", state], capture_output=True)
    if got["demo"] != got["floor"] or not got["demo"]:
        print("the floor's Windows calls are not the demo's:")
        for name, found in got.items():
            print(f"  {name}: {found}")
        return 1
    asked = [call for call in got["demo"] if call not in WINDOW_METRICS]
    print(f"the floor makes the demo's {len(got['demo'])} traced calls, in its order, by Wine's "
          f"relay trace; those of the answers: {'; '.join(asked)}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
