#!/usr/bin/env python3
"""support_fleet.py machines [--names=NAME,...] [--dll=DIR] STATE FLEET OSINFO-X86 | count FLEET
RULES: a
fleet of emulated machines, each with its own node_exporter, counted by one Prometheus with the
rules. The machines: every Windows that Wine can pretend to be, with the 32-bit osinfo, and the
64-bit osinfo on win7, win8, win81 and win10, whose files and JSON the version matrix leaves in
FLEET as it makes each version; and real builds presented to Wine through the registry (Windows
Server 2016, 2019, 2022 and 2025, Server 2012 R2, Windows 10 22H2 and Windows 11 24H2), each
checked to be presented (presented.py), whose files and JSON "machines" leaves in FLEET the
same way, in the session STATE (those of --names, so that parts run side by side), with the
DLL's C programs of DIR asked on two of them (DLL_ASKED); the prefix's registry is put back as it
was. "count" takes every machine's files from FLEET: each
machine's textfile must describe the machine that its JSON describes, both must be what osinfo
1.2.0 answered there (unchanged.py), and its "support" must be what the tests' own statement of
Microsoft's dates says; Prometheus's HTTP API must give each machine's release, feature update
and end of security updates as its JSON does, tell the machines that install Extended Security
Updates by the updates table, count the machines out of support, fire ZorvikWindowsUnsupported
for exactly the ended machines, count each machine's missing security updates by the updates
table (a hotpatch holding its month), give the restart pending for exactly the machines
presented waiting for one (RESTARTS) and hold ZorvikWindowsRestartPending pending for them, and
see no textfile scrape error. As in a fleet, the machines that windows_exporter runs on (Windows
10 and Server 2016 on) are read through a textfile collector, a node_exporter each; the others
are pushed to a Pushgateway, each machine's text into its group as osinfo --push puts it, which
the shipped prometheus.yml scrapes as its pushgateway job. Every target is labelled with a site
(SITES, the gateway's its own), which every firing alert must carry and by which Alertmanager
routes the machines of Lyon. Every server listens on 127.0.0.1, on a free port, and is stopped
whatever the outcome."""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
LIFECYCLE = os.path.join(HERE, "..", "..", "tools", "lifecycle.py")
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import fleet_views  # noqa: E402  the dashboard's queries and the console pages
import lifecycle  # noqa: E402  the lifecycle table
import unchanged  # noqa: E402  what osinfo 1.2.0 answered
import updates  # noqa: E402  the monthly updates table
import version_matrix  # noqa: E402  the versions whose machines the matrix leaves
from expected_osinfo import expected_support  # noqa: E402
from fleet import (NAME, Webhook, free_port, json_labels, query, samples,  # noqa: E402
                   shipped_config, shipped_copy, start, stop, verdict, wait_ready)
from presented import (CURRENT_VERSION, PRODUCT_OPTIONS, SESSION, WINDOWS, Machine,  # noqa: E402
                       both_views, main_of, present, read_values, run, winpath, write_values)

# Builds that Wine plays from the registry, with what the JSON must say of them: (version,
# build, product type) -> (release, feature update, support state, channel, end, paid end).
PRESENTED = {
    "server2016": (("10.0", "14393", "ServerNT"),
                   ("Windows Server 2016", "1607", "supported", "server-ltsc", "2027-01-12",
                    "2030-01-12")),
    "server2019": (("10.0", "17763", "ServerNT"),
                   ("Windows Server 2019", "1809", "supported", "server-ltsc", "2029-01-09", "")),
    "server2022": (("10.0", "20348", "ServerNT"),
                   ("Windows Server 2022", "21H2", "supported", "server-ltsc", "2031-10-14", "")),
    "server2025": (("10.0", "26100", "ServerNT"),
                   ("Windows Server 2025", "24H2", "supported", "server-ltsc", "2034-11-14", "")),
    "server2012r2": (("6.3", "9600", "ServerNT"),
                     ("Windows Server 2012 R2", "", "ended", "fixed", "2023-10-10", "2026-10-13")),
    # Wine's "Ultimate N" tells no channel: 22H2 has one date for all, 24H2 none.
    "win10-22h2": (("10.0", "19045", "WinNT"),
                   ("Windows 10", "22H2", "ended", "", "2025-10-14", "2028-10-10")),
    "win11-24h2": (("10.0", "26100", "WinNT"),
                   ("Windows 11", "24H2", "unknown", "", "", "")),
    # Before its first service pack: ended, on no date that the table gives.
    "winxp-sp0": (("5.1", "2600", "WinNT"), ("Windows XP", "", "ended", "fixed", "", "")),
    # A build that osinfo's table lacks: unknown by the machine, dated by the server's row.
    "win11-28100": (("10.0", "28100", "WinNT"), ("Windows 11", "", "unknown", "", "", "")),
    # Windows 10 22H2 on its newest update, on one of six months before, and on one newer than
    # the updates table (UBRS).
    "win10-newest": (("10.0", "19045", "WinNT"),
                     ("Windows 10", "22H2", "ended", "", "2025-10-14", "2028-10-10")),
    "win10-behind": (("10.0", "19045", "WinNT"),
                     ("Windows 10", "22H2", "ended", "", "2025-10-14", "2028-10-10")),
    "win10-newer": (("10.0", "19045", "WinNT"),
                    ("Windows 10", "22H2", "ended", "", "2025-10-14", "2028-10-10")),
    # On its release's last update before ESU: unsupported, where the three above install ESU.
    "win10-last": (("10.0", "19045", "WinNT"),
                   ("Windows 10", "22H2", "ended", "", "2025-10-14", "2028-10-10")),
    # Server 2022 Datacenter: Azure Edition on a hotpatch, below its month's security update.
    "server2022-hotpatch": (("10.0", "20348", "ServerNT"),
                            ("Windows Server 2022", "21H2", "supported", "server-ltsc",
                             "2031-10-14", "")),
    # Windows 11 24H2 with Secure Boot's values (SECURE_BOOT).
    **{name: (("10.0", "26100", "WinNT"), ("Windows 11", "24H2", "unknown", "", "", ""))
       for name in ("win11-sb-waiting", "win11-sb-updated", "win11-sb-stuck", "win11-sb-off",
                    "win11-bios")},
}
# The updates table of the server, from its one source.
UPDATES = updates.read(updates.SOURCE)
# Each ESU build's first update that installs them, as the library has it.
FIRST_ESU = updates.first_esu_ubrs(UPDATES, updates.esu_ends(lifecycle.read(lifecycle.SOURCE)[0]))
SECURITY_19045 = sorted(ubr for (build, ubr, line), row in UPDATES.rows.items()
                        if build == 19045 and not line and row["kind"] == "security")
