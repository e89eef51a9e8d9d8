"""The machines that the Wine tests ask the session's prefix to be, made and then checked. A
machine is Wine's own version setting (HKCU\\Software\\Wine\\Version) or none, and values of
HKLM's registry, written with one regedit and taken by a new wineserver, as a machine takes
them at boot. Before a test takes an answer from a machine, present() reads back what the
registry holds and asks osinfo what it is told and what the kernel's page says; every later
answer the test takes is checked against the machine too. A machine that Wine does not present
is made once more, then reported as a failure of the set-up (SetupFailure), with what was read:
it is never taken as data. Every test runs its programs under Wine through started(), which
starts again a program that Wine did not start, so that no such run is taken for an answer."""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(HERE, "..", "gui", "gui-session.sh")
CURRENT_VERSION = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
PRODUCT_OPTIONS = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions"
WINDOWS = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Windows"
WINE = "HKCU\\Software\\Wine"
# What Wine 8.0 tells a program under each of its version settings (ntdll's own table).
WINE_VERSIONS = {"win95": (4, 0, 950), "win98": (4, 10, 2222), "winme": (4, 90, 3000),
                 "nt40": (4, 0, 1381), "win2k": (5, 0, 2195), "winxp": (5, 1, 2600),
                 "winxp64": (5, 2, 3790), "win2003": (5, 2, 3790), "vista": (6, 0, 6002),
                 "win2008": (6, 0, 6002), "win7": (6, 1, 7601), "win2008r2": (6, 1, 7601),
                 "win8": (6, 2, 9200), "win81": (6, 3, 9600), "win10": (10, 0, 18362)}


class SetupFailure(Exception):
    """Wine does not present the machine that the test asked for."""


