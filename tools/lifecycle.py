#!/usr/bin/env python3
"""tools/lifecycle.py rules [--output FILE] [TABLE...] | write | check: the lifecycle table's
two forms, made from its one source, library/lifecycle/lifecycle.tsv.

  rules [--output FILE [--fresh]] [TABLE...]
                    prints (or writes to FILE, replaced whole, and only once every row is read)
                    the rules that a fleet's Prometheus loads (the file
                    prometheus/zorvik_lifecycle.rules.yml): one constant series a row, with its
                    release, its build or service pack and its channel. Given tables, their rows
                    are read after the source's and take the place of its rows of the same
                    release, channel and key: a row of a new feature update, or a changed date.
                    The file keeps, in comments of its own ("#= " and the row), every row that it
                    holds beyond the source; the next run into the same FILE reads them after
                    the source and before its tables, so that no earlier table's row is lost.
                    --fresh starts over from the source and the tables given.
  write             writes that file and osinfo's own table (library/lifecycle/LifecycleRows.inc).
  check             says whether both files are what the source makes (exit status 1 if not).

The server's rows are the dates that osinfo's table gives each machine: a row a release, key and
channel that a machine can have, as osinfo picks them (the machine's channel's row, else the row
for every edition, else, for an edition that names no channel, the one date that all the rows of
its build share)."""
import datetime
import difflib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCE = os.path.join(ROOT, "library", "lifecycle", "lifecycle.tsv")
CXX = os.path.join(ROOT, "library", "lifecycle", "LifecycleRows.inc")
RULES = os.path.join(ROOT, "prometheus", "zorvik_lifecycle.rules.yml")

# The releases that rows may name, as osinfo names them, with the library's enumerators.
RELEASES = {
    "Windows 95": "wrWin95", "Windows 95 OSR2": "wrWin95OSR2", "Windows 98": "wrWin98",
    "Windows 98 Second Edition": "wrWin98SE", "Windows Me": "wrWinMe",
    "Windows NT 4.0 Workstation": "wrWinNT4Workstation", "Windows NT 4.0 Server": "wrWinNT4Server",
    "Windows 2000 Professional": "wrWin2000Professional",
    "Windows 2000 Server": "wrWin2000Server", "Windows XP": "wrWinXP",
    "Windows XP Professional x64 Edition": "wrWinXPx64",
    "Windows Server 2003": "wrWinServer2003", "Windows Home Server": "wrWinHomeServer",
    "Windows Vista": "wrWinVista", "Windows Server 2008": "wrWinServer2008",
    "Windows 7": "wrWin7", "Windows Server 2008 R2": "wrWinServer2008R2", "Windows 8": "wrWin8",
    "Windows Server 2012": "wrWinServer2012", "Windows 8.1": "wrWin81",
    "Windows Server 2012 R2": "wrWinServer2012R2", "Windows 10": "wrWin10",
    "Windows 11": "wrWin11", "Windows Server 2016": "wrWinServer2016",
    "Windows Server 2019": "wrWinServer2019", "Windows Server 2022": "wrWinServer2022",
    "Windows Server 2025": "wrWinServer2025", "Windows Server": "wrWinServerSemiAnnual",
}
# Releases serviced as another, which has their rows.
SERVICED_AS = {"Windows Server 2003 R2": "Windows Server 2003"}
CHANNELS = {"all": "chAll", "home-pro": "scHomePro", "enterprise-education": "scEnterpriseEducation",
            "ltsc": "scLtsc", "iot-ltsc": "scIotLtsc", "iot-core": "scIotCore",
            "server-ltsc": "scServerLtsc", "server-semi-annual": "scServerSemiAnnual",
            "server-annual": "scServerAnnual"}
# What a machine of Windows 10 or 11 can be told by its edition ("": none).
EDITION_CHANNELS = ["", "home-pro", "enterprise-education", "ltsc", "iot-ltsc", "iot-core"]
SERVER_LTSC = {"Windows Server 2016", "Windows Server 2019", "Windows Server 2022",
               "Windows Server 2025"}


class TableError(Exception):
    pass


def parse_date(text, where):
    try:
        return datetime.date.fromisoformat(text)
    except ValueError:
        raise TableError(f"{where}: {text!r} is not a date (YYYY-MM-DD)") from None