LAST_BEFORE_ESU = 6456  # 19045.6456 of 2025-10-14, the last day of Windows 10's own updates
HOTPATCH = max(ubr for (build, ubr, line), row in UPDATES.rows.items()
               if build == 20348 and row["kind"] == "hotpatch")
# The UBRs presented through the registry's UBR value, in both views: build 28100 is one that
# the updates table lacks. Their machines are made last, so that the others keep the prefix's
# UBR, as osinfo 1.2.0 was asked there.
UBRS = {"win10-newest": SECURITY_19045[-1], "win10-behind": SECURITY_19045[-7],
        "win10-newer": max(ubr for (build, ubr, line) in UPDATES.rows if build == 19045) + 100,
        "win10-last": LAST_BEFORE_ESU, "server2022-hotpatch": HOTPATCH, "win11-28100": 5}
# Each target's site, as targets/windows.yml labels it: Lyon's go to their own receiver. The
# machines that push have the gateway's site.
SITES = {"win10-behind": "Lyon", "server2016": "Lyon"}
DEFAULT_SITE = "north"
# The releases that windows_exporter runs on; the others push.
EXPORTED = ("Windows 10", "Windows 11", "Windows Server 2016", "Windows Server 2019",
            "Windows Server 2022", "Windows Server 2025")
# What waits for a restart on two machines, written once the machine is made: Wine's start
# carries out PendingFileRenameOperations, as Windows's does. Windows Update's and servicing's
# keys are in the 64-bit view only, where Windows writes them, and the 32-bit osinfo must ask
# there. The renames delete a file.
WINDOWS_UPDATE_KEY = \
    r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired"
SERVICING_KEY = \
    r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending"
SESSION_MANAGER = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager"
RESTARTS = {
    "win10-behind": {(WINDOWS_UPDATE_KEY, None, "/reg:64"): ("KEY", "")},
    "server2022": {(SERVICING_KEY, None, "/reg:64"): ("KEY", ""),
                   (SESSION_MANAGER, "PendingFileRenameOperations", "/reg:64"):
                       ("REG_MULTI_SZ", [r"\??\C:\windows\temp\zorvik-old.dll", ""])},
}
# The reasons that each of them waits for, by the Prometheus text's names.
RESTART_REASONS = {"win10-behind": {"windows-update"}, "server2022": {"servicing", "file-renames"}}
# Secure Boot's values on five machines, as Windows writes them, written once the machine is made;
# Wine 8 has no GetFirmwareType, so PEFirmwareType tells the firmware. The 2023 certificates:
# waiting, NotStarted with all their steps asked (0x5944); updated; stuck, InProgress with an
# error and the boot manager's step left (0x4100); off, Secure Boot off; bios, BIOS firmware, no
# Secure Boot key at all. Every 2011 certificate has expired: waiting and stuck are alerted.
CONTROL = r"HKLM\SYSTEM\CurrentControlSet\Control"
SECURE_BOOT_KEY = CONTROL + r"\SecureBoot"


def secure_boot_values(firmware, enabled=None, status=None, capable=None, available=None,
                       error=None):
    given = {(CONTROL, "PEFirmwareType"): firmware,
             (SECURE_BOOT_KEY + r"\State", "UEFISecureBootEnabled"): enabled,
             (SECURE_BOOT_KEY + r"\Servicing", "UEFICA2023Status"): status,
             (SECURE_BOOT_KEY + r"\Servicing", "WindowsUEFICA2023Capable"): capable,
             (SECURE_BOOT_KEY + r"\Servicing", "UEFICA2023Error"): error,
             (SECURE_BOOT_KEY, "AvailableUpdates"): available}
    # The status is the one text; the others are REG_DWORDs.
    return {(key, name, "/reg:64"): ("REG_SZ" if name == "UEFICA2023Status" else "REG_DWORD", value)
            for (key, name), value in given.items() if value is not None}


