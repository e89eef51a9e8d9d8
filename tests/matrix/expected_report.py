#!/usr/bin/env python3
"""The report the rules give for raw version values, written apart from the
program: tables of the rules, applied to what the probe printed (name=value
lines on standard input). Prints the expected report lines."""
import sys

PRODUCT = {  # (platform, major, minor)
    (1, 4, 0): "osWin95", (1, 4, 10): "osWin98", (1, 4, 90): "osWinMe",
    (2, 4, 0): "osWinNT4", (2, 5, 0): "osWin2000", (2, 5, 1): "osWinXP",
    (2, 5, 2): "osWinServer2003", (2, 6, 0): "osVista", (2, 6, 1): "osSeven",
    (2, 7, 0): "osVista", (2, 7, 1): "osVista", (2, 7, 2): "osWinServer2003",
}
EX_PRODUCT_TYPE = {1: "ptNTWorkstation", 2: "ptNTDomainController", 3: "ptNTServer"}
REG_PRODUCT_TYPE = {"WINNT": "ptNTWorkstation", "LANMANNT": "ptNTServer",
                    "SERVERNT": "ptNTAdvancedServer"}
SERVERS = {"ptNTServer", "ptNTDomainController", "ptNTAdvancedServer"}
# Edition tables: (test, text), first match wins; a test is a suite bit, a
# metric name, or None for "otherwise".
SERVER_EDITION = {
    "osWinNT4": [(0x0002, "Server 4.0, Enterprise Edition"), (None, "Server 4.0")],
    "osWin2000": [(0x0080, "Datacenter Server"), (0x0002, "Advanced Server"),
                  (None, "Standard Edition")],
    "osWinServer2003": [(0x0080, "DataCenter Edition"), (0x0002, "Enterprise Edition"),
                        (0x0400, "Web Edition"), (None, "Standard Edition")],
}
WORKSTATION_EDITION = {
    "osWinNT4": [(None, "Workstation 4.0")],
    "osWin2000": [(None, "Professional")],
    "osWinXP": [("mediaCenter", "Media Center Edition"), ("tablet", "Tablet PC Edition"),
                (0x0200, "Home Edition"), (None, "Professional")],
}
NO_EX_EDITION = {"ptNTWorkstation": "WorkStation", "ptNTServer": "Server",
                 "ptNTAdvancedServer": "Advanced Server"}
TYPE_ERROR = "Type de donn\xe9es incorrect pour 'ProductType'"
REG_SZ, REG_EXPAND_SZ = 1, 2


class Stop(Exception):
    """A query raised: the report ends before the step that asked."""


def parse(text):
    raw = {}
    for line in text.split("\n"):
        if "=" in line:
            name, value = line.split("=", 1)
            raw[name] = value
    return raw


def report(raw):
    num = lambda name: int(raw.get(name, "0"))
    platform, major, minor = num("platform"), num("major"), num("minor")
    build = num("build") & 0xFFFF if platform == 1 else num("build")
    csd = raw.get("csd", "")
    have_ex = "ex.productType" in raw
    sp_major, sp_minor = (num("ex.spMajor"), num("ex.spMinor")) if have_ex else (0, 0)
    suite, ex_type = (num("ex.suite"), num("ex.productType")) if have_ex else (0, 0)
    metric = {"tablet": num("tablet") != 0, "mediaCenter": num("mediaCenter") != 0}
    product = PRODUCT.get((platform, major, minor), "osUnknown")

    def reg_product_type():
        if "reg.ProductType.type" not in raw or num("reg.ProductType.size") == 0:
            return "ptUnknown"
        if num("reg.ProductType.type") not in (REG_SZ, REG_EXPAND_SZ):
            raise Stop(TYPE_ERROR)
        text = raw["reg.ProductType.data"].split("\0")[0]
        return REG_PRODUCT_TYPE.get(text.upper(), "ptUnknown")

    def product_type():
        if platform != 2:
            return "ptNA"
        if have_ex:
            return EX_PRODUCT_TYPE.get(ex_type, "ptUnknown")
        return reg_product_type()

    def first(rows):
        for test, text in rows:
            if test is None or (metric[test] if isinstance(test, str) else suite & test):
                return text
        return ""

    def edition():
        if platform != 2:
            return ""
        if not have_ex:
            text = NO_EX_EDITION.get(reg_product_type(), "")
            return f"{text} {major}.{minor}" if text else ""
        table = SERVER_EDITION if product_type() in SERVERS else WORKSTATION_EDITION
        return first(table.get(product, []))

    def service_pack():
        if platform == 1:
            letter = csd.lstrip(" ")[:1].upper()
            if product == "osWin95" and letter in ("B", "C"):
                return "OSR2"
            if product == "osWin98" and letter == "A":
                return "SE"
            return ""
        if platform == 2:
            sp6a = (product == "osWinNT4" and csd.upper() == "SERVICE PACK 6"
                    and "reg.Q246009" in raw)
            return "Service Pack 6a" if sp6a else csd
        return ""

    def wow64():
        if "wow64.call" not in raw:
            return False
        if num("wow64.call") == 0:
            raise Stop("Bad process handle")
        return num("wow64") != 0

    bool_text = lambda b: "True" if b else "False"
    steps = [
        ("heading", "TOSInfo methods"),
        ("IsWin9x", lambda: bool_text(platform == 1)),
        ("IsWinNT", lambda: bool_text(platform == 2)),
        ("IsServer", lambda: bool_text(product_type() in SERVERS)),
        ("IsTablet", lambda: bool_text(metric["tablet"])),
        ("IsMediaCenter", lambda: bool_text(metric["mediaCenter"])),
        ("IsWOW64", lambda: bool_text(wow64())),
        ("Product", lambda: product),
        ("BuildNumber", lambda: str(build)),
        ("ServicePack", service_pack),
        ("ServicePackMajor", lambda: str(sp_major)),
        ("ServicePackMinor", lambda: str(sp_minor)),
        ("ProductType", product_type),
        ("Edition", edition),
        ("blank", None),
        ("heading", "Torvak RTL Win32XXX Globals"),
        ("Win32Platform", lambda: str(platform)),
        ("Win32MajorVersion", lambda: str(major)),
        ("Win32MinorVersion", lambda: str(minor)),
        ("Win32BuildNumber", lambda: str(build)),
        ("Win32CSDVersion", lambda: csd),
        ("blank", None),
        ("heading", "Extended Win32XXX Globals"),
        ("Win32HaveExInfo", lambda: bool_text(have_ex)),
        ("Win32ServicePackMajor", lambda: str(sp_major)),
        ("Win32ServicePackMinor", lambda: str(sp_minor)),
        ("Win32SuiteMask", lambda: str(suite)),
        ("Win32ProductType", lambda: str(ex_type)),
    ]
    lines = []
    try:
        for label, value in steps:
            if label == "heading":
                lines += [value, "-" * len(value)]
            elif label == "blank":
                lines.append("")
            else:
                lines.append(label.ljust(22) + " : " + value())
    except Stop as stop:
        return lines, str(stop)
    return lines, None


if __name__ == "__main__":
    lines, error = report(parse(sys.stdin.buffer.read().decode("latin-1")))
    sys.stdout.buffer.write("".join(l + "\n" for l in lines).encode("latin-1"))
    if error:
        print(f"stopped: {error}", file=sys.stderr)
