#!/usr/bin/env python3
"""tools/updates.py rules [--output FILE [--fresh]] [--from SOURCE] [TABLE...] | write | check [REFERENCE...]: the monthly
updates table's form for a fleet's Prometheus, made from its one source in the repository,
library/updates/windows-updates.tsv.

  rules [--output FILE [--fresh]] [TABLE...]
                    prints (or writes to FILE, replaced whole, and only once every row is read)
                    the rules that a fleet's Prometheus loads (the file
                    prometheus/zorvik_updates.rules.yml): for each update, constant series of
                    its day and of what a machine on it lacks; for each build and line, its
                    newest updates. Given tables, in the source's form, their rows are read after
                    the source's and take the place of its rows of the same build, UBR and line:
                    the month's new updates, with no new osinfo on any machine. The file keeps,
                    in comments of its own ("#= " and the row), every row and line that it holds
                    beyond the source; the next run into the same FILE reads them after the
                    source and before its tables, so that no month is lost by writing the next.
                    --fresh starts over from the source and the tables given. --from reads
                    SOURCE in place of the repository's table.
  write             writes that file, osinfo's copy of the table (osinfo/UpdateRows.inc), which
                    the npm package's osinfo.exe carries too, the library's first UBR of each
                    build that installs Extended Security Updates
                    (library/lifecycle/ExtendedUpdateRows.inc), and the rules of the tests' table
                    (prometheus/zorvik_updates.test.tsv, prometheus/zorvik_updates.test.rules.yml).
  check [REFERENCE...]
                    says whether it is what the source makes, and, given the tables the source
                    was copied from (../shared/reference/windows-updates.tsv and
                    windows-updates-added.tsv), whether the source holds each of their rows
                    (exit status 1 if not).

A line is the one build's updates that are compared with one another: the source's "line" rows
name a build's lines from their first UBR on, as build 26100's "server-2025" (Windows Server
2025, UBR 30000 and above) beside Windows 11 24H2 ("", below it); "" is a build's one line.

What a machine lacks: the security updates of its build and line with a higher UBR than its own;
on a hotpatch, those released after its day, since a hotpatch's UBR may be below its month's
security update, which holds the same fixes for the machines not enrolled in hotpatching.
Hotpatches themselves are never counted: every month that has one has a security update too."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import lifecycle  # noqa: E402
from lifecycle import (TableError, emit, parse_date, quoted, seconds, stale,  # noqa: E402
                       write_made)

SOURCE = os.path.join(ROOT, "library", "updates", "windows-updates.tsv")
RULES = os.path.join(ROOT, "prometheus", "zorvik_updates.rules.yml")
CXX = os.path.join(ROOT, "osinfo", "UpdateRows.inc")
ESU_CXX = os.path.join(ROOT, "library", "lifecycle", "ExtendedUpdateRows.inc")
TEST_SOURCE = os.path.join(ROOT, "prometheus", "zorvik_updates.test.tsv")
TEST_RULES = os.path.join(ROOT, "prometheus", "zorvik_updates.test.rules.yml")
KINDS = ("security", "preview", "out-of-band", "hotpatch")
COLUMNS = ("build", "ubr", "released", "kb", "kind", "line", "source", "note")
# The build of each release whose lifecycle rows go by service pack or by none, and which sells
# Extended Security Updates: the build whose updates say whether a machine installs them.
ESU_BUILDS = {"Windows 7": 7601, "Windows Server 2008": 6003, "Windows Server 2008 R2": 7601,
              "Windows Server 2012": 9200, "Windows Server 2012 R2": 9600,
              "Windows Server 2016": 14393}


# The source's mends of the table it was copied from: a fault of that table, and what the
# source holds instead.
MENDS = [("19045\t6466\t2025-11-11\tKB5071959:\t", "19045\t6466\t2025-11-11\tKB5071959\t")]


class Table:
    """A table's rows, {(build, ubr, line): row}, a row being {"build", "ubr" (numbers),
    "released" (a date), "kb" ("" where none is known), "kind", "line"}; and its lines,
    {build: (name, first UBR)}."""

    def __init__(self, rows=None, lines=None):
        self.rows = dict(rows or {})
        self.lines = dict(lines or {})

    def line_of(self, build, ubr):
        name, first = self.lines.get(build, ("", 0))
        return name if name and ubr >= first else ""


def read(path, table=None, mended=False, text=None):
    """The table of a file (or of text, named as path), after the one given, whose rows and lines
    its own replace; mended, with the source's mends of the reference made first. Raises
    TableError with the file and line of a bad row."""
    table = Table(table.rows if table else None, table.lines if table else None)
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    for fault, mend in MENDS if mended else ():
        text = text.replace(fault, mend)
    read_rows = []
    for number, text in enumerate(text.split("\n"), 1):
        where = f"{path}:{number}"
        if not text.strip() or text.startswith("#"):
            continue
        fields = text.split("\t")
        if fields[0] == "line":
            if not (len(fields) == 4 and fields[1].isdigit() and fields[2] and
                    fields[2].replace("-", "").isalnum() and fields[3].isdigit()):
                raise TableError(f"{where}: a line row is \"line\", a build, the line's name and "
                                 f"its first UBR, separated by tabs")
            table.lines[int(fields[1])] = (fields[2], int(fields[3]))
            continue
        if len(fields) != len(COLUMNS):
            raise TableError(f"{where}: {len(fields)} fields, not {len(COLUMNS)} "
                             f"({', '.join(COLUMNS)}), separated by tabs")
        build, ubr, released, kb, kind, line = fields[:6]
        if not (build.isdigit() and ubr.isdigit() and 0 < int(build) < 65536 and
                int(ubr) < 65536):
            raise TableError(f"{where}: the build and UBR {build!r}, {ubr!r} are not numbers "
                             f"below 65536")
        if kb and not (kb.startswith("KB") and kb[2:].isdigit() and int(kb[2:]) < 1 << 24):
            raise TableError(f"{where}: {kb!r} is not a KB article (KB5066791), nor empty")
        if kind not in KINDS:
            raise TableError(f"{where}: the kind {kind!r} is not one of {', '.join(KINDS)}")
        read_rows.append((where, {"build": int(build), "ubr": int(ubr),
                                  "released": parse_date(released, where), "kb": kb,
                                  "kind": kind, "line": line}))
    for where, row in read_rows:
        # The line follows from the UBR, as a machine's does: a row of another is a typing fault.
        if row["line"] != table.line_of(row["build"], row["ubr"]):
            named = table.lines.get(row["build"])
            raise TableError(f"{where}: the line {row['line']!r} is not that of UBR {row['ubr']} "
                             f"of build {row['build']}: " +
                             (f"{named[0]!r} from {named[1]} on, \"\" below" if named else
                              "the build has one line, \"\""))
        key = (row["build"], row["ubr"], row["line"])
        table.rows.pop(key, None)  # a later row takes an earlier one's place
        table.rows[key] = row
    return table


def fixes_of(row, updates):
    """The security update whose fixes the row holds: its own for a security update or hotpatch,
    the newest security update at or below its UBR for a preview or out-of-band one; or None."""
    if row["kind"] in ("security", "hotpatch"):
        return row
    return max((u for u in updates if u["kind"] == "security" and u["ubr"] <= row["ubr"]),
               key=lambda u: u["ubr"], default=None)


def lacked(row, security):
    """The security updates that a machine on the row lacks, of its build and line's, oldest
    first."""
    if row["kind"] == "hotpatch":
        return [later for later in security if later["released"] > row["released"]]
    return [later for later in security if later["ubr"] > row["ubr"]]


def table_date(table):
    """The month of the newest update the table holds: as far as its answers go."""
    return max(row["released"] for row in table.rows.values()).strftime("%Y-%m")


def labels(**values):
    return "{" + ", ".join(f"{name}: {quoted(str(value))}" for name, value in values.items()
                           if value != "") + "}"


def rule(metric, value, comment, label_text):
    return [f"      - record: {metric}",
            f"        expr: vector({value})" + (f"  # {comment}" if comment else ""),
            f"        labels: {label_text}"]


def by_line(table):
    """The rows of each build and line, by UBR: {(build, line): [row]}."""
    lines = {}
    for row in sorted(table.rows.values(), key=lambda r: (r["build"], r["line"], r["ubr"])):
        lines.setdefault((row["build"], row["line"]), []).append(row)
    return lines


def rules(table, sources, firsts=None):
    """The server's rules of the table; firsts: each ESU build's first UBR that installs them
    (first_esu_ubrs), where the table is dated as the lifecycle table is."""
    date = table_date(table)
    lines = [
        "# The monthly updates table, kept on the Prometheus server: each Windows 10, 11 and Server",
        "# update's day, KB article and kind, and what a machine on it lacks, as constant series that",
        "# zorvik_osinfo.rules.yml joins to each machine's build and UBR. Made by tools/updates.py",
        f"# from {sources}; do not edit. Replace this file with one made from a newer table and",
        "# reload Prometheus: no machine needs a new osinfo. A table is only as current as its",
        f"# newest row, of {date}: zorvik_updates_table_info says so.",
        "# Labels: build, ubr, line (a build's line from its first UBR on, as server-2025 for Windows",
        "# Server 2025's own updates of build 26100; none for a build's one line), kb (none where",
        "# unknown), kind (security, preview, out-of-band, hotpatch).",
        "# zorvik_update_first_extended_security_ubr: the first UBR of each build whose release sells",
        "# Extended Security Updates (library/lifecycle/lifecycle.tsv) that holds fixes released",
        "# after the release's last day; the library has the same (ExtendedUpdateRows.inc).",
        "groups:",
        "  # The table changes only with the file: once a minute keeps every series fresh.",
        "  - name: zorvik_updates_table",
        "    interval: 1m",
        "    rules:",
    ]
    for build, (name, first) in sorted(table.lines.items()):
        lines += rule("zorvik_update_line_first_ubr", first, "", labels(build=build, line=name))
    for build, first in sorted((firsts or {}).items()):
        lines += rule("zorvik_update_first_extended_security_ubr", first, "", labels(build=build))
    for (build, line), updates in by_line(table).items():
        security = [row for row in updates if row["kind"] == "security"]
        newest = updates[-1]
        lines += rule("zorvik_update_newest_ubr", newest["ubr"], newest["kb"],
                      labels(build=build, line=line))
        if security:
            lines += rule("zorvik_update_newest_security_released_timestamp_seconds",
                          seconds(security[-1]["released"]), security[-1]["released"].isoformat(),
                          labels(build=build, line=line, ubr=security[-1]["ubr"],
                                 kb=security[-1]["kb"]))
        for row in updates:
            key = labels(build=build, ubr=row["ubr"], line=line)
            lines += rule("zorvik_update_released_timestamp_seconds", seconds(row["released"]),
                          row["released"].isoformat(),
                          labels(build=build, ubr=row["ubr"], line=line, kb=row["kb"],
                                 kind=row["kind"]))
            fixes = fixes_of(row, updates)
            if fixes:
                lines += rule("zorvik_update_security_fixes_released_timestamp_seconds",
                              seconds(fixes["released"]), fixes["released"].isoformat(), key)
            newer = lacked(row, security)
            lines += rule("zorvik_update_newer_security_updates", len(newer), "", key)
            if newer:
                first = min(newer, key=lambda r: r["released"])
                lines += rule("zorvik_update_next_security_released_timestamp_seconds",
                              seconds(first["released"]),
                              f"{first['kb'] or 'no KB'}, {first['released'].isoformat()}", key)
    # The newest row's day: how old the table is.
    newest = max(row["released"] for row in table.rows.values())
    lines += rule("zorvik_updates_table_newest_released_timestamp_seconds", seconds(newest),
                  newest.isoformat(), labels(table_date=date))
    # Last: each of the group's evaluations records it once every row is recorded, so that the
    # rules that wait for the table see all of it.
    lines += ["      - record: zorvik_updates_table_info", "        expr: vector(1)",
              f"        labels: {{table_date: {quoted(date)}}}"]
    return "\n".join(lines) + "\n"


def day(date):
    return date.year * 10000 + date.month * 100 + date.day


def cxx(table):
    """osinfo's own copy of the table, for its "Update:" and "Support:" lines."""
    lines = [
        "// The monthly updates table, osinfo's own copy for its \"Update:\" and \"Support:\" lines.",
        "// Made by tools/updates.py from library/updates/windows-updates.tsv; do not edit.",
        f"constexpr const char kUpdatesTableDate[] = \"{table_date(table)}\";",
        "// Each build's named line from its first UBR on: build, first UBR.",
        "constexpr UpdateLineStart kUpdateLineStarts[] = {",
    ]
    lines += [f"    {{{build}, {first}}}," for build, (_, first) in sorted(table.lines.items())]
    lines += [
        "};",
        "// build, UBR, KB article (0: none known), kind (0 security, 1 preview, 2 out-of-band,",
        "// 3 hotpatch), line (1: the build's named line), day of release (YYYYMMDD): by build, line",
        "// and UBR.",
        "constexpr UpdateRow kUpdateRows[] = {",
    ]
    for (build, line), updates in by_line(table).items():
        for row in updates:
            lines.append(f"    {{{build}, {row['ubr']}, {row['kb'][2:] or 0}, "
                         f"{KINDS.index(row['kind'])}, {1 if line else 0}, "
                         f"{day(row['released'])}}},")
    return "\n".join(lines + ["};", ""])


