"""A fleet of synthetic machines for the fleet's servers, each with osinfo's series as osinfo
1.3.0 writes them and an instance label of its own and one of 20 sites, as a target's labels
arrive, of a fleet's mix (MIX: 40 % Windows 11, most of it still supported, a third Windows 10
22H2, which its updates put on Extended Security Updates, servers, a few older machines and a few
that no table dates; of a build that the updates table has, 70 % on its newest update and the
rest on one of its last year's; and SECURE_BOOT's mix of Secure Boot's states). The same seed
makes the same fleet."""
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import lifecycle  # noqa: E402
import updates  # noqa: E402


# The fleet's mix, as a share of the machines for each kind of release: mostly Windows 11 (most of
# it on a feature update still supported) and Windows 10 22H2, some servers, a few older machines
# and a few that no table dates.
MIX = [(0.32, lambda release, key, channel, ended: release == "Windows 11" and not ended),
       (0.08, lambda release, key, channel, ended: release == "Windows 11" and ended),
       (0.34, lambda release, key, channel, ended: release == "Windows 10" and
        key == "build 19045"),
       (0.04, lambda release, key, channel, ended: release == "Windows 10" and
        key != "build 19045"),
       (0.14, lambda release, key, channel, ended: release.startswith("Windows Server 20")),
       (0.05, lambda release, key, channel, ended: release in (
           "Windows 7", "Windows 8.1", "Windows Server 2012 R2", "Windows XP"))]


def machine_kinds():
    """[(share, [(release, build, channel, service pack, end seconds or None, state, ESU end
    seconds or None)])]: the server table's rows by MIX, and a few that no table dates (3 %): an
    XP before its first service pack, a build newer than the table, an edition that names no
    channel."""
    rows, _ = lifecycle.read(lifecycle.SOURCE)
    kinds = [(share, []) for share, _ in MIX]
    for release, key, channel, row in lifecycle.resolved(rows):
        kind, _, number = key.partition(" ")
        build = number if kind == "build" else "9600"
        sp = number if kind == "sp" else "0"
        end = lifecycle.seconds(row["end"])
        esu = lifecycle.seconds(row["esu"]) if row["esu"] else None
        state = "ended" if end + 86400 <= time.time() else "supported"
        for (share, wanted), (_, bucket) in zip(MIX, kinds):
            if wanted(release, key, channel, state == "ended"):
                bucket.append((release, build, channel, sp, end, state, esu))
    kinds.append((0.03, [("Windows XP", "2600", "fixed", "0", None, "ended", None),
                         ("Windows 11", "28100", "home-pro", "0", None, "unknown", None),
                         ("Windows 11", "26100", "", "0", None, "unknown", None)]))
    return kinds


def pick(kinds):
    at = random.random() * sum(share for share, _ in kinds)
    for share, bucket in kinds:
        at -= share
        if at < 0:
            return random.choice(bucket)
    return random.choice(kinds[-1][1])


def update_builds():
    """{build: [UBR of each update of its first line, oldest first]}, of the updates table."""
    builds = {}
    for (build, ubr, line) in sorted(updates.read(updates.SOURCE).rows):
        if not line:
            builds.setdefault(str(build), []).append(ubr)
    return builds


def machine_ubr(builds, build):
    """A machine's UBR: of a build the updates table has, its newest update for most machines
    (UPDATED of them), else one of its last year's; else any."""
    known = builds.get(build)
    if not known:
        return random.randint(1, 6000)
    return known[-1] if random.random() < UPDATED else random.choice(known[-12:])


# The share of machines on their build's newest update.
UPDATED = 0.7
# The share of machines waiting for a restart, by reason.
RESTARTING = {"windows-update": 0.1, "servicing": 0.03, "file-renames": 0.05}
# Secure Boot's mix, by weight: firmware, state, status, UEFICA2023Error, WindowsUEFICA2023Capable
# and AvailableUpdates as osinfo writes them (None: not kept, no series). Most done; some not
# asked yet, some stuck on the boot manager's step or the KEK's, some off, BIOS, or before the
# updates that write the status.
SECURE_BOOT = [(55, "uefi", "on", "Updated", None, 2, 0x4000),
               (12, "uefi", "on", "NotStarted", None, 0, 0x5944),
               (4, "uefi", "on", "InProgress", 0x80070002, 1, 0x4100),
               (3, "uefi", "on", "InProgress", None, 2, 0x4004),
               (6, "uefi", "off", "NotStarted", None, 0, 0),
               (10, "bios", "", "", None, None, None),
               (10, "uefi", "on", "", None, None, None)]


