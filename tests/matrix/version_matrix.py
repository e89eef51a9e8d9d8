#!/usr/bin/env python3
"""version_matrix.py [--versions=V,...] STATE ZAUTO PROBE DEMO OSINFO [OSINFO-NO-MANIFEST
[DLL-DIR OSINFO-64 DLL-DIR-64]]: under each Windows that Wine can pretend to
be (or those of --versions, so that parts of the matrix run side by side),
made and checked as presented.py says, compares the demo's window, line
by line, with the report the rules give for what the probe reads in the same
prefix. The prefix is 64-bit, so a 32-bit demo (and probe) must also be found
running under WOW64. osinfo's JSON must be what the rules of expected_osinfo
give for the same reading; and osinfo built without a manifest must still be
told the true version of 8.1 and 10. Given the folders of zorvik-osinfo.dll,
the C programs beside each DLL (tests/dll/dllcheck.c, built three ways, and
once against the 1.2.0 header) must be told by it what osinfo of the same
architecture prints, key by key, and typed answers that agree with that JSON."""
import functools
import json
import os
import shutil
import sys

import pe_header
from expected_osinfo import Unknown
from expected_osinfo import expected as expected_json
from expected_report import parse, report
from presented import (CURRENT_VERSION, SESSION, WINE, Machine, both_views, main_of,
                       present, run, started, wine, winpath)

VERSIONS = ["win95", "win98", "winme", "nt40", "win2k", "winxp", "winxp64", "win2003", "vista",
            "win2008", "win7", "win2008r2", "win8", "win81", "win10"]
HERE = os.path.dirname(os.path.abspath(__file__))
SHOW = os.path.join(HERE, "..", "gui", "show-demo.sh")


def set_value(state, *args):
    """A registry write with Wine's reg."""
    run(SESSION, "run", state, "reg", *args)


WOW64_ROW = 7


# What Wine leaves out of Windows NT\CurrentVersion, as the release it stands
# for has it (Wine's win10 is 10.0.18362, version 1903), in both views of the
# registry, as Windows keeps them; the other versions have none of it.
REGISTRY = {"win10": {"UBR": ("REG_DWORD", "1256"), "ReleaseId": ("REG_SZ", "1903")}}
TRUE_VERSIONS = {"win81": "6.3.9600", "win10": "10.0.18362"}
ARCHITECTURES = {pe_header.I386: "x86", pe_header.AMD64: "x64"}
# The Wine that runs a program of each architecture.
WINES = {pe_header.I386: "/usr/lib/wine/wine", pe_header.AMD64: "/usr/lib/wine/wine64"}


@functools.lru_cache
def wine_facts(program):
    """The JSON's "wine" object for a program, from outside: what `wine --version` of the Wine
    that runs it says ("wine-8.0 (Debian 8.0~repack-4)", its build id, whose version is 8.0),
    and what uname says of the host."""
    build_id = run(WINES[pe_header.read(program)[0]], "--version").decode().strip()
    return {"version": build_id.split()[0].removeprefix("wine-"), "buildId": build_id,
            "hostSystem": run("uname", "-s").decode().strip(),
            "hostRelease": run("uname", "-r").decode().strip()}


# Each machine's osinfo --json, asked once: the checks of osinfo and of the DLL's programs share
# it, and present() gives the first.
ANSWERS = {}


def osinfo_json(state, machine, osinfo):
    """What osinfo --json prints on this machine, checked to be the machine's."""
    if (machine.name, osinfo) not in ANSWERS:
        answers = json.loads(run(SESSION, "run", state, osinfo, "--json").decode("utf-8"))
        machine.check(machine.answer_problems(answers), f"{os.path.basename(osinfo)} --json")
        ANSWERS[(machine.name, osinfo)] = answers
    return ANSWERS[(machine.name, osinfo)]


def check_osinfo(machine, raw, state, osinfo, no_manifest):
    """The failures of osinfo on this machine, as lines to print."""
    failures = []
    try:
        want = expected_json(raw, ARCHITECTURES[pe_header.read(osinfo)[0]], wine_facts(osinfo))
    except Unknown as unknown:
        return [f"  the rules cannot tell: {unknown}"]
    got = osinfo_json(state, machine, osinfo)
    version = machine.name
    for key in sorted(set(want) | set(got)):
        if want.get(key, "<none>") != got.get(key, "<none>"):
            failures.append(f"  osinfo {key}: {got.get(key, '<none>')!r}, "
                            f"rules {want.get(key, '<none>')!r}")
    if version in TRUE_VERSIONS:
        told = json.loads(run(SESSION, "run", state, no_manifest, "--json").decode("utf-8"))
        if told["version"] != TRUE_VERSIONS[version]:
            failures.append(f"  without a manifest: {told['version']}, "
                            f"not {TRUE_VERSIONS[version]}")
    return failures


