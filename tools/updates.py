#!/usr/bin/env python3
"""tools/updates.py rules [--output FILE] [--from SOURCE] [TABLE...] | write | check [REFERENCE]: the monthly
updates table's form for a fleet's Prometheus, made from its one source in the repository,
library/updates/windows-updates.tsv.

  rules [--output FILE] [TABLE...]
                    prints (or writes to FILE, replaced whole, and only once every row is read)
                    the rules that a fleet's Prometheus loads (the file
                    prometheus/zorvik_updates.rules.yml): for each update, constant series of
                    its day and of what a machine on it lacks; for each build and line, its
                    newest updates. Given tables, in the source's form, their rows are read after
                    the source's and take the place of its rows of the same build, UBR and line:
                    the month's new updates, with no new osinfo on any machine. --from reads
                    SOURCE in place of the repository's table.
  write             writes that file, osinfo's and the npm package's copies of the table
                    (osinfo/UpdateRows.inc, npm/updates.json), and the rules of the tests' table
                    (prometheus/zorvik_updates.test.tsv, prometheus/zorvik_updates.test.rules.yml).
  check [REFERENCE] says whether it is what the source makes, and, given the table the source was
                    copied from (../shared/reference/windows-updates.tsv), whether the source
                    holds its rows (exit status 1 if not).

A line is the one build's updates that are compared with one another: build 26100 has two from
2026, Windows 11 24H2 (UBR below 30000) and Windows Server 2025 ("server-2025", UBR 30000 and
above); "" is a build's one line."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from lifecycle import (TableError, emit, parse_date, quoted, seconds, stale,  # noqa: E402
                       write_made)

SOURCE = os.path.join(ROOT, "library", "updates", "windows-updates.tsv")
RULES = os.path.join(ROOT, "prometheus", "zorvik_updates.rules.yml")
CXX = os.path.join(ROOT, "osinfo", "UpdateRows.inc")
NPM = os.path.join(ROOT, "npm", "updates.json")
TEST_SOURCE = os.path.join(ROOT, "prometheus", "zorvik_updates.test.tsv")
TEST_RULES = os.path.join(ROOT, "prometheus", "zorvik_updates.test.rules.yml")
KINDS = ("security", "preview", "out-of-band")
LINES = ("", "server-2025")
COLUMNS = ("build", "ubr", "released", "kb", "kind", "line", "source", "note")


# The source's mends of the table it was copied from: a fault of that table, and what the
# source holds instead.
MENDS = [("19045\t6466\t2025-11-11\tKB5071959:\t", "19045\t6466\t2025-11-11\tKB5071959\t")]


def read(path, rows=None, mended=False):
    """The rows of a table file, as {(build, ubr, line): row} after those given: a row is
    {"build", "ubr" (numbers), "released" (a date), "kb", "kind", "line"}; mended, with the
    source's mends of the reference made first. Raises TableError with the file and line of a
    bad row."""
    rows = dict(rows or {})
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for fault, mend in MENDS if mended else ():
        text = text.replace(fault, mend)
    lines = text.split("\n")
    for number, text in enumerate(lines, 1):
        where = f"{path}:{number}"
        if not text.strip() or text.startswith("#"):
            continue
        fields = text.split("\t")
        if len(fields) != len(COLUMNS):
            raise TableError(f"{where}: {len(fields)} fields, not {len(COLUMNS)} "
                             f"({', '.join(COLUMNS)}), separated by tabs")
        build, ubr, released, kb, kind, line = fields[:6]
        if not (build.isdigit() and ubr.isdigit() and 0 < int(build) < 100000 and
                int(ubr) < 100000):
            raise TableError(f"{where}: the build and UBR {build!r}, {ubr!r} are not numbers")
        if not (kb.startswith("KB") and kb[2:].isdigit()):
            raise TableError(f"{where}: {kb!r} is not a KB article (KB5066791)")
        if kind not in KINDS:
            raise TableError(f"{where}: the kind {kind!r} is not one of {', '.join(KINDS)}")
        if line not in LINES:
            raise TableError(f"{where}: the line {line!r} is not one of {LINES}")
        key = (int(build), int(ubr), line)
        rows.pop(key, None)  # a later row takes an earlier one's place
        rows[key] = {"build": int(build), "ubr": int(ubr), "released": parse_date(released, where),
                     "kb": kb, "kind": kind, "line": line}
    return rows


def table_date(rows):
    """The month of the newest update the table holds: as far as its answers go."""
    return max(row["released"] for row in rows.values()).strftime("%Y-%m")


def labels(**values):
    return "{" + ", ".join(f"{name}: {quoted(str(value))}" for name, value in values.items()
                           if value != "") + "}"


def rule(metric, value, comment, label_text):
    return [f"      - record: {metric}",
            f"        expr: vector({value})" + (f"  # {comment}" if comment else ""),
            f"        labels: {label_text}"]


def rules(rows, sources):
    date = table_date(rows)
    lines = [
        "# The monthly updates table, kept on the Prometheus server: each Windows 10, 11 and Server",
        "# update's day, KB article and kind, and what a machine on it lacks, as constant series that",
        "# zorvik_osinfo.rules.yml joins to each machine's build and UBR. Made by tools/updates.py",
        f"# from {sources}; do not edit. Replace this file with one made from a newer table and",
        "# reload Prometheus: no machine needs a new osinfo. A table is only as current as its",
        f"# newest row, of {date}: zorvik_updates_table_info says so.",
        "# Labels: build, ubr, line (server-2025 for Windows Server 2025's own updates of build",
        "# 26100, none for a build's one line), kb, kind (security, preview, out-of-band).",
        "groups:",
        "  # The table changes only with the file: once a minute keeps every series fresh.",
        "  - name: zorvik_updates_table",
        "    interval: 1m",
        "    rules:",
        "      - record: zorvik_updates_table_info",
        "        expr: vector(1)",
        f"        labels: {{table_date: {quoted(date)}}}",
    ]
    by_line = {}
    for row in sorted(rows.values(), key=lambda r: (r["build"], r["line"], r["ubr"])):
        by_line.setdefault((row["build"], row["line"]), []).append(row)
    for (build, line), updates in by_line.items():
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
            newer = [later for later in security if later["ubr"] > row["ubr"]]
            lines += rule("zorvik_update_newer_security_updates", len(newer), "", key)
            if newer:
                lines += rule("zorvik_update_next_security_released_timestamp_seconds",
                              seconds(newer[0]["released"]),
                              f"{newer[0]['kb']}, {newer[0]['released'].isoformat()}", key)
    return "\n".join(lines) + "\n"


def by_line(rows):
    """The rows by build, line and UBR."""
    return sorted(rows.values(), key=lambda r: (r["build"], r["line"], r["ubr"]))


def cxx(rows):
    """osinfo's own copy of the table, for its "Update:" line."""
    lines = [
        "// The monthly updates table, osinfo's own copy for its \"Update:\" line. Made by",
        "// tools/updates.py from library/updates/windows-updates.tsv; do not edit.",
        f"constexpr const char kUpdatesTableDate[] = \"{table_date(rows)}\";",
        "// build, UBR, KB article, kind, line, day of release (YYYYMMDD): by build, line and UBR.",
        "constexpr UpdateRow kUpdateRows[] = {",
    ]
    for row in by_line(rows):
        released = row["released"]
        lines.append(f"    {{{row['build']}, {row['ubr']}, {row['kb'][2:]}, "
                     f"{KINDS.index(row['kind'])}, {LINES.index(row['line'])}, "
                     f"{released.year * 10000 + released.month * 100 + released.day}}},")
    return "\n".join(lines + ["};", ""])