def winpath(path):
    """A path of this machine as Wine's drive Z: names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def captured(args, timeout=120, env=None, out=None):
    """Runs the program with its standard output and error to files, not pipes: under Wine a
    console program's output to a pipe can fail, and a process that Wine starts beside it
    (conhost, a service) may hold a pipe open after it ends, so that reading to its end waits
    on that process. A CompletedProcess with both as bytes (with out, standard output goes to
    that file instead, and is b""); raises TimeoutExpired, with the Wine processes then
    running, when it does not end in time."""
    with open(out, "wb") if out else tempfile.TemporaryFile() as stdout, \
            tempfile.TemporaryFile() as err:
        try:
            status = subprocess.run(args, stdout=stdout, stderr=err, stdin=subprocess.DEVNULL,
                                    timeout=timeout, env=env).returncode
        except subprocess.TimeoutExpired as expired:
            expired.output = running_wine()
            raise
        stdout.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(args, status, b"" if out else stdout.read(),
                                           err.read())


def running_wine():
    """The Wine processes that run now, one a line, for a report of a run that did not end."""
    lines = subprocess.run(["ps", "-eo", "pid,etimes,args"], capture_output=True,
                           text=True).stdout.splitlines()
    return "\n".join(line for line in lines[1:]
                     if "wine" in line or ":\\" in line).encode("latin-1", "replace")


# What Wine says, where the program's own words would be, when it started nothing: its
# start.exe could not start the program ("Internal error": once in 1,500 runs of reg here), or
# its loader could not open it (status 53) or, in a new process, could not map the shared user
# data page at 0x7ffe0000, which something else already held (status 1, "c0000018": once in
# 900 runs of reg in six prefixes side by side). The last is said on err+virtual only, which the
# tests' WINEDEBUG keeps (tests/wine-env.sh); without it, such a run exits 1 and says nothing.
# Wine's own loader can also fail as the Unix process ends, after the program's work, with
# glibc's "Inconsistency detected by ld.so: dl-fini.c" and status 127 (once in some 300 runs of
# osinfo here): the status is then Wine's, not the program's, and the run is made again.
WINEDEBUG = "-all,err+virtual"
NOT_STARTED = (b"ShellExecuteEx failed", b"wine: failed to ", b"Inconsistency detected by ld.so")
# How often a program that Wine did not start is started in all.
STARTS = 3


def not_started(result, prints, writes=None):
    """Why result is not the program's own answer but Wine's word that it started nothing, or
    None. prints: the program always writes something (osinfo, reg query, our test programs),
    so that a run that wrote nothing at all never ran its code; writes: a file, empty before,
    that the program always writes (msiexec's log)."""
    output = result.stdout + result.stderr
    said = [text.decode() for text in NOT_STARTED if text in output]
    if said:
        return f"exit status {result.returncode}, Wine's {said[0]!r}: " + \
            output.decode("latin-1").strip()[-300:]
    if prints and not output:
        return f"exit status {result.returncode} and nothing written, where it always writes"
    if writes and not os.path.getsize(writes):
        return f"exit status {result.returncode} and nothing in {writes}, which it always writes"
    return None


class NotStarted(SetupFailure):
    """Wine did not start the program, time after time."""


def started(args, timeout=120, env=None, prints=False, out=None, writes=None):
    """captured(), started again, and saying so on standard error, while Wine says that it
    started nothing or the program wrote nothing at all where it always writes (prints, or
    the file writes). Every test's program runs under Wine through here, so no test takes such
    a run for the program's answer: after STARTS runs, NotStarted, with why."""
    for attempt in range(1, STARTS + 1):
        result = captured(args, timeout=timeout, env=env, out=out)
        why = not_started(result, prints, writes or (out if prints else None))
        if why is None:
            return result
        print(f"retrying: {' '.join(map(str, args))}: not started ({attempt} of {STARTS}): {why}",
              file=sys.stderr)
        time.sleep(attempt)
    raise NotStarted(f"{' '.join(map(str, args))}: Wine did not start it in {STARTS} runs: {why}")


def wine(state, program, *args, timeout=120, env=None, prints=True, out=None):
    """The program run under Wine in the session of state (started())."""
    return started([SESSION, "run", state, program, *args], timeout=timeout, env=env,
                   prints=prints, out=out)


def run(*args, prints=True, env=None, timeout=120):
    """The program's standard output (started(): a program that prints nothing passes
    prints=False); a failing status raises, with what it printed."""
    result = started(args, prints=prints, env=env, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: exit status {result.returncode}\n"
                           f"{result.stdout.decode('latin-1')}{result.stderr.decode('latin-1')}")
    return result.stdout


def both_views(key, values):
    """{(key, name, view): value} for each (name, value), in the 32-bit and the 64-bit view."""
    return {(key, name, view): value for name, value in values.items()
            for view in ("/reg:32", "/reg:64")}


class Machine:
    """A machine to present: its name, the version (major, minor, build) that every program
    must be told there, Wine's version setting (None: none, so Wine takes HKLM's), HKLM's
    values {(key, name, view): (type, data), or None for none} and whether it is a server
    (None: as Wine has it, since Wine 8.0's win7 and win2008r2 swap their product types)."""

    def __init__(self, name, version, wine_version=None, values=None, server=None):
        self.name, self.version, self.server = name, tuple(version), server
        self.values = dict(values or {})
        self.values[(WINE, "Version", "/reg:64")] = \
            ("REG_SZ", wine_version) if wine_version else None

    @classmethod
    def wine(cls, setting, values=None):
        """The machine of Wine's own setting, with those HKLM values."""
        return cls(setting, WINE_VERSIONS[setting], setting, values)

    def text(self):
        return ".".join(str(part) for part in self.version)

    def report_problems(self, lines):
        """What a 31-line report (osinfo's JSON's, the window's, an example's) says of the told
        version that is not this machine's."""
        told = {}
        for line in lines:
            label, _, value = line.partition(" : ")
            told[label.strip()] = value
        got = tuple(told.get(f"Win32{part}", "?")
                    for part in ("MajorVersion", "MinorVersion", "BuildNumber"))
        want = tuple(str(part) for part in self.version)
        return [] if got == want else [f"the report is told {'.'.join(got)}"]

    def answer_problems(self, answers):
        """What osinfo's JSON says that is not this machine's: the told version in its report,
        the kernel's own version, a layer where there is none, the server."""
        problems = self.report_problems(answers.get("report", []))
        if answers["version"] != self.text():
            problems.append(f"osinfo's version is {answers['version']}")
        if answers["compatibilityLayer"] is not None:
            problems.append(f"the kernel's page is not what the process is told: "
                            f"{json.dumps(answers['compatibilityLayer'])}")
        if self.server is not None and answers["server"] != self.server:
            problems.append(f"osinfo's server is {answers['server']}")
        return problems

    def probe_problems(self, raw):
        """What the probe reads that is not this machine's told version."""
        build = int(raw.get("build", "0"))
        got = (int(raw.get("major", "0")), int(raw.get("minor", "0")),
               build & 0xFFFF if raw.get("platform") == "1" else build)
        return [] if got == self.version else [f"the probe reads {raw}"]

    def check(self, problems, what):
        """Raises SetupFailure when an answer taken after present() is not this machine's."""
        if problems:
            raise SetupFailure(f"{self.name}: {what}: {'; '.join(problems)}, "
                               f"not {self.text()}")


def write_values(state, values):
    """Writes {(key, name, view): (type, data) or None (deleted)} with one regedit: one Wine
    process rather than one a value. A name of None is the key itself, made by ("KEY", "") and
    deleted with all it holds by None. REG_MULTI_SZ's data is a list of texts, REG_BINARY's bytes. The 32-bit view of
    a 64-bit prefix's SOFTWARE is its Wow6432Node key, which a .reg file names directly. The file
    stays in the session's folder."""
    sections = {}
    for (key, name, view), value in values.items():
        path = key.replace("HKLM\\", "HKEY_LOCAL_MACHINE\\", 1) \
            .replace("HKCU\\", "HKEY_CURRENT_USER\\", 1)
        if view == "/reg:32" and "\\SOFTWARE\\" in path:
            path = path.replace("\\SOFTWARE\\", "\\SOFTWARE\\Wow6432Node\\", 1)
        if name is None:
            sections.setdefault(path if value is not None else "-" + path, [])
            continue
        if value is None:
            data = "-"
        elif value[0] == "REG_DWORD":
            data = f"dword:{int(value[1], 0):08x}"
        elif value[0] == "REG_BINARY":
            # Bytes, or the hexadecimal text that reg query shows of them.
            raw = value[1] if isinstance(value[1], bytes) else bytes.fromhex(value[1])
            data = "hex:" + ",".join(f"{byte:02x}" for byte in raw)
        elif value[0] == "REG_MULTI_SZ":
            data = "hex(7):" + ",".join(f"{byte:02x}" for byte in
                                        "".join(text + "\0" for text in value[1] + [""])
                                        .encode("utf-16-le"))
        else:
            data = '"' + value[1].replace("\\", "\\\\").replace('"', '\\"') + '"'
        sections.setdefault(path, []).append(f'"{name}"={data}')
    text = "Windows Registry Editor Version 5.00\r\n" + "".join(
        f"\r\n[{path}]\r\n" + "".join(line + "\r\n" for line in lines)
        for path, lines in sections.items())
    file = os.path.join(state, "values.reg")
    with open(file, "w", encoding="utf-16", newline="") as f:
        f.write(text)
    run(SESSION, "run", state, "regedit", "/S", winpath(file), prints=False)


def read_values(state, places):
    """{(key, name, view): (type, data) or None} as the registry holds them now: one reg query
    a key. A missing key holds no value; a name of None is the key itself, ("KEY", "") when it is
    there."""
    keys, got = {(key, view) for key, _, view in places}, {}
    for key, view in keys:
        result = wine(state, "reg", "query", key, view)
        held = {None: ("KEY", "")} if result.returncode == 0 else {}
        for line in result.stdout.decode("latin-1").splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                data = parts[2] if len(parts) == 3 else ""
                # reg shows a REG_MULTI_SZ's texts joined by "\0".
                held[parts[0].lower()] = (parts[1], data.split("\\0") if data else []) \
                    if parts[1] == "REG_MULTI_SZ" else (parts[1], data)
        for place in places:
            if place[0] == key and place[2] == view:
                got[place] = held.get(place[1] and place[1].lower())
    return got


def same_value(got, want):
    if got is None or want is None:
        return got is want
    if want[0] == "REG_DWORD":
        return got[0] == "REG_DWORD" and int(got[1], 0) == int(want[1], 0)
    return got == want


def registry_problems(state, machine):
    got = read_values(state, list(machine.values))
    return [f"{key}\\{name} ({view}) holds {got[(key, name, view)]}, not {want}"
            for (key, name, view), want in machine.values.items()
            if not same_value(got[(key, name, view)], want)]


def present(state, machine, osinfo):
    """Makes the prefix machine and returns osinfo --json there, once the registry holds the
    machine's values and osinfo is told its version, with the kernel's page agreeing. Made once
    more if not, or if a program run to check it does not end; then SetupFailure, with what
    was read."""
    for attempt in (1, 2):
        try:
            write_values(state, machine.values)
            run(SESSION, "restart", state, prints=False)
            problems = registry_problems(state, machine)
            if not problems:
                answers = json.loads(run(SESSION, "run", state, osinfo, "--json").decode())
                problems = machine.answer_problems(answers)
                if not problems:
                    return answers
        except subprocess.TimeoutExpired as expired:
            # The next attempt's restart ends every process of the prefix.
            problems = [f"{' '.join(map(str, expired.cmd))} did not end in {expired.timeout:.0f} s;"
                        f" Wine's processes then:\n{(expired.output or b'').decode('latin-1')}"]
        if attempt == 1:
            print(f"retrying: {machine.name} is not presented: {'; '.join(problems)}",
                  file=sys.stderr)
    raise SetupFailure(f"{machine.name} ({machine.text()}) is not presented, made twice: "
                       f"{'; '.join(problems)}")


def main_of(main):
    """Runs a test's main: a failure of the set-up is said as one, with status 1."""
    try:
        return main()
    except SetupFailure as failure:
        print(f"FAILED: the set-up: {failure}")
        return 1