def read(path, rows=None, table_date=None, text=None):
    """The rows of a table file (or of text, named as path), as {(release, channel, key): row},
    after those given: a row is {"release", "channel", "key" ("build 19045", "sp 3", "any"),
    "end", "esu" (or None), "comment"}, in the order read. Raises TableError with the file and
    line of a bad row."""
    rows = dict(rows or {})
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    lines = text.split("\n")
    comment = None
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if not line.strip():
            continue
        if line.startswith("#"):
            comment = line[1:].strip()
            continue
        fields, _, note = line.partition("\t#")
        fields = fields.split("\t")
        if fields[0] == "table_date":
            table_date = fields[1]
            continue
        if len(fields) != 5:
            raise TableError(f"{where}: {len(fields)} fields, not 5 (release, channel, key, end, "
                             f"esu), separated by tabs")
        release, channel, key, end, esu = fields
        if release not in RELEASES:
            raise TableError(f"{where}: no release {release!r}; osinfo names "
                             f"{', '.join(sorted(RELEASES))}")
        if channel not in CHANNELS:
            raise TableError(f"{where}: no channel {channel!r}; there are "
                             f"{', '.join(CHANNELS)}")
        kind, _, number_text = key.partition(" ")
        if not (key == "any" or kind in ("build", "sp") and number_text.isdigit()
                and int(number_text) < 0xFFFF):
            raise TableError(f"{where}: the key {key!r} is not \"build N\", \"sp N\" or \"any\"")
        row = {"release": release, "channel": channel, "key": key,
               "end": parse_date(end, where),
               "esu": None if esu == "-" else parse_date(esu, where),
               "comment": comment, "note": note.strip()}
        comment = None
        rows.pop((release, channel, key), None)  # a later row takes an earlier one's place
        rows[(release, channel, key)] = row
    kinds = {}
    for row in rows.values():
        kind = row["key"].split(" ")[0]
        if kinds.setdefault(row["release"], kind) != kind:
            raise TableError(f"{path}: {row['release']}'s rows are keyed both by "
                             f"{kinds[row['release']]} and by {kind}")
    if table_date is None:
        raise TableError(f"{path}: no table_date line")
    return rows, table_date


def machine_channels(release, key):
    """The channels that a machine of the release and key has, as osinfo tells them."""
    if release in ("Windows 10", "Windows 11"):
        return EDITION_CHANNELS
    if release in SERVER_LTSC:
        return ["server-ltsc"]
    if release == "Windows Server":
        return ["server-annual" if key == "build 25398" else "server-semi-annual"]
    return ["fixed"]


def resolved(rows):
    """The date of each (release, key, machine channel) that the rows give a date, as osinfo's
    own lookup picks it: [(release, key, channel, row)]."""
    out = []
    releases = list(dict.fromkeys(row["release"] for row in rows.values()))
    for serviced, as_release in SERVICED_AS.items():
        if as_release in releases:
            releases.insert(releases.index(as_release) + 1, serviced)
    for release in releases:
        own = [row for row in rows.values() if row["release"] == SERVICED_AS.get(release, release)]
        for key in dict.fromkeys(row["key"] for row in own):
            of_key = [row for row in own if row["key"] == key]
            agree = len({(row["end"], row["esu"]) for row in of_key}) == 1
            for channel in machine_channels(release, key):
                # The fixed lifecycle's channel is the row for every edition.
                exact = next((row for row in of_key if row["channel"] == channel or
                              channel == "fixed" and row["channel"] == "all"), None)
                every = next((row for row in of_key if row["channel"] == "all"), None)
                row = exact or (every if channel else of_key[0] if agree else None)
                if row:
                    out.append((release, key, channel, row))
    return out


def seconds(date):
    return int(datetime.datetime(date.year, date.month, date.day,
                                 tzinfo=datetime.timezone.utc).timestamp())


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def rules(rows, table_date, sources):
    lines = [
        "# The lifecycle table, kept on the Prometheus server: until when each release gets",
        "# security updates, one constant series a row, as osinfo's own table of the same month",
        "# gives each machine its date. Made by tools/lifecycle.py from " + sources + ";",
        "# do not edit. Replace this file with one made from a newer table and reload Prometheus:",
        "# the rules of zorvik_osinfo.rules.yml then take each machine's date from it, whatever",
        "# osinfo the machine runs, and the machine's own date only where it has no row.",
        "# Labels: keyed_by (build, service_pack or release), release, build or service_pack,",
        "# channel (none where the machine's edition names none).",
        "groups:",
        "  - name: zorvik_lifecycle_table",
        "    rules:",
        "      - record: zorvik_lifecycle_table_info",
        "        expr: vector(1)",
        f"        labels: {{table_date: {quoted(table_date)}}}",
        "      # The first day of the month of the table's facts: how old the table is.",
        "      - record: zorvik_lifecycle_table_date_timestamp_seconds",
        f"        expr: vector({seconds(parse_date(table_date + '-01', 'table_date'))})",
        f"        labels: {{table_date: {quoted(table_date)}}}",
    ]
    for release, key, channel, row in resolved(rows):
        kind, _, number = key.partition(" ")
        labels = {"keyed_by": {"build": "build", "sp": "service_pack", "any": "release"}[kind],
                  "release": release}
        if kind == "build":
            labels["build"] = number
        elif kind == "sp":
            labels["service_pack"] = number
        if channel:
            labels["channel"] = channel
        text = ", ".join(f"{name}: {quoted(value)}" for name, value in labels.items())
        for metric, date in (("security_updates", row["end"]),
                             ("extended_security_updates", row["esu"])):
            if date is None:
                continue
            lines += [f"      - record: zorvik_lifecycle_{metric}_end_timestamp_seconds",
                      f"        expr: vector({seconds(date)})  # {date.isoformat()}",
                      f"        labels: {{{text}}}"]
    return "\n".join(lines) + "\n"


