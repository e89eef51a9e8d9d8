#!/usr/bin/env python3
"""doc_checks.py examples | figures | sizes PROGRAMS-DIR TWIN-PROGRAMS-DIR: what the pages say,
held to what the code and the build give.

  examples  the table rows that docs/fleets.md's examples add: run as the page gives them, each
            must add its row to the table's rules and change none of the source's (a new
            month's update of a UBR the table lacks and above its build's newest, on a day after
            the table's).
  figures   the counts that the pages give of the tests: the Windows versions Wine can be, and
            the machines of the fleet test; and each of osinfo's lines that a page shows
            ("Support: ...", "Update: ...", "Restart: ...", "Secure Boot: ..."), as the unit tests
            expect it, word for word.
  sizes     docs/proof.md's table of sizes: 1.3.0's column the files built, 1.2.0's the
            benchmark's figures of 1.2.0.
Prints each page's figure that is not so; exits with 1 when there is one."""
import datetime
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "matrix"))
sys.path.insert(0, os.path.join(ROOT, "tests", "prometheus"))


def page(name):
    return open(os.path.join(ROOT, name), encoding="utf-8").read()


def shell_lines(text, program):
    """The lines of the page's sh blocks that run program."""
    blocks = re.findall(r"^```sh\n(.*?)^```", text, re.S | re.M)
    return [line for block in blocks for line in block.splitlines()
            if line.split(" ", 1)[0] == program]


def example_rows(tool, printf):
    """The rows that the page's printf line writes, and the rules that tool makes of them, with
    and without them."""
    row = subprocess.run(["sh", "-c", printf.partition(" > ")[0]], capture_output=True,
                         text=True, check=True).stdout
    with tempfile.TemporaryDirectory() as scratch:
        table = os.path.join(scratch, "rows.tsv")
        with open(table, "w") as f:
            f.write(row)
        run = lambda *extra: subprocess.run(
            ["python3", os.path.join(ROOT, "tools", tool), "rules", *extra],
            capture_output=True, text=True, check=True).stdout
        return row, run(), run(table)


def next_month(tool, row):
    """A row of the month after the page's example row: its build's next UBR and the next month's
    second Tuesday for the updates table, the next build for the lifecycle table."""
    cells = row.rstrip("\n").split("\t")
    if tool == "updates.py":
        day = datetime.date.fromisoformat(cells[2])
        first = datetime.date(day.year + day.month // 12, day.month % 12 + 1, 1)
        tuesday = first + datetime.timedelta(days=(1 - first.weekday()) % 7 + 7)
        cells[1], cells[2], cells[3] = str(int(cells[1]) + 100), tuesday.isoformat(), ""
    else:
        cells[2] = f"build {int(cells[2].split()[1]) + 100}"
    return "\t".join(cells) + "\n"


def months_failures(tool, command, row):
    """The page's command run as a fleet runs it, a month and the month after into one file: the
    second must keep the first's row, and --fresh start over from the source."""
    failures = []
    second = next_month(tool, row)
    key = (lambda cells: f'ubr: "{cells[1]}"') if tool == "updates.py" else \
        (lambda cells: f'build: "{cells[2].split()[1]}"')
    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "server.rules.yml")
        for name, text in (("first.tsv", row), ("second.tsv", second)):
            with open(os.path.join(scratch, name), "w") as f:
                f.write(text)
        run = lambda *args: subprocess.run(
            ["python3", os.path.join(ROOT, "tools", tool), "rules", "--output", output, *args],
            capture_output=True, text=True, check=True, cwd=scratch)
        run("first.tsv")
        run("second.tsv")
        rules = open(output).read()
        for month, text in (("first", row), ("second", second)):
            if key(text.split("\t")) not in rules:
                failures.append(f"docs/fleets.md: {command!r} for a month and then the next: the "
                                f"{month} month's row is not in the file")
        run("--fresh", "second.tsv")
        if key(row.split("\t")) in open(output).read():
            failures.append(f"docs/fleets.md: tools/{tool} rules --fresh kept an earlier month's "
                            f"row")
    return failures


def examples():
    import updates
    failures = []
    fleets = page("docs/fleets.md")
    for tool, table_key in (("updates.py", "updates"), ("lifecycle.py", "lifecycle")):
        uses = shell_lines(fleets, "tools/" + tool)
        if not uses:
            failures.append(f"docs/fleets.md: no example of tools/{tool}")
            continue
        name = shlex.split(uses[0])[-1]
        printf = next((line for line in shell_lines(fleets, "printf")
                       if line.endswith("> " + name)), None)
        if printf is None:
            failures.append(f"docs/fleets.md: no printf that writes {name}")
            continue
        row, before, after = example_rows(tool, printf)
        failures += months_failures(tool, uses[0], row)
        before_lines, after_lines = set(before.splitlines()), set(after.splitlines())
        added = [line for line in after_lines if line not in before_lines]
        gone = [line for line in before_lines if line not in after_lines
                and not line.startswith("#") and "table_date" not in line
                and "zorvik_updates_table_info" not in line]
        if not added:
            failures.append(f"docs/fleets.md: {row.strip()!r} adds nothing to {tool}'s rules")
        if table_key == "updates":
            cells = row.rstrip("\n").split("\t")
            build, ubr, day = int(cells[0]), int(cells[1]), datetime.date.fromisoformat(cells[2])
            source = updates.read(updates.SOURCE)
            ubrs = [u for (b, u, line) in source.rows if b == build and not line]
            newest = max(row["released"] for row in source.rows.values())
            if (build, ubr, "") in source.rows or ubr <= max(ubrs) or day <= newest:
                failures.append(f"docs/fleets.md: the new month's {build}.{ubr} of {day} is not "
                                f"above the table's newest {build}.{max(ubrs)} and its {newest}")
            if gone:
                failures.append(f"docs/fleets.md: {row.strip()!r} changes the table's rules: "
                                f"{gone[:3]}")
    return failures


