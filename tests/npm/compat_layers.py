#!/usr/bin/env python3
"""compat_layers.py [--pairs=MACHINE/LAYER,...] STATE OSINFO-X86 OSINFO-X64 DLL-DIR-X86 DLL-DIR-X64 NODE-X86 NODE-X64
USER-DIR COMPARE-DIR: the machine's own Windows through a compatibility layer. Wine does to one
program what a layer does: HKCU\\Software\\Wine\\AppDefaults\\<program>.exe\\Version changes what
that program is told, while the kernel's shared page keeps the machine's version, taken when the
wineserver starts. For each pair (machine, layer), osinfo of both architectures, the DLL's C
programs beside each DLL and the npm package in Windows's own Node must say what the machine
says of itself without a layer, what the layer's Windows says of itself, and the __COMPAT_LAYER
that the program was started with. Each machine is checked to be presented (presented.py).
--pairs takes some of the pairs, so that parts of the test run side by side."""
import contextlib
import json
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))
from node_package import PROBE, differences, node_run  # noqa: E402
from presented import (CURRENT_VERSION, SESSION, Machine, both_views, main_of,  # noqa: E402
                       present, run, wine, winpath, write_values)
from version_matrix import (DLL_CHECKS, clear_version, dll_programs_failures,  # noqa: E402
                            set_value, set_version)

PAIRS = [("win10", "winxp"), ("win10", "win7"), ("win10", "win8"), ("win7", "winxp"),
         ("win81", "vista")]
# The names Windows gives these layers in __COMPAT_LAYER.
LAYER_NAMES = {"winxp": "WINXPSP3", "win7": "WIN7RTM", "win8": "WIN8RTM", "vista": "VISTASP2"}
# What the registry's CurrentVersion says of each machine, as the real one has it. Wine keeps
# its prefix's, Windows 7's, whatever the version: they are put back at the end.
WIN7_REGISTRY = {"CurrentVersion": ("REG_SZ", "6.1"), "CurrentBuildNumber": ("REG_SZ", "7601"),
                 "CSDVersion": ("REG_SZ", "Service Pack 1")}
REGISTRY = {"win81": {"CurrentVersion": ("REG_SZ", "6.3"), "CurrentBuildNumber": ("REG_SZ", "9600"),
                      "CSDVersion": None}}
APP_DEFAULTS = "HKCU\\Software\\Wine\\AppDefaults\\"
# A real layer leaves the product type as the machine has it; Wine's version settings carry
# their own, and Wine 8.0's win7 is a server and its win2008r2 a workstation. Windows 7 is
# whichever of the two says it is.
WINE_SETTINGS = {"win7": ["win7", "win2008r2"]}


def set_layer(state, programs, layer):
    """Each program is told layer's Windows (None: no layer)."""
    for program in programs:
        key = APP_DEFAULTS + os.path.basename(program)
        if layer is None:
            wine(state, "reg", "delete", key, "/f")
        else:
            set_value(state, "add", key, "/v", "Version", "/d", layer, "/f")


@contextlib.contextmanager
def started_with(layers):
    """Programs started inside get __COMPAT_LAYER=layers, as Windows sets it (None: unset)."""
    before = os.environ.pop("__COMPAT_LAYER", None)
    if layers is not None:
        os.environ["__COMPAT_LAYER"] = layers
    try:
        yield
    finally:
        os.environ.pop("__COMPAT_LAYER", None)
        if before is not None:
            os.environ["__COMPAT_LAYER"] = before


def osinfo_json(state, osinfo, layers=None):
    with started_with(layers):
        return json.loads(run(SESSION, "run", state, osinfo, "--json").decode("utf-8"))


def self_description(state, version, osinfo):
    """What a Windows says of itself, as a layer must tell it: version, release, service pack."""
    got = set_version(state, version, osinfo)[1]
    csd = next(line.partition(" : ")[2] for line in got["report"]
               if line.startswith("Win32CSDVersion "))
    return {"version": got["version"], "release": got["release"], "servicePack": csd}


def wine_settings(state, osinfo, pairs):
    """The Wine setting of each Windows of pairs, and what each layer's Windows says of itself."""
    settings, told = {}, {}
    for name in sorted({version for pair in pairs for version in pair}):
        for setting in WINE_SETTINGS.get(name, [name]):
            told[name] = self_description(state, setting, osinfo)
            settings[name] = setting
            if name not in WINE_SETTINGS or told[name]["release"] == "Windows 7":
                break
        else:
            raise RuntimeError(f"no Wine setting of {WINE_SETTINGS[name]} is Windows 7")
    return settings, told


