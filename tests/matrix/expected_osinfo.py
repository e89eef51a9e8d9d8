#!/usr/bin/env python3
"""What `osinfo --json` must print for the raw values the probe read, written
apart from the library: the release, version, feature update, edition and
architecture rules as tables, and the report from expected_report."""
import datetime
import os
import sys

from expected_report import report

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import updates  # noqa: E402  the updates table's reader, as the tables are made from it


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date().isoformat()

NINE_X = {0: ("Windows 95", "Windows 95 OSR2"), 10: ("Windows 98", "Windows 98 Second Edition"),
          90: ("Windows Me", "Windows Me")}
# (major, minor): (workstation, server)
NT = {
    (4, 0): ("Windows NT 4.0 Workstation", "Windows NT 4.0 Server"),
    (5, 0): ("Windows 2000 Professional", "Windows 2000 Server"),
    (5, 1): ("Windows XP", "Windows XP"),
    (5, 2): ("Windows XP Professional x64 Edition", "Windows Server 2003"),
    (6, 0): ("Windows Vista", "Windows Server 2008"),
    (6, 1): ("Windows 7", "Windows Server 2008 R2"),
    (6, 2): ("Windows 8", "Windows Server 2012"),
    (6, 3): ("Windows 8.1", "Windows Server 2012 R2"),
}
SERVERS_10 = {14393: "Windows Server 2016", 17763: "Windows Server 2019",
              20348: "Windows Server 2022", 26100: "Windows Server 2025"}
FEATURE_UPDATES = {
    10240: "1507", 10586: "1511", 14393: "1607", 15063: "1703", 16299: "1709", 17134: "1803",
    17763: "1809", 18362: "1903", 18363: "1909", 19041: "2004", 19042: "20H2", 19043: "21H1",
    19044: "21H2", 19045: "22H2", 20348: "21H2", 22000: "21H2", 22621: "22H2", 22631: "23H2",
    25398: "23H2", 26100: "24H2", 26200: "25H2", 28000: "26H1",
}
# The PRODUCT_ values that Wine answers with; any other is for this table to learn.
EDITIONS = {0x07: "Standard", 0x1C: "Ultimate N"}
MACHINES = {0x014C: "x86", 0x8664: "x64", 0xAA64: "ARM64", 0x01C4: "ARM", 0x01C0: "ARM"}
PROCESSORS = {0: "x86", 9: "x64", 12: "ARM64", 5: "ARM"}
# The one line's names where the release already says the edition.
PRODUCT_NAMES = {
    ("Windows NT 4.0 Workstation", "Workstation 4.0"): "Windows NT 4.0 Workstation",
    ("Windows NT 4.0 Server", "Server 4.0"): "Windows NT 4.0 Server",
    ("Windows NT 4.0 Server", "Server 4.0, Enterprise Edition"):
        "Windows NT 4.0 Server, Enterprise Edition",
    ("Windows 2000 Professional", "Professional"): "Windows 2000 Professional",
    ("Windows 2000 Server", "Standard Edition"): "Windows 2000 Server",
    ("Windows 2000 Server", "Advanced Server"): "Windows 2000 Advanced Server",
    ("Windows 2000 Server", "Datacenter Server"): "Windows 2000 Datacenter Server",
}