DLL_CHECKS = ["dllcheck_import.exe", "dllcheck_late.exe", "dllcheck_msvc.exe",
              "dllcheck_1_2_0.exe"]
# The answers that a program built against an older header does not ask for: what it lacks.
NOT_IN_HEADER = {"dllcheck_1_2_0.exe": {"support.reason", "support.extendedSecurityUpdates",
                                        "restart", "secureBoot", "secureBoot.status"}}
# What osinfo's JSON adds to the DLL's: the installed update, by osinfo's own copy of the updates
# table, which the DLL does not carry.
OSINFO_ONLY = {"update"}


def osinfo_windows_info(state, osinfo):
    """The zorvik_windows_info line of what osinfo --prometheus prints on this machine."""
    text = run(SESSION, "run", state, osinfo, "--prometheus").decode("utf-8")
    return next(line for line in text.split("\n") if line.startswith("zorvik_windows_info{"))


def typed_answers(osinfo, windows_info=None):
    """What dllcheck's answer lines must say, for osinfo's JSON and, given it, the
    zorvik_windows_info line of its Prometheus text."""
    def truth(key):
        return "-1" if key not in osinfo else "1" if osinfo[key] else "0"
    return {"name": osinfo["name"], "version": osinfo["version"], "ubr": str(osinfo["ubr"]),
            "release": osinfo["release"], "featureUpdate": osinfo["featureUpdate"],
            "edition": osinfo["edition"], "processArchitecture": osinfo["processArchitecture"],
            "nativeArchitecture": osinfo["nativeArchitecture"], "wow64": truth("wow64"),
            "server": truth("server"), "errors": "0", "threads": "8 same",
            **{f"wine.{key}": (osinfo["wine"] or {}).get(key, "")
               for key in ("version", "buildId", "hostSystem", "hostRelease")},
            **layer_answers(osinfo),
            **support_answers(osinfo),
            **restart_answers(osinfo),
            **secure_boot_answers(osinfo),
            **({"prometheus.windowsInfo": windows_info} if windows_info else {})}


def layer_answers(osinfo):
    """What dllcheck's compatibility-layer lines must say, for osinfo's JSON: the told version
    and release under a layer, else the machine's and every text empty."""
    layer = osinfo["compatibilityLayer"]
    told = layer or {"version": osinfo["version"], "release": osinfo["release"]}
    return {"compatibilityLayer": f"{1 if layer else 0} {told['version']}",
            "compatibilityLayer.release": told["release"],
            **{f"layer.{key}": (layer or {}).get(key, "")
               for key in ("version", "release", "servicePack", "layers")}}


def support_answers(osinfo):
    """What dllcheck's support lines must say, for osinfo's JSON: the state as its number and
    the dates as YYYYMMDD numbers, then the texts."""
    support = osinfo["support"]
    number = lambda date: date.replace("-", "") or "0"
    state = {"unknown": 0, "supported": 1, "ended": 2}[support["state"]]
    return {"support": f"{state} {number(support['securityUpdatesEnd'])} "
                       f"{number(support['extendedSecurityUpdatesEnd'])}",
            **{f"support.{key}": support[key]
               for key in ("state", "channel", "securityUpdatesEnd",
                           "extendedSecurityUpdatesEnd", "tableDate", "reason",
                           "extendedSecurityUpdates")}}


def restart_answers(osinfo):
    """What dllcheck's restart line must say, for osinfo's JSON: the bits pending and the bits
    this Windows keeps, or -1 and 0 where the question failed."""
    restart = osinfo.get("restart")
    if restart is None:
        return {"restart": "-1 0"}
    signs = [restart[key] for key in ("windowsUpdate", "servicing", "fileRenames")]
    bits = lambda keep: sum(1 << i for i, sign in enumerate(signs) if keep(sign))
    return {"restart": f"{bits(lambda sign: sign)} {bits(lambda sign: sign is not None)}"}