def esu_ends(lifecycle_rows):
    """The last day of security updates of each build whose release sells Extended Security
    Updates: {build: day}. Raises TableError for such a release of no known build, or a build
    whose channels' last days differ."""
    ends = {}
    for row in lifecycle_rows.values():
        if row["esu"] is None:
            continue
        kind, _, number = row["key"].partition(" ")
        build = int(number) if kind == "build" else ESU_BUILDS.get(row["release"])
        if build is None:
            raise TableError(f"{row['release']} sells Extended Security Updates, and "
                             f"tools/updates.py's ESU_BUILDS names no build of it")
        if ends.setdefault(build, row["end"]) != row["end"]:
            raise TableError(f"build {build}'s rows that sell Extended Security Updates end on "
                             f"{ends[build]} and {row['end']}")
    return ends


def first_esu_ubrs(table, ends):
    """The first UBR of each build whose release sells ESU that holds security fixes released
    after its release's last day, as the server's rules tell it from each update's fixes:
    {build: UBR}, for the builds of which the table has one. Raises TableError where the UBRs do
    not tell it (one below that holds such fixes, or one above that holds none), or for such a
    build of named lines."""
    firsts = {}
    for (build, line), updates in by_line(table).items():
        if build not in ends:
            continue
        if line or build in table.lines:
            raise TableError(f"build {build} sells Extended Security Updates and has named lines,"
                             f" which the library's first UBRs cannot tell apart")
        after = [row["ubr"] for row in updates
                 if (fixes_of(row, updates) or {"released": ends[build]})["released"] >
                 ends[build]]
        if not after:
            continue
        first = min(after)
        wrong = [row["ubr"] for row in updates if (row["ubr"] >= first) != (row["ubr"] in after)]
        if wrong:
            raise TableError(f"build {build}: UBR {wrong[0]} holds fixes "
                             f"{'after' if wrong[0] < first else 'before'} its release's last "
                             f"day {ends[build]}, on the other side of the first ESU UBR {first}")
        firsts[build] = first
    return firsts