# Until when each release gets security updates, as Microsoft's lifecycle pages say, for the
# machines the tests make: (release, service pack number or feature update, channel) ->
# (security updates end, paid ESU end, what the date is for). The channel of Windows 10 and 11
# is the edition's, and Wine's "Ultimate N" tells none (""); every release before them is "fixed".
LIFECYCLE = {
    ("Windows 95", 0, "fixed"): ("2001-12-31", "", "Windows 95"),
    ("Windows 95 OSR2", 0, "fixed"): ("2001-12-31", "", "Windows 95 OSR2"),
    ("Windows 98", 0, "fixed"): ("2006-07-11", "", "Windows 98"),
    ("Windows 98 Second Edition", 0, "fixed"): ("2006-07-11", "", "Windows 98 Second Edition"),
    ("Windows Me", 0, "fixed"): ("2006-07-11", "", "Windows Me"),
    ("Windows NT 4.0 Workstation", 6, "fixed"):
        ("2004-06-30", "", "Windows NT 4.0 Workstation, Service Pack 6"),
    ("Windows NT 4.0 Server", 6, "fixed"): ("2004-12-31", "", "Windows NT 4.0 Server, Service Pack 6"),
    ("Windows 2000 Professional", 4, "fixed"):
        ("2010-07-13", "", "Windows 2000 Professional, Service Pack 4"),
    ("Windows 2000 Server", 4, "fixed"): ("2010-07-13", "", "Windows 2000 Server, Service Pack 4"),
    ("Windows XP", 3, "fixed"): ("2014-04-08", "", "Windows XP, Service Pack 3"),
    ("Windows XP", 2, "fixed"): ("2010-07-13", "", "Windows XP, Service Pack 2"),
    ("Windows XP Professional x64 Edition", 2, "fixed"):
        ("2014-04-08", "", "Windows XP Professional x64 Edition, Service Pack 2"),
    ("Windows Server 2003", 2, "fixed"): ("2015-07-14", "", "Windows Server 2003, Service Pack 2"),
    ("Windows Vista", 2, "fixed"): ("2017-04-11", "", "Windows Vista, Service Pack 2"),
    ("Windows Server 2008", 2, "fixed"):
        ("2020-01-14", "2023-01-10", "Windows Server 2008, Service Pack 2"),
    ("Windows 7", 1, "fixed"): ("2020-01-14", "2023-01-10", "Windows 7, Service Pack 1"),
    ("Windows Server 2008 R2", 1, "fixed"):
        ("2020-01-14", "2023-01-10", "Windows Server 2008 R2, Service Pack 1"),
    ("Windows 8", 0, "fixed"): ("2016-01-12", "", "Windows 8"),
    ("Windows 8.1", 0, "fixed"): ("2023-01-10", "", "Windows 8.1"),
    ("Windows Server 2012", 0, "fixed"): ("2023-10-10", "2026-10-13", "Windows Server 2012"),
    ("Windows Server 2012 R2", 0, "fixed"): ("2023-10-10", "2026-10-13", "Windows Server 2012 R2"),
    ("Windows Server 2016", 0, "server-ltsc"):
        ("2027-01-12", "2030-01-12", "Windows Server 2016, Long-Term Servicing Channel"),
    ("Windows Server 2019", 0, "server-ltsc"):
        ("2029-01-09", "", "Windows Server 2019, Long-Term Servicing Channel"),
    ("Windows Server 2022", 0, "server-ltsc"):
        ("2031-10-14", "", "Windows Server 2022, Long-Term Servicing Channel"),
    ("Windows Server 2025", 0, "server-ltsc"):
        ("2034-11-14", "", "Windows Server 2025, Long-Term Servicing Channel"),
    ("Windows 10", "1903", ""): ("2020-12-08", "", "every edition of version 1903"),
    ("Windows 10", "22H2", ""): ("2025-10-14", "2028-10-10", "every edition of version 22H2"),
    # Home and Pro end in 2026, Enterprise in 2027, LTSC in 2029: no edition, no date.
    ("Windows 11", "24H2", ""): ("", "", ""),
}
SERVERS_LTSC = {"Windows Server 2016", "Windows Server 2019", "Windows Server 2022",
                "Windows Server 2025"}


def expected_support(release, service_pack, feature_update, today, build=0, ubr=0):
    """The JSON's "support" for a machine of that build and UBR, on the day today
    ("2026-12-17")."""
    digits = "".join(c for c in service_pack.split(" ")[-1] if c.isdigit()) \
        if service_pack.startswith("Service Pack ") else ""
    if release in ("Windows 10", "Windows 11"):
        key, channel = feature_update, ""
    else:
        key = int(digits or 0)
        channel = "server-ltsc" if release in SERVERS_LTSC else "fixed"
    if (release, key, channel) not in LIFECYCLE:
        raise Unknown(f"the lifecycle of {release} {key} {channel!r}")
    end, esu, scope = LIFECYCLE[(release, key, channel)]
    state = "unknown" if not end else "supported" if today <= end else "ended"
    # The table's one row without a date is of an edition that names no channel.
    return {"state": state, "channel": channel, "securityUpdatesEnd": end,
            "extendedSecurityUpdatesEnd": esu, "scope": scope, "tableDate": "2026-08",
            "reason": "" if end else "edition-names-no-channel",
            "extendedSecurityUpdates": extended(build, ubr, state, end, esu, today)}


def extended(build, ubr, state, end, esu, today):
    """Whether the machine installs Extended Security Updates: updates are cumulative, so it does
    when an update of its build at or below its UBR holds fixes released after the end, as the
    updates table's source dates them."""
    if not end:
        return "unknown"
    if not esu:
        return "not-sold"
    rows = [r for r in updates.read(updates.SOURCE).rows.values() if r["build"] == build]
    after = [r["ubr"] for r in rows
             if (updates.fixes_of(r, rows) or {"released": None})["released"] and
             updates.fixes_of(r, rows)["released"].isoformat() > end]
    if any(first <= ubr for first in after):
        return "lapsed" if today > esu else "installed"
    return "not-installed" if after or state == "supported" else "unknown"


def expected_update(build, ubr, support):
    """osinfo's "update" for a machine: its build and UBR in the updates table's source, whose
    rules tools/updates.py states and osinfo's own copy follows."""
    table = updates.read(updates.SOURCE)
    line = table.line_of(build, ubr)
    rows = sorted((r for r in table.rows.values() if (r["build"], r["line"]) == (build, line)),
                  key=lambda r: r["ubr"])
    update = {"state": "build-not-in-table", "released": "", "kb": "", "kind": "",
              "newerSecurityUpdates": None, "extendedSecurityUpdates": False,
              "tableDate": updates.table_date(table)}
    if not rows:
        return update
    security = [r for r in rows if r["kind"] == "security"]
    row = next((r for r in rows if r["ubr"] == ubr), None)
    if ubr > rows[-1]["ubr"]:
        update.update(state="newer-than-table", newerSecurityUpdates=0)
    elif row is None:
        update.update(state="not-listed",
                      newerSecurityUpdates=len([r for r in security if r["ubr"] > ubr]))
    else:
        update.update(state="listed", released=row["released"].isoformat(), kb=row["kb"],
                      kind=row["kind"], newerSecurityUpdates=len(updates.lacked(row, security)))
    # The record's answer, which the support's statement above makes.
    update["extendedSecurityUpdates"] = support["extendedSecurityUpdates"] in ("installed",
                                                                              "lapsed")
    return update