def secure_boot_answers(osinfo):
    """What dllcheck's Secure Boot lines must say, for osinfo's JSON: for each value whether it is
    kept and the value (0 where not), or -1 and 0 each where the question failed; the status."""
    secure_boot = osinfo.get("secureBoot")
    if secure_boot is None:
        return {"secureBoot": " ".join(["-1 0"] * 5), "secureBoot.status": None}
    values = [secure_boot[key] for key in ("firmwareType", "uefiSecureBootEnabled", "error",
                                           "capable", "availableUpdates")]
    return {"secureBoot": " ".join("0 0" if value is None else f"1 {value}" for value in values),
            "secureBoot.status": secure_boot["status"] or ""}


def check_dll(state, machine, osinfo, dll_dir):
    """The failures of the DLL's C programs against osinfo's JSON, as lines to print."""
    want = osinfo_json(state, machine, osinfo)
    failures = []
    if want.get("wine") != wine_facts(osinfo):
        failures.append(f"  {osinfo}: wine {want.get('wine')!r}, not {wine_facts(osinfo)!r}")
    return failures + dll_programs_failures(state, dll_dir, want,
                                            osinfo_windows_info(state, osinfo))


def dll_programs_failures(state, dll_dir, want, windows_info=None):
    """How the dllcheck programs beside the DLL in dll_dir differ from osinfo's JSON want
    (and, given it, from its zorvik_windows_info line), as lines to print."""
    failures = []
    for name in DLL_CHECKS:
        label = os.path.basename(dll_dir.rstrip("/")) + "/" + name
        try:
            output = run(SESSION, "run", state, os.path.join(dll_dir, name)).decode("utf-8")
        except RuntimeError as failure:
            failures.append(f"  {label}: {failure}")
            continue
        text, _, lines = output.partition("\n--\n")
        got = json.loads(text)
        for key in sorted((set(want) | set(got)) - OSINFO_ONLY):
            if want.get(key, "<none>") != got.get(key, "<none>"):
                failures.append(f"  {label} {key}: {got.get(key, '<none>')!r}, "
                                f"osinfo {want.get(key, '<none>')!r}")
        answers = dict(line.partition(" ")[::2] for line in lines.splitlines())
        for key, value in typed_answers(want, windows_info).items():
            if key in NOT_IN_HEADER.get(name, ()):
                value = None  # never asked, so never printed
            if answers.get(key) != value:
                failures.append(f"  {label} typed {key}: {answers.get(key)!r}, not {value!r}")
    return failures


def wine_machine(version):
    """The machine of the matrix under Wine's setting version, with its registry's values."""
    extra = REGISTRY.get(version, {})
    return Machine.wine(version, both_views(CURRENT_VERSION, {
        name: extra.get(name) for name in sorted({n for r in REGISTRY.values() for n in r})}))


def set_version(state, version, osinfo):
    """Makes the session's prefix that Windows, from the wineserver's next start on, as a
    machine takes its version at boot; checked (presented.present). Returns the machine and
    osinfo's JSON there."""
    machine = wine_machine(version)
    answers = present(state, machine, osinfo)
    ANSWERS[(machine.name, osinfo)] = answers
    return machine, answers


def clear_version(state):
    """The prefix as it was made: no version of Wine's own, none of the matrix's values."""
    try:
        run(SESSION, "run", state, "reg", "delete", WINE, "/v", "Version", "/f")
    except RuntimeError:
        pass  # not there
    for key, name, view in wine_machine("win10").values:
        if key == CURRENT_VERSION:
            wine(state, "reg", "delete", key, "/v", name, "/f", view)
    started([SESSION, "restart", state])


def each_version(state, osinfo, versions=VERSIONS):
    """Makes the session's prefix each Windows of versions in turn, with what its registry has
    of it, and yields its machine; at the end, or on a failure, the prefix is as it was."""
    try:
        for version in versions:
            yield set_version(state, version, osinfo)[0]
    finally:
        clear_version(state)


def print_differences(shown, expected, shown_name, expected_name):
    for i in range(max(len(shown), len(expected))):
        a = shown[i] if i < len(shown) else "<none>"
        b = expected[i] if i < len(expected) else "<none>"
        if a != b:
            print(f"  line {i + 1}: {shown_name} {a!r}, {expected_name} {b!r}")