NUMBERS = {"two": "2", "three": "3", "four": "4", "five": "5", "six": "6", "seven": "7",
           "eight": "8", "nine": "9", "ten": "10"}


def figures():
    import support_fleet
    import version_matrix
    alerts = page("prometheus/zorvik_osinfo.rules.yml").count("      - alert: ")
    # The tests that keep their servers' ports apart by one lock.
    locked = sum(len(names.split()) for names in re.findall(
        r"set_tests_properties\(([^)]*?) PROPERTIES[^)]*RESOURCE_LOCK loopback_ports",
        page("tests/prometheus/CMakeLists.txt")))
    versions = len(version_matrix.VERSIONS)
    machines = len([name for version in version_matrix.VERSIONS
                    for name in version_matrix.fleet_names(version)]) + len(support_fleet.PRESENTED)
    held = [("README.md", r"each of the (\d+) Windows\s+versions Wine can be", versions),
            ("README.md", r"a fleet of (\d+) emulated machines", machines),
            ("docs/proof.md", r"each of Wine's (\d+) Windows\s+versions", versions),
            ("docs/proof.md", r"All (\d+) match", versions),
            ("docs/proof.md", r"All (\d+) pass", versions),
            ("docs/dll.md", r"each of Wine's (\d+) Windows\s+versions", versions),
            ("docs/fleets.md", r"dashboard shows and holds (\w+) alerts", alerts),
            ("docs/building.md", r"and the (\w+) tests that start servers", locked),
            ("docs/proof.md", r"The (\w+) of them \(", locked)]
    failures = lines_failures()
    for name, pattern, want in held:
        found = re.findall(pattern, page(name))
        if not found:
            failures.append(f"{name}: no {pattern!r}")
        failures += [f"{name}: {pattern!r} says {got}, the code {want}"
                     for got in found if NUMBERS.get(got, got) != str(want)]
    return failures


def lines_failures():
    """osinfo's lines in the pages' text blocks that no unit test expects, word for word."""
    tests = ""
    unit = os.path.join(ROOT, "tests", "unit")
    for name in sorted(os.listdir(unit)):
        if name.endswith(".cpp"):
            # Adjacent string literals joined, as the compiler joins them.
            tests += re.sub(r'"\s*\n\s*"', "", open(os.path.join(unit, name)).read())
    failures = []
    pages = ["README.md", "npm/README.md"] + ["docs/" + name for name in
                                             sorted(os.listdir(os.path.join(ROOT, "docs")))
                                             if name.endswith(".md")]
    for name in pages:
        for block in re.findall(r"^```text\n(.*?)^```", page(name), re.S | re.M):
            for line in block.splitlines():
                if line.startswith(("Support: ", "Update: ", "Restart: ", "Secure Boot: ")) and \
                        '"' + line + '"' not in tests:
                    failures.append(f"{name}: no unit test expects {line!r}")
    return failures


def sizes(programs, twin):
    bench = page("bench/bench.sh")
    of_1_2_0 = dict(re.findall(r'size "stripped ([^"]+)" \S+ (\d+)', bench))
    files = {"i686 program": (os.path.join(programs, "app", "ZorvikDemo.exe"), "i686 program"),
             "i686 `osinfo`": (os.path.join(programs, "osinfo", "osinfo.exe"), "i686 osinfo"),
             "i686 `zorvik-osinfo.dll`": (os.path.join(programs, "dll", "zorvik-osinfo.dll"),
                                          "i686 zorvik-osinfo.dll"),
             "x86_64 `zorvik-osinfo.dll`": (os.path.join(twin, "dll", "zorvik-osinfo.dll"),
                                            "x86_64 zorvik-osinfo.dll")}
    rows = dict((row[0], row[1:]) for row in re.findall(
        r"^\| ([^|]+?) \| ([\d,]+) \| ([\d,]+) \|$", page("docs/proof.md"), re.M))
    failures = []
    for label, (path, bench_label) in files.items():
        if label not in rows:
            failures.append(f"docs/proof.md: no size of {label}")
            continue
        old, new = (int(cell.replace(",", "")) for cell in rows[label])
        built = os.path.getsize(path)
        if new != built:
            failures.append(f"docs/proof.md: {label} is {new:,} bytes; {path} is {built:,}")
        if bench_label in of_1_2_0 and old != int(of_1_2_0[bench_label]):
            failures.append(f"docs/proof.md: {label} of 1.2.0 is {old:,}; bench/bench.sh says "
                            f"{int(of_1_2_0[bench_label]):,}")
    return failures


def main(args):
    if args == ["examples"]:
        failures = examples()
    elif args == ["figures"]:
        failures = figures()
    elif len(args) == 3 and args[0] == "sizes":
        failures = sizes(*args[1:])
    else:
        sys.exit(__doc__)
    for failure in failures:
        print(failure)
    print(f"{args[0]}: {'every figure holds' if not failures else f'{len(failures)} wrong'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