SECURE_BOOT = {
    "win11-sb-waiting": secure_boot_values("0x2", "0x1", "NotStarted", "0x0", "0x5944"),
    "win11-sb-updated": secure_boot_values("0x2", "0x1", "Updated", "0x2", "0x4000"),
    "win11-sb-stuck": secure_boot_values("0x2", "0x1", "InProgress", "0x1", "0x4100",
                                         "0x80070002"),
    "win11-sb-off": secure_boot_values("0x2", "0x0", "NotStarted", "0x0", "0x0"),
    "win11-bios": secure_boot_values("0x1"),
}
# What their JSON says: firmware, state, status (the raw values are the unit tests').
SECURE_BOOT_JSON = {"win11-sb-waiting": ("uefi", "on", "NotStarted"),
                    "win11-sb-updated": ("uefi", "on", "Updated"),
                    "win11-sb-stuck": ("uefi", "on", "InProgress"),
                    "win11-sb-off": ("uefi", "off", "NotStarted"),
                    "win11-bios": ("bios", None, None)}
SECURE_BOOT_OLD = {"win11-sb-waiting", "win11-sb-stuck"}
# And osinfo's line for each of them.
SECURE_BOOT_LINES = {
    "win11-sb-waiting": "Secure Boot: on, 2023 certificates not yet applied (NotStarted).",
    "win11-sb-updated": "Secure Boot: on, 2023 certificates applied (Updated).",
    "win11-sb-stuck":
        "Secure Boot: on, 2023 certificates being applied (InProgress), error 0x80070002.",
    "win11-sb-off": "Secure Boot: off, 2023 certificates not yet applied (NotStarted).",
    "win11-bios": "Secure Boot: none, BIOS firmware.",
}
# Days after its release that a security update not installed fires ZorvikWindowsUpdateBehind.
BEHIND_DAYS = 30
# The row that the server's table adds, for a feature update that came after osinfo's table, in
# the form of library/lifecycle/lifecycle.tsv: one date for every edition of build 28100.
SERVER_ROW = "Windows 11\tall\tbuild 28100\t2026-01-13\t-\n"
SERVER_DATED = {"win11-28100": "2026-01-13"}


def build_machine(name, version, build, product_type, ubr=None):
    """The prefix as a machine of that build: no version of Wine's own, HKLM's values in both
    views, no service pack, and the update build revision given."""
    return Machine(name, [int(part) for part in version.split(".")] + [int(build)],
                   values={**both_views(CURRENT_VERSION, {
                       "CurrentVersion": ("REG_SZ", version),
                       "CurrentBuildNumber": ("REG_SZ", build), "CSDVersion": None,
                       **({"UBR": ("REG_DWORD", str(ubr))} if ubr is not None else {})}),
                       (PRODUCT_OPTIONS, "ProductType", "/reg:64"): ("REG_SZ", product_type),
                       (WINDOWS, "CSDVersion", "/reg:64"): ("REG_DWORD", "0")},
                   server=product_type != "WinNT")


def textfile_problems(folder, answers):
    """How the textfile in folder and the JSON of the same machine differ: its
    zorvik_windows_info and its end of security updates. Both are printed whole."""
    text = open(os.path.join(folder, NAME), encoding="utf-8").read()
    end = answers["support"]["securityUpdatesEnd"]
    want = ([json_labels(answers)[0]], [seconds(end)] if end else [])
    got = (samples(text, "zorvik_windows_info"),
           [line.rpartition(" ")[2] for line in text.split("\n")
            if line.startswith("zorvik_windows_security_updates_end_timestamp_seconds")])
    return [] if got == want else [f"the textfile {got} is another machine than the JSON {want}"]


# The machines on which the DLL's C programs are asked too, each answer held to osinfo's JSON:
# one that installs Extended Security Updates and one on the update before them, which the JSON
# tells apart (support_failures).
DLL_ASKED = {"win10-newest", "win10-last"}


def make_machines(state, fleet, osinfo32, names, dll_dir=None):
    """The builds of names presented here in turn, in PRESENTED's order, each machine's textfile
    and JSON in FLEET/name, each taken from one state that is checked to be the machine's; with
    dll_dir, the DLL's programs beside it asked on DLL_ASKED's machines, which raises
    RuntimeError where they differ from osinfo."""
    built = {name: build_machine(name, *PRESENTED[name][0], UBRS.get(name))
             for name in PRESENTED if name in names}
    written = {name: {**RESTARTS.get(name, {}), **SECURE_BOOT.get(name, {})} for name in built}
    # The Secure Boot keys themselves, which no machine of Wine has: deleted again after.
    keys = {(key, None, view) for values in SECURE_BOOT.values() for key, _, view in values
            if key != CONTROL}
    places = sorted({place for machine in built.values() for place in machine.values} |
                    {place for signs in written.values() for place in signs} | keys,
                    key=lambda place: (place[0], place[1] or "", place[2]))
    saved = read_values(state, places)
    # A key deleted whole takes its values with it: a value's own deletion would make it again.
    gone = [key for (key, name, _), value in saved.items() if name is None and value is None]
    saved = {place: value for place, value in saved.items()
             if place[1] is None or not any(place[0] == key or place[0].startswith(key + "\\")
                                            for key in gone)}
    try:
        for name, machine in built.items():
            answers = present(state, machine, osinfo32)
            if written[name]:
                write_values(state, written[name])
                answers = json.loads(run(SESSION, "run", state, osinfo32, "--json"))
            folder = os.path.join(fleet, name)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            run(SESSION, "run", state, osinfo32, "--textfile", winpath(folder), prints=False)
            with open(os.path.join(folder, "osinfo.json"), "w") as f:
                json.dump(answers, f)
            if name in SECURE_BOOT:
                with open(os.path.join(folder, "osinfo.txt"), "wb") as f:
                    f.write(run(SESSION, "run", state, osinfo32))
            if dll_dir and name in DLL_ASKED:
                failures = version_matrix.dll_programs_failures(state, dll_dir, answers)
                if failures:
                    raise RuntimeError(f"{name}: the DLL differs from osinfo:\n" +
                                       "\n".join(failures))
                print(f"  {name}: the DLL's programs answer as osinfo does, "
                      f"extendedSecurityUpdates {answers['support']['extendedSecurityUpdates']!r}")
            if written[name]:
                write_values(state, {place: None for place in written[name]})
    finally:
        write_values(state, saved)
        run(SESSION, "restart", state, prints=False)