# The versions whose machines the fleet test also counts with the 64-bit osinfo.
FLEET_TWINS = ("win7", "win8", "win81", "win10")


def keep_machine(state, machine, program, name, fleet):
    """A machine of the fleet test: osinfo's --textfile file and its JSON, in fleet/name."""
    folder = os.path.join(fleet, name)
    os.makedirs(folder)
    run(SESSION, "run", state, program, "--textfile", winpath(folder), prints=False)
    with open(os.path.join(folder, "osinfo.json"), "w") as f:
        json.dump(osinfo_json(state, machine, program), f)


def fleet_names(version):
    """The fleet test's machines that this version's part of the matrix leaves."""
    return [version + "-x86"] + ([version + "-x64"] if version in FLEET_TWINS else [])


def main(versions, state, zauto, probe, demo, osinfo, no_manifest=None, dll_dir=None,
         osinfo64=None, dll_dir64=None):
    passed = failed = 0
    # Where the fleet test finds each version's machines, made here since each version is here;
    # each part of the matrix replaces its own.
    fleet = os.environ.get("ZORVIK_FLEET_DIR")
    if fleet:
        fleet = os.path.abspath(fleet)
        for version in versions:
            for name in fleet_names(version):
                shutil.rmtree(os.path.join(fleet, name), ignore_errors=True)
        os.makedirs(fleet, exist_ok=True)
    wow64 = "True" if pe_header.read(demo)[0] == pe_header.I386 else "False"
    for machine in each_version(state, osinfo, versions):
        version = machine.name
        raw = parse(run(SESSION, "run", state, probe).decode("latin-1"))
        machine.check(machine.probe_problems(raw), "the probe")
        expected, _ = report(raw)
        shown = run(SHOW, state, zauto, demo, "-").decode("utf-8").split("\n")[:-1]
        machine.check(machine.report_problems(shown), "the window")
        osinfo_failures = check_osinfo(machine, raw, state, osinfo, no_manifest)
        for name in fleet_names(version) if fleet else []:
            program = osinfo if name.endswith("-x86") else osinfo64
            if program:
                keep_machine(state, machine, program, name, fleet)
        dll_failures = []
        for folder, its_osinfo in ((dll_dir, osinfo), (dll_dir64, osinfo64)):
            if folder:
                dll_failures += check_dll(state, machine, its_osinfo, folder)
        if osinfo_failures or dll_failures:
            failed += 1
            print(f"{version}: osinfo differs from the rules" if osinfo_failures else
                  f"{version}: the DLL's C programs differ from osinfo")
            print("\n".join(osinfo_failures + dll_failures))
        elif shown == expected and len(shown) == 31 and shown[WOW64_ROW].endswith(" " + wow64):
            passed += 1
            print(f"{version}: same 31 lines;" + "; ".join(
                shown[i].replace("  ", "") for i in (WOW64_ROW, 8, 10, 13, 14)))
            name = expected_json(raw, ARCHITECTURES[pe_header.read(osinfo)[0]],
                                 wine_facts(osinfo))["name"]
            print(f"  osinfo as the rules: {name}")
            if dll_dir:
                print(f"  the DLL's C programs as osinfo: {len(DLL_CHECKS)} x86"
                      + (f", {len(DLL_CHECKS)} x64" if dll_dir64 else ""))
        elif shown == expected and len(shown) == 31:
            failed += 1
            print(f"{version}: {shown[WOW64_ROW]!r} in the window and from the probe, not {wow64}")
        else:
            failed += 1
            print(f"{version}: differs")
            print_differences(shown, expected, "window", "rules")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed == len(versions) else 1


def versions_argument(args, known=VERSIONS):
    """The versions that a leading --versions=V,... names (all of known without it; an unknown
    one is refused), and the arguments after it."""
    if not args or not args[0].startswith("--versions="):
        return list(known), args
    versions = args[0].partition("=")[2].split(",")
    unknown = [version for version in versions if version not in known]
    if unknown:
        sys.exit(f"--versions: {','.join(unknown)!r} is not one of {','.join(known)}")
    return versions, args[1:]


if __name__ == "__main__":
    chosen, arguments = versions_argument(sys.argv[1:])
    if not 5 <= len(arguments) <= 9:
        sys.exit(__doc__)
    sys.exit(main_of(lambda: main(chosen, *arguments)))
