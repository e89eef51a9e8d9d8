#!/usr/bin/env python3
"""msi_tables.py MSI...: the tables of each MSI that decide what Windows Installer does, read
with msitools' msiinfo: the properties, the custom actions and their kinds, their places in the
sequence, the major upgrade, the refused values' conditions, and the permissions that the
collector's folder is locked to."""
import subprocess
import sys

# msidbCustomActionType: an exe installed by the package (18) run as SYSTEM (NoImpersonate,
# 0x800) in the install script (InScript, 0x400), its failure failing the install or ignored
# (Continue, 0x40), and the rollback ones only when the install is rolled back (0x100).
DEFERRED, IGNORED, ROLLBACK = 18 | 0x400 | 0x800, 18 | 0x400 | 0x800 | 0x40, \
    18 | 0x500 | 0x800 | 0x40
ACTIONS = {
    "Schedule": (DEFERRED, '--schedule "[TEXTFILE_DIR]." [EVERY_MINUTES]'),
    "UnscheduleOnRollback": (ROLLBACK, '--unschedule "[TEXTFILE_DIR]."'),
    "WriteFirst": (IGNORED, '--textfile "[TEXTFILE_DIR]."'),
    "Unschedule": (DEFERRED, '--unschedule "[TEXTFILE_DIR]."'),
    "ScheduleOnRollback": (ROLLBACK, '--schedule "[TEXTFILE_DIR]." [EVERY_MINUTES]'),
}


def table(msi, name):
    lines = subprocess.run(["msiinfo", "export", msi, name], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    # Three lines of columns, types and keys, then a row a line.
    return [line.split("\t") for line in lines[3:] if line.strip()]


def failures_of(msi):
    failures = []
    properties = {row[0]: row[1] for row in table(msi, "Property")}
    # A value given on the command line must win over the saved one and the default, which the
    # sequence sets only when it is missing: no default may be in the Property table.
    for name in ("TEXTFILE_DIR", "EVERY_MINUTES", "WRITE_AT_INSTALL"):
        if name in properties:
            failures.append(f"Property {name} = {properties[name]!r}: a default there")
    if not properties.get("UpgradeCode"):
        failures.append("no UpgradeCode")
    actions = {row[0]: (int(row[1]), row[2], row[3]) for row in table(msi, "CustomAction")}
    for name, (kind, command) in ACTIONS.items():
        if actions.get(name) != (kind, "osinfo.exe", command):
            failures.append(f"CustomAction {name}: {actions.get(name)}, not "
                            f"{(kind, 'osinfo.exe', command)}")
    sequence = {row[0]: (int(row[2]), row[1]) for row in table(msi, "InstallExecuteSequence")}
    at = {name: number for name, (number, _) in sequence.items()}
    order = [
        # The saved values and the defaults, before the conditions that refuse them.
        ("AppSearch", "SavedTextfileDir"), ("DefaultWriteAtInstall", "LaunchConditions"),
        # The older version removed before anything of the newer one is changed.
        ("InstallValidate", "RemoveExistingProducts"),
        ("RemoveExistingProducts", "InstallInitialize"),
        # The task deleted while osinfo is still there; made once it is.
        ("ScheduleOnRollback", "Unschedule"), ("Unschedule", "RemoveFiles"),
        ("InstallFiles", "UnscheduleOnRollback"), ("UnscheduleOnRollback", "Schedule"),
        ("Schedule", "WriteFirst"), ("WriteFirst", "InstallFinalize"),
    ]
    for first, then in order:
        if not at.get(first, 1e9) < at.get(then, -1):
            failures.append(f"InstallExecuteSequence: {first} ({at.get(first)}) is not before "
                            f"{then} ({at.get(then)})")
    conditions = {"Schedule": "NOT REMOVE", "WriteFirst": 'NOT REMOVE AND WRITE_AT_INSTALL = "1"',
                  "Unschedule": 'REMOVE ~= "ALL"'}
    for name, condition in conditions.items():
        if sequence.get(name, (0, None))[1] != condition:
            failures.append(f"{name} runs on {sequence.get(name)}, not {condition!r}")
    # One upgrade code: any version up to this one, the same included (VersionMinInclusive
    # 0x100, VersionMaxInclusive 0x200), is replaced, of either architecture; a newer one only
    # detected (OnlyDetect, 2), which a launch condition refuses.
    version = properties.get("ProductVersion")
    upgrades = sorted(table(msi, "Upgrade"))
    want = sorted([[properties.get("UpgradeCode"), "0.0.0", version, "", "768", "",
                    "WIX_UPGRADE_DETECTED"],
                   [properties.get("UpgradeCode"), version, "", "", "2", "",
                    "WIX_DOWNGRADE_DETECTED"]])
    if upgrades != want:
        failures.append(f"Upgrade: {upgrades}, not {want}")
    # The saved values are read from the registry view they were written to: a 64-bit
    # package's own (msidbLocatorType64bit, 16, beside raw, 2).
    summary = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True,
                             text=True).stdout
    kind = 18 if "Template: x64;" in summary else 2
    for row in table(msi, "RegLocator"):
        if int(row[4]) != kind:
            failures.append(f"RegLocator {row[0]}: type {row[4]}, not {kind}")
    # The collector's folder, which may be windows_exporter's too, stays at the removal
    # (msidbComponentAttributesPermanent, 16); osinfo's own components go.
    for row in table(msi, "Component"):
        permanent = int(row[3]) & 16 != 0
        if permanent != (row[0] == "TextfileFolder"):
            failures.append(f"Component {row[0]}: attributes {row[3]}")
    launch = [row[0] for row in table(msi, "LaunchCondition")]
    if "NOT WIX_DOWNGRADE_DETECTED" not in launch:
        failures.append(f"no launch condition refuses a downgrade: {launch}")
    if "Installed OR NOT ZorvikRefused" not in launch:
        failures.append(f"no launch condition refuses a bad value: {launch}")
    for name in ("TextfileDir", "EveryMinutes", "WriteAtInstall"):
        if not at.get("Default" + name, 1e9) < at.get("Refuse" + name, -1) < \
                at.get("LaunchConditions", -1):
            failures.append(f"Refuse{name} is not after the value's default and before the "
                            "launch conditions")
    # The folder that SYSTEM's task writes in: only SYSTEM and the Administrators may change it;
    # no one else may write, add or delete there.
    locked = {(row[0], row[1], row[3]): int(row[4]) & 0xFFFFFFFF
              for row in table(msi, "LockPermissions")}
    generic_all, read = 0x10000000, 0x80000000 | 0x20000000
    want = {("TEXTFILE_DIR", "CreateFolder", "SYSTEM"): generic_all,
            ("TEXTFILE_DIR", "CreateFolder", "Administrators"): generic_all,
            ("TEXTFILE_DIR", "CreateFolder", "Users"): read}
    if locked != want:
        failures.append(f"LockPermissions: {locked}, not {want}")
    writes = 0x40000000 | 0x10000000 | 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000
    for (_, _, user), mask in locked.items():
        if user in ("Users", "Authenticated Users", "Interactive", "Everyone") and mask & writes:
            failures.append(f"LockPermissions: {user} may write the folder ({mask:#x})")
    return failures


def main(*msis):
    failures = [f"{msi}: {failure}" for msi in msis for failure in failures_of(msi)]
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{len(msis)} MSIs: {'passed' if not failures else 'failed'}")
    return 1 if failures or not msis else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
