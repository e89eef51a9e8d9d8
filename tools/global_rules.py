#!/usr/bin/env python3
"""tools/global_rules.py write | check: the fleet-wide counts, made from the partial counts of the
rules that run where the machines are scraped.

Each count of zorvik_osinfo.rules.yml and zorvik_secure_boot.rules.yml is a partial one, by the
target's site and job: site_job_LEVEL:METRIC:count, `count by (site, job, LABELS) (...)`. Counts
of machines add up, so the fleet's count, LEVEL:METRIC:count, is their sum by LABELS, whichever
servers (shards) counted them: prometheus/zorvik_osinfo.global.rules.yml, which the global server
loads, after federating the partial counts from every shard; a fleet on one server loads it
beside the others.

  write   writes that file
  check   says whether it is what the partial counts make (exit status 1 if not)"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from lifecycle import stale, write_made  # noqa: E402

SHARD_RULES = [os.path.join(ROOT, "prometheus", name)
               for name in ("zorvik_osinfo.rules.yml", "zorvik_secure_boot.rules.yml")]
GLOBAL_RULES = os.path.join(ROOT, "prometheus", "zorvik_osinfo.global.rules.yml")
RECORD = re.compile(r"^\s*- record: site_job_([a-z_]+):([a-z_]+):count$")
COUNT_BY = re.compile(r"count by \(site, job, ([a-z_, ]+)\)")
PREFIX = "site_job_"


class RulesError(Exception):
    pass


def partial_counts(path):
    """The partial counts of a rules file, in order: [(comment lines, level, metric, labels)]."""
    lines = open(path, encoding="utf-8").read().split("\n")
    counts = []
    for number, line in enumerate(lines):
        match = RECORD.match(line)
        if not match:
            continue
        expr = " ".join(lines[number + 1:number + 4])
        by = COUNT_BY.search(expr)
        if not by:
            raise RulesError(f"{path}:{number + 1}: {line.strip()} is not `count by (site, job, "
                             f"...)`, which a partial count must be")
        comment = []
        for above in reversed(lines[:number]):
            if not above.strip().startswith("#"):
                break
            comment.insert(0, above.strip())
        level, metric = match.groups()
        labels = by.group(1)
        counts.append((comment, level, metric, labels))
    return counts


def global_rules():
    lines = [
        "# The fleet's counts, made by tools/global_rules.py from the partial counts of",
        "# zorvik_osinfo.rules.yml and zorvik_secure_boot.rules.yml; do not edit. Each partial count",
        "# (site_job_LEVEL:METRIC:count) counts a server's machines by their target's site and",
        "# job; each count here is their sum, over every server that counted them: a global",
        "# Prometheus that federates the partial counts from its shards loads this file, and a",
        "# fleet on one server loads it beside the others.",
        "groups:",
        "  - name: zorvik_fleet",
        "    rules:",
    ]
    for path in SHARD_RULES:
        for comment, level, metric, labels in partial_counts(path):
            lines += [f"      {text}" for text in comment]
            lines += [f"      - record: {level}:{metric}:count",
                      f"        expr: sum by ({labels}) ({PREFIX}{level}:{metric}:count)"]
    return "\n".join(lines) + "\n"


def main(args):
    try:
        if args == ["write"]:
            write_made({GLOBAL_RULES: global_rules()})
            return 0
        if args == ["check"]:
            if stale({GLOBAL_RULES: global_rules()}):
                print("not what the partial counts make: run tools/global_rules.py write")
                return 1
            print("the fleet's counts are the sums of the partial counts")
            return 0
    except RulesError as error:
        print(f"global_rules.py: {error}", file=sys.stderr)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