def machine_files(fleet):
    """Each machine's textfile folder and JSON, by its name: the version matrix's, then the
    builds presented by make_machines."""
    machines, folders = {}, {}
    names = [name for version in version_matrix.VERSIONS
             for name in version_matrix.fleet_names(version)] + list(PRESENTED)
    for name in names:
        folders[name] = os.path.join(fleet, name)
        with open(os.path.join(folders[name], "osinfo.json")) as f:
            machines[name] = json.load(f)
    return machines, folders


def restart_reasons(answers):
    """The reasons that a machine's JSON says it waits for a restart, by the Prometheus names."""
    restart = answers.get("restart") or {}
    return {reason for key, reason in (("windowsUpdate", "windows-update"),
                                       ("servicing", "servicing"), ("fileRenames", "file-renames"))
            if restart.get(key)}


def restart_failures(machines):
    """Each machine's JSON must tell the restart presented (RESTART_REASONS), and none elsewhere."""
    return [f"{name}: waits for a restart for {sorted(restart_reasons(answers))}, not "
            f"{sorted(RESTART_REASONS.get(name, ()))}" for name, answers in machines.items()
            if "restart" not in answers
            or restart_reasons(answers) != RESTART_REASONS.get(name, set())]


def secure_boot_failures(machines, folders):
    """Each machine's JSON must tell the Secure Boot presented (SECURE_BOOT_JSON), and nothing
    elsewhere: Wine keeps none of it; and osinfo's plain text its line (SECURE_BOOT_LINES)."""
    failures = []
    for name, want in SECURE_BOOT_LINES.items():
        if name not in machines:
            continue
        text = open(os.path.join(folders[name], "osinfo.txt"), encoding="latin-1").read()
        lines = [line for line in text.splitlines() if line.startswith("Secure Boot: ")]
        if lines != [want]:
            failures.append(f"{name}: osinfo says {lines}, not {[want]}")
    for name, answers in machines.items():
        got = answers.get("secureBoot") or {}
        got = (got.get("firmware"), got.get("state"), got.get("status"))
        want = SECURE_BOOT_JSON.get(name, (None, None, None))
        if got != want:
            failures.append(f"{name}: Secure Boot {got}, not {want}")
    return failures


def support_failures(machines, today):
    """Each machine's JSON against what the tests' own statement of the dates expects."""
    failures = []
    for name, answers in machines.items():
        support = answers["support"]
        if name in PRESENTED:
            release, feature_update, state, channel, end, esu = PRESENTED[name][1]
            got = (answers["release"], answers["featureUpdate"], support["state"],
                   support["channel"], support["securityUpdatesEnd"],
                   support["extendedSecurityUpdatesEnd"])
            if got != PRESENTED[name][1]:
                failures.append(f"{name}: {got}, not {PRESENTED[name][1]}")
            continue
        csd = next((line[25:] for line in answers["report"]
                    if line.startswith("Win32CSDVersion".ljust(22))), "")
        want = expected_support(answers["release"], csd, answers["featureUpdate"], today,
                                answers["build"], answers["ubr"])
        if support != want:
            failures.append(f"{name}: support {support}, not {want}")
        # Wine's versions are all past their dates.
        if support["state"] != "ended":
            failures.append(f"{name}: {support['state']}, not ended")
    return failures