def textfile(machines):
    """The series of that many machines, each machine's osinfo text with its instance label."""
    kinds = machine_kinds()
    builds = update_builds()
    random.seed(1)
    metrics = ("zorvik_windows_info", "zorvik_windows_build", "zorvik_windows_ubr",
               "zorvik_windows_security_updates_end_timestamp_seconds",
               "zorvik_windows_extended_security_updates_end_timestamp_seconds",
               "zorvik_windows_support_info", "zorvik_windows_restart_pending",
               "zorvik_secure_boot_info", "zorvik_secure_boot_certificates_error",
               "zorvik_secure_boot_certificates_capable", "zorvik_secure_boot_available_updates",
               "zorvik_osinfo_build_info", "zorvik_osinfo_errors",
               "zorvik_osinfo_last_run_timestamp_seconds")
    samples = {metric: [] for metric in metrics}
    now = time.time()
    for number in range(machines):
        release, build, channel, sp, end, state, esu = pick(kinds)
        instance = f'instance="pc-{number:05d}",job="windows",site="site-{number % 20:02d}"'
        ubr = machine_ubr(builds, build)
        samples["zorvik_windows_info"].append(
            f'zorvik_windows_info{{{instance},release="{release}",feature_update="",'
            f'edition="Pro",version="10.0.{build}",build="{build}",ubr="{ubr}",'
            f'product_type="ptNTWorkstation",server="false",wow64="true",'
            f'process_architecture="x86",native_architecture="x64",'
            f'name="{release} Pro (OS build {build}.{ubr})"}} 1')
        samples["zorvik_windows_build"].append(f"zorvik_windows_build{{{instance}}} {build}")
        samples["zorvik_windows_ubr"].append(f"zorvik_windows_ubr{{{instance}}} {ubr}")
        if end is not None:
            samples["zorvik_windows_security_updates_end_timestamp_seconds"].append(
                f'zorvik_windows_security_updates_end_timestamp_seconds{{{instance},'
                f'channel="{channel}"}} {end}')
        if esu is not None:
            samples["zorvik_windows_extended_security_updates_end_timestamp_seconds"].append(
                f'zorvik_windows_extended_security_updates_end_timestamp_seconds{{{instance},'
                f'channel="{channel}"}} {esu}')
        samples["zorvik_windows_support_info"].append(
            f'zorvik_windows_support_info{{{instance},state="{state}",channel="{channel}",'
            f'reason="",release="{release}",build="{build}",service_pack="{sp}"}} 1')
        samples["zorvik_windows_restart_pending"] += [
            f'zorvik_windows_restart_pending{{{instance},reason="{reason}"}} '
            f'{1 if random.random() < share else 0}' for reason, share in RESTARTING.items()]
        firmware, secure_boot, status, error, capable, available = \
            random.choices(SECURE_BOOT, [row[0] for row in SECURE_BOOT])[0][1:]
        samples["zorvik_secure_boot_info"].append(
            f'zorvik_secure_boot_info{{{instance},firmware="{firmware}",'
            f'secure_boot="{secure_boot}",status="{status}"}} 1')
        for metric, value in (("zorvik_secure_boot_certificates_error", error),
                              ("zorvik_secure_boot_certificates_capable", capable),
                              ("zorvik_secure_boot_available_updates", available)):
            if value is not None:
                samples[metric].append(f"{metric}{{{instance}}} {value}")
        samples["zorvik_osinfo_build_info"].append(
            f'zorvik_osinfo_build_info{{{instance},version="1.3.0",lifecycle_table="2026-08"}} 1')
        samples["zorvik_osinfo_errors"].append(f"zorvik_osinfo_errors{{{instance}}} 0")
        samples["zorvik_osinfo_last_run_timestamp_seconds"].append(
            f"zorvik_osinfo_last_run_timestamp_seconds{{{instance}}} {now:.3f}")
    # The format wants a metric's samples together, after its HELP and TYPE.
    out = []
    for metric in metrics:
        out += [f"# HELP {metric} osinfo's {metric}.", f"# TYPE {metric} gauge"]
        out += samples[metric]
    return "\n".join(out) + "\n", sum(len(v) for v in samples.values())
