"""esu_same.py FAKE_ANSWERS: the library and the server's rules give each machine the same answer
to "does it install Extended Security Updates, and does it still get security updates?".

For each build whose release sells ESU and of which the updates table has an ESU update (the
library's first UBRs, from tools/updates.py), machines on its first ESU UBR, on the UBR just below
it, on the UBR just above it (which the table does not date) and on a UBR newer than the table,
each asked on the ESU's last day and on the day after it.
The library answers on a fake machine (FAKE_ANSWERS, the native build's fake_answers): its JSON's
support.extendedSecurityUpdates, and its Prometheus text, which is what the server gets. promtool
evaluates the shipped zorvik_osinfo.rules.yml on that text, with the lifecycle and updates tables
made from their sources, cut to the build's rows and its release's. Every date of the tables and
the machines is moved back by the same whole number of days, so that promtool's clock, which
starts at 1970, reaches the ESU's last day on its first day: the rules compare days only with one
another and with that clock.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import lifecycle  # noqa: E402
import updates  # noqa: E402

# A machine of each ESU build: its version, product type and GetProductInfo value.
MACHINES = {19045: ("10.0.19045", 1, 0x30), 9200: ("6.2.9200", 3, 0x07),
            9600: ("6.3.9600", 3, 0x07)}
DAY = datetime.timedelta(days=1)


def library(fake_answers, build, ubr, day):
    """The library's answer on that machine and day, and its Prometheus text."""
    version, product_type, product = MACHINES[build]
    out = subprocess.run([fake_answers, version, str(product_type), hex(product), str(ubr),
                          day.isoformat()], capture_output=True, text=True, check=True).stdout
    text, _, prometheus = out.partition("\n--\n")
    return json.loads(text)["support"]["extendedSecurityUpdates"], prometheus


def moved_series(prometheus, instance, shift):
    """The Prometheus text as promtool's input series, labelled with the instance, each
    timestamp moved back by shift."""
    series = []
    for line in prometheus.splitlines():
        if not line or line.startswith("#"):
            continue
        name, value = line.rsplit(" ", 1)
        if name.split("{")[0].endswith("_timestamp_seconds"):
            value = str(int(float(value)) - int(shift.total_seconds()))
        labels = f'instance="{instance}",job="fleet"'
        name = name[:-1] + "," + labels + "}" if name.endswith("}") else name + "{" + labels + "}"
        series.append({"series": name, "values": value})
    return series