class Unknown(Exception):
    """The prefix answered with a value these tables do not have."""


def expected(raw, program_architecture, wine=None, today=None):
    """osinfo's JSON for the probe's reading, for a program of that architecture; wine: the
    JSON's "wine" object, as the Wine running it names itself and its host, or None off Wine."""
    num = lambda name: int(raw.get(name, "0"))
    lines, error = report(raw)
    if error or len(lines) != 31:
        raise Unknown(f"the report stops: {error}")
    value = lambda label: next(l for l in lines if l.startswith(label.ljust(22)))[25:]
    platform = num("platform")
    if platform == 2 and raw.get("rtl.platform") == "2":
        major, minor, build = num("rtl.major"), num("rtl.minor"), num("rtl.build")
    else:
        major, minor = num("major"), num("minor")
        build = num("build") & 0xFFFF if platform == 1 else num("build")
    server = value("IsServer") == "True"
    service_pack = value("ServicePack")

    if platform == 1:
        plain, later = NINE_X[minor]
        release = later if service_pack in ("OSR2", "SE") else plain
    elif (major, minor) == (10, 0):
        release = (SERVERS_10.get(build, "Windows Server") if server
                   else "Windows 11" if build >= 22000 else "Windows 10")
    else:
        release = NT[(major, minor)][1 if server else 0]
        if release == "Windows Server 2003":
            if num("ex.suite") & 0x8000:
                release = "Windows Home Server"
            elif num("serverR2"):
                release = "Windows Server 2003 R2"

    feature_update = ""
    if platform == 2 and major >= 10:
        feature_update = (FEATURE_UPDATES.get(build) if (major, minor) == (10, 0) else None) or \
            raw.get("reg.DisplayVersion") or raw.get("reg.ReleaseId") or ""

    if platform == 2 and major >= 6 and "productInfo" in raw:
        if num("productInfo") not in EDITIONS:
            raise Unknown(f"PRODUCT_ value {num('productInfo'):#x}")
        edition = EDITIONS[num("productInfo")]
    else:
        edition = value("Edition")

    if "wow64.nativeMachine" in raw:
        native = MACHINES.get(num("wow64.nativeMachine"), "unknown")
        process = MACHINES.get(num("wow64.processMachine"), "unknown") \
            if num("wow64.processMachine") else program_architecture
    else:
        native = PROCESSORS.get(num("nativeArchitecture"), "unknown") \
            if "nativeArchitecture" in raw else program_architecture
        process = program_architecture

    ubr = num("reg.UBR") if platform == 2 else 0
    name = PRODUCT_NAMES.get((release, edition)) or " ".join(filter(None, [release, edition]))
    if release == "Windows Home Server":
        name = release
    if feature_update:
        name += ", version " + feature_update
    if platform == 2 and raw.get("csd"):
        name += ", " + service_pack
    if major >= 10:
        name += f" (OS build {build}" + (f".{ubr}" if ubr else "") + ")"
    else:
        name += f" (build {build})"
    name += f", {process} program on {native} Windows"
    if wine:
        host = " ".join(filter(None, [wine["hostSystem"], wine["hostRelease"]]))
        name += f", on Wine {wine['version']}" + (f" ({host})" if host else "")
    support = expected_support(release, raw.get("csd", "") if platform == 2 else "",
                               feature_update, today or utc_today(), build, ubr)
    return {
        "name": name,
        "release": release,
        "version": f"{major}.{minor}.{build}",
        "build": build,
        "ubr": ubr,
        "featureUpdate": feature_update,
        "edition": edition,
        "productType": value("ProductType"),
        "server": server,
        "wow64": value("IsWOW64") == "True",
        "processArchitecture": process,
        "nativeArchitecture": native,
        "wine": wine,
        "compatibilityLayer": None,
        "support": support,
        # The matrix's prefixes wait for no restart; each sign is kept from its Windows on.
        "restart": {"pending": False,
                    "windowsUpdate": False if platform == 2 and major >= 5 else None,
                    "servicing": False if platform == 2 and major >= 6 else None,
                    "fileRenames": False},
        # Wine 8 has no GetFirmwareType, and its registry none of the values.
        "secureBoot": dict.fromkeys(["firmware", "firmwareType", "state", "uefiSecureBootEnabled",
                                     "status", "error", "capable", "availableUpdates"]),
        "report": lines,
        "update": expected_update(build, ubr, support),
    }