def esu_cxx(firsts):
    """The library's rows: each build's first UBR that installs Extended Security Updates."""
    lines = [
        "// The first update of each build whose release sells Extended Security Updates that holds",
        "// security fixes released after its release's last day: a machine on it or a newer UBR",
        "// installs them. Made by tools/updates.py from library/updates/windows-updates.tsv and",
        "// library/lifecycle/lifecycle.tsv; do not edit. Included by Support.cpp.",
        "constexpr FirstExtendedUpdate kFirstExtendedUpdates[] = {",
    ]
    lines += [f"    {{{build}, {ubr}}}," for build, ubr in sorted(firsts.items())]
    return "\n".join(lines + ["};", ""])


def lifecycle_ends():
    """esu_ends() of the repository's lifecycle table."""
    return esu_ends(lifecycle.read(lifecycle.SOURCE)[0])


def made():
    firsts = first_esu_ubrs(read(SOURCE), lifecycle_ends())
    return {RULES: rules(read(SOURCE), "library/updates/windows-updates.tsv", firsts),
            CXX: cxx(read(SOURCE)),
            ESU_CXX: esu_cxx(firsts),
            TEST_RULES: rules(read(TEST_SOURCE), "prometheus/zorvik_updates.test.tsv")}


def held(source, references):
    """Whether the source holds every row of the references, read with its lines: an empty
    list, or what is missing or different."""
    problems = []
    for path in references:
        reference = read(path, Table(lines=source.lines), mended=True).rows
        missing = sorted(set(reference) - set(source.rows))
        other = sorted(k for k in set(reference) & set(source.rows)
                       if reference[k] != source.rows[k])
        if missing or other:
            problems.append(f"{path}: {len(missing)} of its rows missing ({missing[:3]}), "
                            f"{len(other)} different ({other[:3]})")
    return problems