def npm(rows):
    """The package's copy, for the same line: {"tableDate", "kinds", "lines": {"build" or "build
    line": [UBR, day of release (YYYYMMDD), KB number, kind's index, ...] by UBR}}, a line of
    the file each."""
    lines = {}
    for row in by_line(rows):
        released = row["released"]
        lines.setdefault(f"{row['build']} {row['line']}".strip(), []).extend(
            [row["ubr"], released.year * 10000 + released.month * 100 + released.day,
             int(row["kb"][2:]), KINDS.index(row["kind"])])
    text = ",\n".join(f"    {json.dumps(key)}: {json.dumps(numbers, separators=(',', ':'))}"
                       for key, numbers in lines.items())
    return (f'{{\n  "tableDate": {json.dumps(table_date(rows))},\n'
            f'  "kinds": {json.dumps(list(KINDS))},\n  "lines": {{\n{text}\n  }}\n}}\n')


def made():
    rows = read(SOURCE)
    return {RULES: rules(rows, "library/updates/windows-updates.tsv"), CXX: cxx(rows),
            NPM: npm(rows),
            TEST_RULES: rules(read(TEST_SOURCE), "prometheus/zorvik_updates.test.tsv")}


def main(args):
    try:
        if args and args[0] == "rules":
            output, source, tables = None, SOURCE, args[1:]
            if tables[:1] == ["--output"] and len(tables) >= 2:
                output, tables = tables[1], tables[2:]
            if tables[:1] == ["--from"] and len(tables) >= 2:
                source, tables = tables[1], tables[2:]
            rows = read(source)
            for extra in tables:
                rows = read(extra, rows)
            names = ", ".join([os.path.relpath(source, ROOT) if source == SOURCE else
                               os.path.basename(source)] +
                              [os.path.basename(extra) for extra in tables])
            emit(rules(rows, names), output)
            return 0
        if args == ["write"]:
            write_made(made())
            return 0
        if args[:1] == ["check"] and len(args) <= 2:
            if stale(made()):
                print("not what library/updates/windows-updates.tsv makes: run tools/updates.py "
                      "write")
                return 1
            if len(args) == 2:
                source, reference = read(SOURCE), read(args[1], mended=True)
                if source != reference:
                    missing = sorted(set(reference) - set(source))
                    other = sorted(k for k in set(reference) & set(source)
                                   if reference[k] != source[k])
                    print(f"library/updates/windows-updates.tsv is not {args[1]}: "
                          f"{len(missing)} of its rows missing ({missing[:3]}), {len(other)} "
                          f"different ({other[:3]}), {len(set(source) - set(reference))} more")
                    return 1
                print(f"the updates table's rules and copies are what its source makes, and the source "
                      f"holds {args[1]}'s {len(reference)} rows, {len(MENDS)} of them mended")
            else:
                print("the updates table's rules and copies are what its source makes")
            return 0
    except TableError as error:
        print(f"updates.py: {error}", file=sys.stderr)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