def check_osinfo(label, got, machine, told, layers):
    failures = []
    for key in ("version", "release", "build", "featureUpdate", "edition"):
        if got.get(key) != machine.get(key):
            failures.append(f"  {label} {key}: {got.get(key)!r}, the machine {machine.get(key)!r}")
    suffix = f", told {told['release']} ({told['version']}) by a compatibility layer"
    if got.get("name") != machine["name"] + suffix:
        failures.append(f"  {label} name: {got.get('name')!r}, not the machine's "
                        f"{machine['name']!r} and {suffix!r}")
    if machine.get("compatibilityLayer") is not None:
        failures.append(f"  {label}: without a layer {machine['compatibilityLayer']!r}")
    want = dict(told, layers=layers)
    if got.get("compatibilityLayer") != want:
        failures.append(f"  {label} compatibilityLayer: {got.get('compatibilityLayer')!r}, "
                        f"not {want!r}")
    return failures


def check_dll(state, label, dll_dir, want, layers):
    """The DLL's C programs, told the layer, against osinfo told the same."""
    with started_with(layers):
        return [f"  {label}" + line[1:] for line in dll_programs_failures(state, dll_dir, want)]


def check_node(state, label, node, user_dir, compare_dir, want, layers, out):
    """The npm package in node.exe, told the layer, against osinfo told the same."""
    args = [winpath(PROBE), winpath(out), winpath(user_dir), winpath(compare_dir)]
    with started_with(layers):
        status, err = node_run(state, node, args, out, skip_check=True)
    if status != 0:
        return [f"  {label}: exit status {status}: {err.strip()[-600:]}"]
    got = json.load(open(out, encoding="utf-8"))
    return [f"  {label}" + line[1:] for how in ("required", "imported")
            for line in differences(how, got[how], want)]


def main(pairs, state, osinfo32, osinfo64, dll32, dll64, node32, node64, user_dir, compare_dir):
    programs = [osinfo32, *DLL_CHECKS, node32]
    archs = (("x86", osinfo32, dll32, node32), ("x64", osinfo64, dll64, node64))
    scratch = tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(state)))
    out = os.path.join(scratch.name, "out")
    passed = failed = 0
    try:
        settings, told = wine_settings(state, osinfo32, pairs)
        for machine, layer in pairs:
            failures = []
            presented = Machine.wine(settings[machine], both_views(
                CURRENT_VERSION, REGISTRY.get(machine, WIN7_REGISTRY)))
            base = {"x86": present(state, presented, osinfo32),
                    "x64": osinfo_json(state, osinfo64)}
            presented.check(presented.answer_problems(base["x64"]), "the x64 osinfo --json")
            set_layer(state, programs, settings[layer])
            names = LAYER_NAMES[layer]
            for arch, osinfo, dll_dir, node in archs:
                got = osinfo_json(state, osinfo, names)
                failures += check_osinfo(f"osinfo {arch}", got, base[arch], told[layer], names)
                failures += check_dll(state, f"DLL {arch}", dll_dir, got, names)
                failures += check_node(state, f"Node {arch}", node, user_dir, compare_dir, got,
                                       names, out)
            set_layer(state, programs, None)
            if failures:
                failed += 1
                print(f"{machine} under {layer}: differs")
                print("\n".join(failures))
            else:
                passed += 1
                print(f"{machine} under {layer}: {got['name']}")
                print(f"  compatibilityLayer {json.dumps(got['compatibilityLayer'])}")
    finally:
        set_layer(state, programs, None)
        write_values(state, both_views(CURRENT_VERSION, WIN7_REGISTRY))
        clear_version(state)
        scratch.cleanup()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed == len(pairs) else 1


def pairs_argument(args):
    """The pairs that a leading --pairs=MACHINE/LAYER,... names (all of PAIRS without it; an
    unknown one is refused), and the arguments after it."""
    if not args or not args[0].startswith("--pairs="):
        return PAIRS, args
    pairs = [tuple(pair.split("/")) for pair in args[0].partition("=")[2].split(",")]
    unknown = ["/".join(pair) for pair in pairs if pair not in PAIRS]
    if unknown:
        sys.exit(f"--pairs: {','.join(unknown)} is not one of "
                 f"{','.join('/'.join(pair) for pair in PAIRS)}")
    return pairs, args[1:]


if __name__ == "__main__":
    chosen, arguments = pairs_argument(sys.argv[1:])
    if len(arguments) != 9:
        sys.exit(__doc__)
    sys.exit(main_of(lambda: main(chosen, *arguments)))