def main(args):
    try:
        if args and args[0] == "rules":
            source = SOURCE
            output, fresh, tables = lifecycle.output_arguments(args[1:])
            if tables[:1] == ["--from"] and len(tables) >= 2:
                source, tables = tables[1], tables[2:]
            base = read(source)
            table = base
            kept = lifecycle.kept_text(output) if output and not fresh else ""
            if kept:
                table = read(f"{output} (its kept rows)", table, text=kept)
            for extra in tables:
                table = read(extra, table)
            names = ", ".join([os.path.relpath(source, ROOT) if source == SOURCE else
                               os.path.basename(source)] +
                              (["the rows it kept"] if kept else []) +
                              [os.path.basename(extra) for extra in tables])
            beyond = [f"line\t{build}\t{name}\t{first}"
                      for build, (name, first) in sorted(table.lines.items())
                      if base.lines.get(build) != (name, first)] + [
                f"{row['build']}\t{row['ubr']}\t{row['released'].isoformat()}\t{row['kb']}\t"
                f"{row['kind']}\t{row['line']}\t\t"
                for key, row in table.rows.items() if base.rows.get(key) != row]
            emit(rules(table, names, first_esu_ubrs(table, lifecycle_ends())) +
                 lifecycle.keeping(beyond), output)
            return 0
        if args == ["write"]:
            write_made(made())
            return 0
        if args[:1] == ["check"]:
            if stale(made()):
                print("not what library/updates/windows-updates.tsv makes: run tools/updates.py "
                      "write")
                return 1
            source = read(SOURCE)
            problems = held(source, args[1:])
            for problem in problems:
                print(f"library/updates/windows-updates.tsv does not hold {problem}")
            if problems:
                return 1
            print("the updates table's rules and copies are what its source makes" +
                  (f", and its {len(source.rows)} rows hold every row of "
                   f"{', '.join(os.path.basename(p) for p in args[1:])}" if args[1:] else ""))
            return 0
    except TableError as error:
        print(f"updates.py: {error}", file=sys.stderr)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