def cxx(rows, table_date):
    def day(date):
        return f"D({date.year}, {date.month}, {date.day})"
    lines = ["// osinfo's lifecycle table, made by tools/lifecycle.py from lifecycle.tsv, its one",
             "// source: edit that, then run tools/lifecycle.py write. Included by Support.cpp.",
             "",
             "// The month of the facts the table holds.",
             f"constexpr const char* kTableDate = {quoted(table_date)};",
             "",
             "constexpr Row kRows[] = {"]
    for row in rows.values():
        if row["comment"]:
            lines.append(f"    // {row['comment']}")
        kind, _, number = row["key"].partition(" ")
        key = "kAnyKey" if kind == "any" else number
        esu = day(row["esu"]) if row["esu"] else "0"
        line = (f"    {{{RELEASES[row['release']]}, {CHANNELS[row['channel']]}, {key}, "
                f"{day(row['end'])}, {esu}}},")
        lines.append(line + (f"  // {row['note']}" if row["note"] else ""))
    return "\n".join(lines + ["};", ""])


def write_whole(path, text):
    """Writes the file beside its place, then puts it there in one step: a reader (Prometheus
    reloading) finds the old file or the new one, never a part; on a failure, the old one."""
    new = f"{path}.{os.getpid()}.new"
    try:
        with open(new, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(new, path)
    finally:
        if os.path.exists(new):
            os.remove(new)


def write_made(files):
    """Writes each {path: text} whole, saying so."""
    for path, text in files.items():
        write_whole(path, text)
        print(f"wrote {os.path.relpath(path, ROOT)}")


def stale(files):
    """How many of the {path: text} differ from the files in place, each difference printed."""
    count = 0
    for path, text in files.items():
        have = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        if have != text:
            count += 1
            sys.stdout.writelines(difflib.unified_diff(
                have.splitlines(True), text.splitlines(True), path, "made from the source"))
    return count


# How a rules file keeps the rows it holds beyond the source: one comment line each.
KEPT = "#= "


def kept_text(path):
    """The rows that a rules file made here keeps, as a table's text; "" for none or no file."""
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as f:
        return "".join(line[len(KEPT):] for line in f if line.startswith(KEPT))


def keeping(lines):
    """The comment block that keeps those table lines in a rules file."""
    if not lines:
        return ""
    return ("# The rows beyond the source that made this file, in its form: the next\n"
            "# `rules --output` into this file reads them again, unless --fresh.\n" +
            "".join(f"{KEPT}{line}\n" for line in lines))


def output_arguments(args):
    """(FILE or None, fresh, the rest) of rules' arguments."""
    output, fresh = None, False
    if args[:1] == ["--output"] and len(args) >= 2:
        output, args = args[1], args[2:]
        if args[:1] == ["--fresh"]:
            fresh, args = True, args[1:]
    return output, fresh, args


def emit(text, output):
    """The rules on standard output, or written whole to output."""
    if output is None:
        sys.stdout.write(text)
    else:
        write_whole(output, text)


def made():
    rows, table_date = read(SOURCE)
    return {CXX: cxx(rows, table_date),
            RULES: rules(rows, table_date, "library/lifecycle/lifecycle.tsv")}


def main(args):
    try:
        if args and args[0] == "rules":
            output, fresh, tables = output_arguments(args[1:])
            source, source_date = read(SOURCE)
            rows, table_date = source, source_date
            kept = kept_text(output) if output and not fresh else ""
            if kept:
                rows, table_date = read(f"{output} (its kept rows)", rows, table_date, kept)
            for extra in tables:
                rows, table_date = read(extra, rows, table_date)
            names = ", ".join(["library/lifecycle/lifecycle.tsv"] +
                              (["the rows it kept"] if kept else []) +
                              [os.path.basename(extra) for extra in tables])
            beyond = ([f"table_date\t{table_date}"] if table_date != source_date else []) + [
                f"{row['release']}\t{row['channel']}\t{row['key']}\t{row['end'].isoformat()}\t"
                f"{row['esu'].isoformat() if row['esu'] else '-'}"
                for key, row in rows.items() if source.get(key) != row]
            emit(rules(rows, table_date, names) + keeping(beyond), output)
            return 0
        if args == ["write"]:
            write_made(made())
            return 0
        if args == ["check"]:
            if stale(made()):
                print("not what library/lifecycle/lifecycle.tsv makes: run tools/lifecycle.py write")
                return 1
            print("the lifecycle table's two forms are what its source makes")
            return 0
    except TableError as error:
        print(f"lifecycle.py: {error}", file=sys.stderr)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
