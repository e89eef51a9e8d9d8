#!/usr/bin/env python3
"""readme_examples.py STATE PAGE DEV-ZIP DEV64-ZIP OSINFO OSINFO-64 OUT: the whole programs
for C, Go and Rust of the DLL's page (docs/dll.md), as a reader takes them. Each block marked
"readme-example: FILE" is written to FILE, and the block marked "readme-build: FILE" under it is run by bash, as it
stands, with DEV and DEV64 the unpacked developer ZIPs. Each program, with the DLL of its
architecture from those ZIPs beside it, must then print osinfo's one line and JSON (but for the
"report", which follows the manifest these programs lack) under each Windows it is run on, each
checked to be presented (presented.py). Last, the test checks itself: the C program made to print something else, and the Go one made to ask
for a function the DLL does not export, must both be caught."""
import json
import os
import re
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))
import pe_header  # noqa: E402
from presented import SESSION, main_of, run, wine  # noqa: E402
from version_matrix import clear_version, set_version  # noqa: E402

# Where each language's programs run: Go's and Rust's run-times need Windows 7 or later.
RUNS = {"zorvik_c.c": ["win98", "winxp", "win10"], "zorvik.go": ["win7", "win10"],
        "zorvik.rs": ["win7", "win10"]}
# The programs each build must make.
BUILT = {"zorvik_c.c": ["zorvik_c.exe", "zorvik_c64.exe"],
         "zorvik.go": ["zorvik_go.exe", "zorvik_go64.exe"], "zorvik.rs": ["zorvik_rs.exe"]}
ARCHITECTURES = {pe_header.I386: "x86", pe_header.AMD64: "x64"}


def blocks(readme):
    """The page's marked blocks: {(kind, file): text}."""
    found = {}
    pattern = re.compile(r"<!-- readme-(example|build): (\S+) -->\n\n?```\w*\n(.*?)```", re.S)
    for kind, name, text in pattern.findall(open(readme, encoding="utf-8").read()):
        found[(kind, name)] = text
    return found


def build(name, source, build_lines, folder, env):
    """Writes the example and runs its build lines in folder; the programs it made."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w") as f:
        f.write(source)
    result = subprocess.run(["bash", "-euo", "pipefail", "-c", build_lines], cwd=folder, env=env,
                            capture_output=True, timeout=600)
    if result.returncode != 0:
        raise RuntimeError(f"{name}: the page's build failed:\n{build_lines}"
                           f"{result.stdout.decode()}{result.stderr.decode()}")
    return [os.path.join(folder, exe) for exe in BUILT[name]]


def place(program, dlls):
    """The program beside the DLL of its architecture, in a folder of its own."""
    arch = ARCHITECTURES[pe_header.read(program)[0]]
    folder = os.path.join(os.path.dirname(program), arch + "-" + os.path.basename(program)[:-4])
    os.makedirs(folder, exist_ok=True)
    shutil.copy(program, folder)
    shutil.copy(dlls[arch], folder)
    return os.path.join(folder, os.path.basename(program)), arch


def differences(state, program, want):
    """How the program's output differs from osinfo's one line and JSON."""
    result = wine(state, program)
    if result.returncode != 0:
        return [f"exit status {result.returncode}: {result.stderr.decode('latin-1')[-300:]}"]
    name, _, text = result.stdout.decode("utf-8").replace("\r\n", "\n").partition("\n")
    failures = [] if name == want["name"] else [f"one line {name!r}, osinfo {want['name']!r}"]
    try:
        got = json.loads(text)
    except ValueError as error:
        return failures + [f"no JSON after the one line: {error}: {text[:200]!r}"]
    # osinfo's "update" is by its own copy of the updates table, which the DLL does not carry.
    for key in sorted((set(got) | set(want)) - {"report", "update"}):
        if got.get(key, "<none>") != want.get(key, "<none>"):
            failures.append(f"{key}: {got.get(key, '<none>')!r}, osinfo {want.get(key, '<none>')!r}")
    return failures


def main(state, readme, dev_zip, dev64_zip, osinfo32, osinfo64, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    devs = {}
    for arch, archive in (("x86", dev_zip), ("x64", dev64_zip)):
        devs[arch] = os.path.join(out, "dev-" + arch)
        zipfile.ZipFile(archive).extractall(devs[arch])
    dlls = {arch: os.path.join(dev, "bin", "zorvik-osinfo.dll") for arch, dev in devs.items()}
    # Debian's rustc first: rustup's, where there is one, lacks the Windows target.
    env = dict(os.environ, DEV=devs["x86"], DEV64=devs["x64"], PATH="/usr/bin:" + os.environ["PATH"],
               GOCACHE=os.path.join(out, "go-cache"), GOPATH=os.path.join(out, "go-path"))
    found = blocks(readme)
    programs = {}
    for name in RUNS:
        if ("example", name) not in found or ("build", name) not in found:
            print(f"FAILED: the page has no example or no build lines for {name}")
            return 1
        built = build(name, found[("example", name)], found[("build", name)],
                      os.path.join(out, name.replace(".", "-")), env)
        programs[name] = [place(program, dlls) for program in built]
        print(f"{name}: built {', '.join(os.path.basename(p) for p in built)}")
    # The test's own check: two changed examples it must catch.
    changes = [("prints something else", "zorvik_c.c", 'printf("%s\\n%s", name, json);',
                'printf("%s\\n%s", name, json + 1);'),
               ("asks for a function the DLL does not export", "zorvik.go",
                'ask("ZorvikOSInfoJson")', 'ask("ZorvikOSInfoJsn")')]
    mutants = {}
    for what, name, old, new in changes:
        source = found[("example", name)]
        if old not in source:
            print(f"FAILED: {name} no longer has the line the self-check changes: {old}")
            return 1
        program = build(name, source.replace(old, new), found[("build", name)],
                        os.path.join(out, "changed-" + name.replace(".", "-")), env)[0]
        mutants[what] = place(program, dlls)[0]
    passed = failed = 0
    versions = sorted({v for vs in RUNS.values() for v in vs})
    try:
        for version in versions:
            machine, answers = set_version(state, version, osinfo32)
            want = {"x86": answers,
                    "x64": json.loads(run(SESSION, "run", state, osinfo64, "--json").decode())}
            machine.check(machine.answer_problems(want["x64"]), "the x64 osinfo --json")
            for name, versions_of in RUNS.items():
                if version not in versions_of:
                    continue
                for program, arch in programs[name]:
                    failures = differences(state, program, want[arch])
                    label = f"{version} {os.path.basename(program)} ({arch})"
                    if failures:
                        failed += 1
                        print(f"FAILED: {label}:\n  " + "\n  ".join(failures))
                    else:
                        passed += 1
                        print(f"{label}: osinfo's line and JSON")
            if version == "win10":
                for what, program in mutants.items():
                    if differences(state, program, want["x86"]):
                        passed += 1
                        print(f"win10: the example that {what} is caught")
                    else:
                        failed += 1
                        print(f"FAILED: win10: the example that {what} is not caught")
                for name in RUNS:
                    for program, _ in programs[name]:
                        lines = wine(state, program).stdout
                        print(f"  {os.path.basename(program)}: "
                              f"{lines.decode('utf-8').splitlines()[0]}")
    finally:
        clear_version(state)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    sys.exit(main_of(lambda: main(*sys.argv[1:])))