def server_failures(cases, shift, table, lifecycle_rows, table_date, fake_answers):
    """promtool's verdict on the cases, [(instance, build, ubr, day)] of one build, with the
    tables' dates and the machines' moved back by shift: [] when the server's records say what
    the library says of each."""
    series, tests, failures = [], [], []
    for instance, build, ubr, day in cases:
        answer, prometheus = library(fake_answers, build, ubr, day)
        print(f"{instance}: the library says {answer}")
        if answer not in ("installed", "lapsed", "not-installed"):
            failures.append(f"{instance}: the library says {answer!r}, which no case expects")
            continue
        series += moved_series(prometheus, instance, shift)
        seconds = int(datetime.datetime.combine(day - shift, datetime.time(),
                                                datetime.timezone.utc).timestamp())
        # The library's answer, as the server's records must say it.
        expected = {
            "instance:zorvik_windows_extended_security_updates:info": answer == "installed",
            "instance:zorvik_windows_unsupported:info": answer != "installed",
            # It installs them: its last day is the ESU's.
            "instance:zorvik_windows_support_end:timestamp_seconds == on (instance, job) "
            "instance:zorvik_windows_extended_security_updates_end:timestamp_seconds":
                answer != "not-installed",
        }
        for expr, present in expected.items():
            tests.append({"expr": f"count by (instance) (({expr}) and on (instance) "
                                  f"zorvik_windows_ubr{{instance={json.dumps(instance)}}})",
                          "eval_time": f"{seconds}s",
                          "exp_samples": [{"labels": f'{{instance="{instance}"}}', "value": 1}]
                          if present else []})
    if failures:
        return failures
    last = max(int(t["eval_time"][:-1]) for t in tests) // 86400 + 1
    for item in series:
        item["values"] = f"{item['values']}x{last}"
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "zorvik_updates.rules.yml"), "w") as f:
            f.write(updates.rules(table, "one ESU build's rows, moved",
                                  updates.first_esu_ubrs(table, updates.esu_ends(lifecycle_rows))))
        with open(os.path.join(folder, "zorvik_lifecycle.rules.yml"), "w") as f:
            f.write(lifecycle.rules(lifecycle_rows, table_date, "its release's rows, moved"))
        with open(os.path.join(ROOT, "prometheus", "zorvik_osinfo.rules.yml")) as source, \
                open(os.path.join(folder, "zorvik_osinfo.rules.yml"), "w") as f:
            f.write(source.read())
        test = {"rule_files": ["zorvik_lifecycle.rules.yml", "zorvik_updates.rules.yml",
                               "zorvik_osinfo.rules.yml"],
                "evaluation_interval": "1d",
                "group_eval_order": ["zorvik_lifecycle_table", "zorvik_updates_table",
                                     "zorvik_osinfo", "zorvik_osinfo_ages",
                                     "zorvik_osinfo_support", "zorvik_osinfo_support_state"],
                "tests": [{"interval": "1d", "input_series": series,
                           "promql_expr_test": tests}]}
        path = os.path.join(folder, "esu_same.test.yml")
        with open(path, "w") as f:
            json.dump(test, f, indent=1)  # JSON is YAML
        result = subprocess.run(["promtool", "test", "rules", path], cwd=folder,
                                capture_output=True, text=True)
    if result.returncode != 0:
        return [result.stdout[-6000:] + result.stderr[-2000:]]
    return []


def main(fake_answers):
    lifecycle_rows, table_date = lifecycle.read(lifecycle.SOURCE)
    ends = updates.esu_ends(lifecycle_rows)
    table = updates.read(updates.SOURCE)
    firsts = updates.first_esu_ubrs(table, ends)
    missing = sorted(set(firsts) - set(MACHINES))
    if missing or not firsts:
        print(f"no machine of ESU build {missing}: add it to MACHINES" if missing else
              "the updates table has no ESU update")
        return 1
    failures = []
    count = 0
    for build, first in sorted(firsts.items()):
        # Its release's lifecycle rows, and the day its ESU end.
        rows = {key: row for key, row in lifecycle_rows.items() if row["esu"] is not None and
                (row["key"] == f"build {build}" or
                 updates.ESU_BUILDS.get(row["release"]) == build)}
        releases = {row["release"] for row in rows.values()}
        esu_end = max(row["esu"] for row in rows.values())
        newest = max(row["ubr"] for row in table.rows.values() if row["build"] == build)
        cases = [(f"{build}.{ubr}@{day.isoformat()}", build, ubr, day)
                 for ubr in (first, first - 1, first + 1, newest + 1)
                 for day in (esu_end, esu_end + DAY)]
        # Day 1 of promtool's clock is the ESU's last day.
        shift = esu_end - datetime.date(1970, 1, 2)
        moved = updates.Table(lines={b: line for b, line in table.lines.items() if b == build})
        for key, row in table.rows.items():
            if row["build"] == build:
                moved.rows[key] = dict(row, released=row["released"] - shift)
        moved_lifecycle = {key: dict(row, end=row["end"] - shift,
                                     esu=row["esu"] and row["esu"] - shift)
                           for key, row in lifecycle_rows.items() if row["release"] in releases}
        failures += server_failures(cases, shift, moved, moved_lifecycle, table_date,
                                    fake_answers)
        count += len(cases)
    if failures:
        print("\n".join(failures))
        print("the server's rules and the library differ")
        return 1
    print(f"the server's rules give each of the {count} machines' days the library's answer")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