def resident_kib(process):
    with open(f"/proc/{process.pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def server_table(root):
    """The server's lifecycle rules: the shipped table with SERVER_ROW added, made by the
    documented command."""
    extra = os.path.join(root, "newer.tsv")
    with open(extra, "w") as f:
        f.write(SERVER_ROW)
    return subprocess.run([sys.executable, LIFECYCLE, "rules", extra], check=True,
                          capture_output=True, text=True).stdout


def alertmanager_config(prometheus_dir, root, webhook):
    """The program ZIP's alertmanager.yml, its receivers' URLs on the test's webhook, and its
    group's first wait and the wait for a group's later alerts 1 s rather than 30 s and 5 min."""
    return shipped_copy(os.path.join(prometheus_dir, "alertmanager.yml"),
                        os.path.join(root, "alertmanager.yml"), {
                            **{f"url: http://alerts.example.com/zorvik/{receiver}":
                               f"url: {webhook.url}/{receiver}"
                               for receiver in ("on-call", "planning", "lyon")},
                            "  group_wait: 30s\n": "  group_wait: 1s\n",
                            "  group_interval: 5m\n": "  group_interval: 1s\n"})


def fleet_failures(machines, folders, root, prometheus_dir):
    """One node_exporter a machine, one Prometheus with the program ZIP's prometheus.yml, its
    rules and a lifecycle table with SERVER_ROW, asked through its API; then the alerts, which
    Prometheus keeps while no Alertmanager answers, delivered by one started only then."""
    failures, servers = [], []
    exported = [name for name, answers in machines.items() if answers["release"] in EXPORTED]
    ports = {name: free_port() for name in exported}
    prometheus_port, alertmanager_port, gateway_port = free_port(), free_port(), free_port()
    config = shipped_config(
        prometheus_dir, os.path.join(root, "config"),
        {"windows": [(f"127.0.0.1:{port}", name, {"site": SITES.get(name, DEFAULT_SITE)})
                     for name, port in ports.items()],
         "pushgateway": [(f"127.0.0.1:{gateway_port}", None, {"site": DEFAULT_SITE})]},
        [f"127.0.0.1:{alertmanager_port}"], server_table(root), secure_boot_wait="1s")
    webhook = Webhook()
    began = time.monotonic()
    try:
        for name, port in ports.items():
            log = os.path.join(root, name + ".log")
            process = start(["prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{port}",
                             "--collector.disable-defaults", "--collector.textfile",
                             f"--collector.textfile.directory={folders[name]}"],
                            log, servers)
            wait_ready(f"http://127.0.0.1:{port}/metrics", process, log)
        log = os.path.join(root, "pushgateway.log")
        gateway = start(["prometheus-pushgateway", f"--web.listen-address=127.0.0.1:{gateway_port}",
                         "--persistence.file="], log, servers)
        wait_ready(f"http://127.0.0.1:{gateway_port}/metrics", gateway, log)
        for name in machines:
            if name not in ports:
                # What osinfo --push sends: the text, into the group of its job and instance.
                text = open(os.path.join(folders[name], NAME), "rb").read()
                urllib.request.urlopen(urllib.request.Request(
                    f"http://127.0.0.1:{gateway_port}/metrics/job/zorvik_osinfo/instance/{name}",
                    data=text, method="PUT"), timeout=10).read()
        log = os.path.join(root, "prometheus.log")
        # Firing alerts are sent again every second, not every minute: the test's Alertmanager
        # starts late.
        prometheus = start(["prometheus", f"--config.file={config}",
                            f"--storage.tsdb.path={os.path.join(root, 'tsdb')}",
                            f"--web.listen-address=127.0.0.1:{prometheus_port}",
                            "--rules.alert.resend-delay=1s",
                            f"--web.console.templates={os.path.join(root, 'config', 'consoles')}",
                            f"--web.console.libraries={fleet_views.CONSOLE_LIBRARIES}"],
                           log, servers)
        wait_ready(f"http://127.0.0.1:{prometheus_port}/-/ready", prometheus, log)
        deadline = time.monotonic() + 90
        while True:
            failures, report, expected = observe(prometheus_port, machines)
            if not failures or time.monotonic() > deadline:
                break
            time.sleep(1)
        if failures:
            return failures
        # The dashboard's queries and the console pages, on the same machines.
        pictures = os.path.join(os.path.dirname(root), "pictures")
        os.makedirs(pictures, exist_ok=True)
        failures += fleet_views.dashboard_failures(prometheus_port, machines, expected)
        failures += fleet_views.console_failures(prometheus_port, machines, expected, pictures)
        print(f"  Prometheus: {report}; {len(ports)} node_exporters, {len(machines) - len(ports)} "
              f"machines through the Pushgateway; "
              f"{time.monotonic() - began:.1f} s from the first start to every answer; "
              f"Prometheus's resident memory {resident_kib(prometheus) // 1024} MiB")
        # Only now an Alertmanager: Prometheus has kept the alerts that it could not send.
        failures += delivery_failures(prometheus_dir, root, webhook, alertmanager_port,
                                      expected, servers)
    finally:
        stop(servers)
        webhook.close()
    return failures


def delivery_failures(prometheus_dir, root, webhook, port, expected, servers):
    """Alertmanager with the program ZIP's alertmanager.yml must post to the on-call receiver
    exactly the machines that no longer get security updates, dated or not, and to the planners
    exactly those whose end is within 90 days; nothing of any other machine."""
    log = os.path.join(root, "alertmanager.log")
    process = start(["prometheus-alertmanager",
                     f"--config.file={alertmanager_config(prometheus_dir, root, webhook)}",
                     f"--storage.path={os.path.join(root, 'alertmanager')}",
                     f"--web.listen-address=127.0.0.1:{port}", "--cluster.listen-address="],
                    log, servers)
    wait_ready(f"http://127.0.0.1:{port}/-/ready", process, log)
    began = time.monotonic()
    def receiver(name, planners=False):
        return "/lyon" if SITES.get(name) == "Lyon" else "/planning" if planners else "/on-call"
    want = {"/on-call": {}, "/planning": {}, "/lyon": {}}
    for alert, key in (("ZorvikWindowsUnsupported", "unsupported"),
                       ("ZorvikWindowsUpdateBehind", "update_behind"),
                       ("ZorvikWindowsSupportEndsSoon", "ends_soon"),
                       ("ZorvikSecureBootCertificatesOld", "secure_boot_old")):
        for name in expected[key]:
            want[receiver(name, key == "ends_soon")][(alert, name)] = "firing"
    deadline = time.monotonic() + 60
    while True:
        got = {path: webhook.alerts(path) for path in want}
        if got == want or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    others = {path for path, _ in webhook.received} - set(want)
    failures = [f"Alertmanager posted to {path}: {sorted(got[path].items())}, not "
                f"{sorted(want[path].items())}" for path in want if got[path] != want[path]]
    failures += [f"Alertmanager posted to {path}, which no route names" for path in others]
    if not failures:
        print(f"  Alertmanager, started after the alerts fired: {len(want['/on-call'])} alerts "
              f"to the on-call receiver, {len(want['/planning'])} to the planners, "
              f"{len(want['/lyon'])} to Lyon's, {time.monotonic() - began:.1f} s after its start")
    return failures


def seconds(date):
    return str(int(datetime.datetime.strptime(date, "%Y-%m-%d")
                   .replace(tzinfo=datetime.timezone.utc).timestamp()))


def update_expected(answers, now):
    """What the updates table says of a machine by its JSON's build and UBR, as the rules must:
    (the security updates it lacks, or None where the table does not know its update; whether
    ZorvikWindowsUpdateBehind fires)."""
    build, ubr = answers["build"], answers["ubr"]
    line = UPDATES.line_of(build, ubr)
    ours = sorted((row for (b, _, l), row in UPDATES.rows.items() if b == build and l == line),
                  key=lambda row: row["ubr"])
    if not ours:
        return None, False
    if (build, ubr, line) not in UPDATES.rows:
        return (0, False) if ubr > ours[-1]["ubr"] else (None, False)
    row = UPDATES.rows[(build, ubr, line)]
    # A hotpatch holds its month: its machine lacks the security updates released after it.
    missing = sorted((later for later in ours if later["kind"] == "security" and
                      (later["released"] > row["released"] if row["kind"] == "hotpatch"
                       else later["ubr"] > ubr)), key=lambda later: later["released"])
    fires = bool(missing) and \
        int(seconds(missing[0]["released"].isoformat())) < now - BEHIND_DAYS * 86400
    return len(missing), fires


def update_day(answers):
    """The day of the security fixes that the machine's update holds by the updates table: a
    security update's or hotpatch's own, the security update's before a preview or out-of-band
    one, the newest security update's for a UBR newer than the table; None where the table does
    not date it."""
    build, ubr = answers["build"], answers["ubr"]
    line = UPDATES.line_of(build, ubr)
    ours = sorted((row for (b, _, l), row in UPDATES.rows.items() if b == build and l == line),
                  key=lambda row: row["ubr"])
    security = [row for row in ours if row["kind"] == "security"]
    if (build, ubr, line) in UPDATES.rows:
        row = UPDATES.rows[(build, ubr, line)]
        if row["kind"] not in ("security", "hotpatch"):
            row = next((s for s in reversed(security) if s["ubr"] <= ubr), None)
        return row["released"].isoformat() if row else None
    return security[-1]["released"].isoformat() if security and ubr > ours[-1]["ubr"] else None


def observe(port, machines):
    """Prometheus's answers against the JSONs: the series, the counts and the firing alerts,
    each machine dated by the server's table where it has a row (SERVER_DATED), else by its
    own. Returns the failures, a report, and the machines that must be alerted on."""
    failures = []
    info = {s["metric"]["instance"]: s["metric"] for s in query(port, "zorvik_windows_info")}
    ends = {s["metric"]["instance"]: s["value"][1]
            for s in query(port, "zorvik_windows_security_updates_end_timestamp_seconds")}
    dated = {s["metric"]["instance"]: s["value"][1] for s in
             query(port, "instance:zorvik_windows_security_updates_end:timestamp_seconds")}
    support = {s["metric"]["instance"]: s["metric"]
               for s in query(port, "zorvik_windows_support_info")}
    now = time.time()
    unsupported, ends_soon, unsupported_counts, unknown, on_esu = set(), set(), {}, 0, set()
    for name, answers in machines.items():
        got = info.get(name, {})
        # Prometheus keeps no empty label: an empty answer is a missing one there.
        for label, key in (("release", "release"), ("feature_update", "featureUpdate")):
            if got.get(label, "") != answers[key]:
                failures.append(f"{name} {label}: {got.get(label)!r}, the JSON {answers[key]!r}")
        own = answers["support"]["securityUpdatesEnd"]
        if ends.get(name) != (seconds(own) if own else None):
            failures.append(f"{name}: end {ends.get(name)}, the JSON {own!r}")
        labels = {k: v for k, v in support.get(name, {}).items()
                  if k in ("state", "channel", "reason")}
        want_labels = {k: answers["support"][k] for k in ("state", "channel", "reason")
                       if answers["support"][k]}
        if labels != want_labels:
            failures.append(f"{name}: zorvik_windows_support_info {labels}, the JSON "
                            f"{want_labels}")
        end = SERVER_DATED.get(name, own)
        if dated.get(name) != (seconds(end) if end else None):
            failures.append(f"{name}: the rules' end {dated.get(name)}, not {end!r}")
        # Extended Security Updates: an update released after the end, where they are sold.
        paid, day = answers["support"]["extendedSecurityUpdatesEnd"], update_day(answers)
        installs = bool(end and paid and day and day > end)
        if answers.get("update", {}).get("extendedSecurityUpdates") != installs:
            failures.append(f"{name}: osinfo's extendedSecurityUpdates "
                            f"{answers.get('update', {}).get('extendedSecurityUpdates')!r}, "
                            f"not {installs} (its update of {day}, its end {end!r})")
        # The record's own answer, which the DLL and the package give too.
        lapsed = paid and int(seconds(paid)) + 86400 <= now
        record = ("unknown" if not own else "not-sold" if not paid else
                  ("lapsed" if lapsed else "installed") if installs else
                  "not-installed" if answers["build"] in FIRST_ESU or
                  answers["support"]["state"] == "supported" else "unknown")
        if answers["support"].get("extendedSecurityUpdates") != record:
            failures.append(f"{name}: support.extendedSecurityUpdates "
                            f"{answers['support'].get('extendedSecurityUpdates')!r}, not "
                            f"{record!r}")
        if installs:
            end = paid
            if int(seconds(end)) + 86400 > now:
                on_esu.add(name)
        if end and int(seconds(end)) + 86400 <= now or \
                not end and answers["support"]["state"] == "ended":
            unsupported.add(name)
            key = (answers["release"], answers["featureUpdate"])
            unsupported_counts[key] = unsupported_counts.get(key, 0) + 1
        elif end and int(seconds(end)) + 86400 <= now + 90 * 86400:
            ends_soon.add(name)
        elif not end:
            unknown += 1
    esu = {s["metric"]["instance"] for s in
           query(port, "instance:zorvik_windows_extended_security_updates:info")}
    if esu != on_esu:
        failures.append(f"machines on Extended Security Updates: {sorted(esu)}, not "
                        f"{sorted(on_esu)}")
    # Each machine's update by the updates table: how many security updates it lacks, the
    # machines whose update the table does not know, and those behind by more than 30 days.
    behind = {s["metric"]["instance"]: int(float(s["value"][1]))
              for s in query(port, "instance:zorvik_windows_security_updates_behind:count")}
    want_behind, update_behind = {}, set()
    for name, answers in machines.items():
        lacks, fires = update_expected(answers, now)
        if lacks is not None:
            want_behind[name] = lacks
        if fires:
            update_behind.add(name)
    if behind != want_behind:
        failures.append(f"security updates lacked: {behind}, the updates table "
                        f"{want_behind}")
    update_unknown = sum(int(c["value"][1]) for c in
                         query(port, "release_feature_update:zorvik_windows_update_unknown:count"))
    if update_unknown != len(machines) - len(want_behind):
        failures.append(f"machines on an update the table does not know: {update_unknown}, not "
                        f"{len(machines) - len(want_behind)}")
    counts = {(c["metric"]["release"], c["metric"].get("feature_update", "")): int(c["value"][1])
              for c in query(port, "release_feature_update:zorvik_windows_unsupported:count")}
    if counts != unsupported_counts:
        failures.append(f"machines out of support by release and feature update: {counts}, "
                        f"the JSONs and the server's table {unsupported_counts}")
    counted = sum(int(c["value"][1]) for c in
                  query(port, "release_feature_update:zorvik_windows_support_unknown:count"))
    if counted != unknown:
        failures.append(f"machines of unknown support: {counted}, not {unknown}")
    # What waits for a restart, by machine: the JSONs', the rules' counts, and
    # ZorvikWindowsRestartPending pending (it fires only after a day) for exactly those machines.
    waiting = {}
    for s in query(port, "zorvik_windows_restart_pending == 1"):
        waiting.setdefault(s["metric"]["instance"], set()).add(s["metric"]["reason"])
    want_waiting = {name: reasons for name, answers in machines.items()
                    if (reasons := restart_reasons(answers))}
    if waiting != want_waiting:
        failures.append(f"restarts pending: {waiting}, the JSONs {want_waiting}")
    restart_counted = sum(int(c["value"][1]) for c in query(
        port, "release_feature_update:zorvik_windows_restart_pending:count"))
    if restart_counted != len(want_waiting):
        failures.append(f"machines waiting for a restart: {restart_counted}, not "
                        f"{len(want_waiting)}")
    restart_alerts = {a["metric"]["instance"] for a in query(
        port, 'ALERTS{alertname="ZorvikWindowsRestartPending",alertstate="pending"}')}
    if restart_alerts != set(want_waiting):
        failures.append(f"ZorvikWindowsRestartPending is pending for {sorted(restart_alerts)}, "
                        f"not {sorted(want_waiting)}")
    firing = {}
    for alert in query(port, 'ALERTS{alertstate="firing"}'):
        name = alert["metric"]["instance"]
        firing.setdefault(alert["metric"]["alertname"], set()).add(name)
        # The target's own labels arrive on every alert.
        if alert["metric"].get("site") != SITES.get(name, DEFAULT_SITE):
            failures.append(f"{alert['metric']['alertname']} of {name}: site "
                            f"{alert['metric'].get('site')!r}, its target's "
                            f"{SITES.get(name, DEFAULT_SITE)!r}")
    want_firing = {"ZorvikWindowsUnsupported": unsupported, "ZorvikWindowsSupportEndsSoon": ends_soon,
                   "ZorvikWindowsUpdateBehind": update_behind,
                   "ZorvikSecureBootCertificatesOld": SECURE_BOOT_OLD & set(machines)}
    want_firing = {name: machines for name, machines in want_firing.items() if machines}
    if firing != want_firing:
        failures.append(f"the alerts fire for {firing}, not {want_firing}")
    failures += secure_boot_series_failures(port, machines)
    errors = {s["metric"]["instance"]: s["value"][1]
              for s in query(port, "node_textfile_scrape_error")}
    exported = {name for name, answers in machines.items() if answers["release"] in EXPORTED}
    if set(errors) != exported or any(v != "0" for v in errors.values()):
        failures.append(f"node_textfile_scrape_error: {errors}")
    return failures, (f"{len(info)} machines, {len(unsupported)} of them past their security "
                      f"updates ({', '.join(sorted(unsupported))}), {len(on_esu)} on Extended "
                      f"Security Updates ({', '.join(sorted(on_esu))})"), \
        {"unsupported": unsupported, "ends_soon": ends_soon, "update_behind": update_behind,
         "secure_boot_old": SECURE_BOOT_OLD & set(machines), "on_esu": on_esu,
         "behind": want_behind, "waiting": set(want_waiting),
         "secure_boot_on": secure_boot_on(machines)}


def secure_boot_on(machines):
    """{status: machines} of the machines with Secure Boot on, by their JSONs."""
    on = {}
    for answers in machines.values():
        secure_boot = answers.get("secureBoot") or {}
        if secure_boot.get("state") == "on":
            on[secure_boot.get("status") or ""] = on.get(secure_boot.get("status") or "", 0) + 1
    return on


def secure_boot_series_failures(port, machines):
    """Each machine's zorvik_secure_boot_info as its JSON says, and the rules' counts: by status
    of the machines with Secure Boot on, and those that no update reaches."""
    failures = []
    stored = {s["metric"]["instance"]: tuple(s["metric"].get(label) for label in
                                             ("firmware", "secure_boot", "status"))
              for s in query(port, "zorvik_secure_boot_info")}
    want = {name: tuple(value or None for value in (
        (answers.get("secureBoot") or {}).get(key) for key in ("firmware", "state", "status")))
        for name, answers in machines.items()}
    if stored != want:
        failures.append(f"zorvik_secure_boot_info: {stored}, the JSONs {want}")
    on = secure_boot_on(machines)
    counted = {c["metric"].get("status", ""): int(c["value"][1])
               for c in query(port, "status:zorvik_secure_boot_on:count")}
    if counted != on:
        failures.append(f"machines with Secure Boot on, by status: {counted}, not {on}")
    unreached = {}
    for firmware, state, _ in want.values():
        if firmware == "bios" or state == "off":
            unreached[(firmware, state or "")] = unreached.get((firmware, state or ""), 0) + 1
    got = {(c["metric"].get("firmware", ""), c["metric"].get("secure_boot", "")):
           int(c["value"][1])
           for c in query(port, "firmware_secure_boot:zorvik_secure_boot_not_updatable:count")}
    if got != unreached:
        failures.append(f"machines that no Secure Boot update reaches: {got}, not {unreached}")
    return failures


def count(fleet, prometheus_dir):
    fleet = os.path.abspath(fleet)
    root = tempfile.mkdtemp(dir=os.path.dirname(fleet))
    today = datetime.datetime.now(datetime.timezone.utc).date().isoformat()
    try:
        machines, folders = machine_files(fleet)
        print(f"  {len(machines)} machines' files")
        for name in ("win10-x86", "winxp-x86", "server2022", "win11-24h2"):
            print(f"  {name}: {json.dumps(machines[name]['support'])}")
        failures = [f"{name}: {problem}" for name in machines
                    for problem in textfile_problems(folders[name], machines[name])]
        failures += support_failures(machines, today)
        failures += restart_failures(machines)
        failures += secure_boot_failures(machines, folders)
        failures += unchanged.problems(machines, {
            name: open(os.path.join(folder, NAME), encoding="utf-8").read()
            for name, folder in folders.items()})
        failures += fleet_failures(machines, folders, root, prometheus_dir)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return verdict(failures)


def machines(args):
    names = list(PRESENTED)
    if args and args[0].startswith("--names="):
        names = args.pop(0).partition("=")[2].split(",")
        unknown = [name for name in names if name not in PRESENTED]
        if unknown:
            sys.exit(f"--names: {','.join(unknown)} is not one of {','.join(PRESENTED)}")
    dll_dir = None
    if args and args[0].startswith("--dll="):
        dll_dir = args.pop(0).partition("=")[2]
    if len(args) != 3:
        sys.exit(__doc__)
    state, fleet, osinfo32 = args
    began = time.monotonic()
    make_machines(state, os.path.abspath(fleet), osinfo32, names, dll_dir)
    print(f"  {len(names)} machines' files in {time.monotonic() - began:.1f} s")
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["machines"]:
        sys.exit(main_of(lambda: machines(sys.argv[2:])))
    if sys.argv[1:2] == ["count"] and len(sys.argv) == 4:
        sys.exit(count(*sys.argv[2:]))
    sys.exit(__doc__)
