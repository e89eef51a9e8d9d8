#!/usr/bin/env python3
"""tools/dashboard.py write | check | queries: the fleet's Grafana dashboard,
prometheus/zorvik_fleet.dashboard.json, made from the panels below, its one source.

Every panel asks the server's recording rules and alerts (zorvik_osinfo.rules.yml and the files
beside it) and the machines' own zorvik_windows_info for their names: no rule's logic is written
again here. The counts are the sums of the partial counts by site and job, so that the variables
$site and $job filter them; the tables list the per-machine records, which keep each target's
labels. Imported into Grafana 10 to 12, the dashboard asks for a Prometheus data source
($datasource).

  write     writes the dashboard
  check     says whether it is what this file makes, and whether every record it asks is one
            that the shipped rules record (exit status 1 if not)
  queries   prints each panel's title and queries, as JSON: [[title, [expr, ...]], ...]"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

from lifecycle import stale, write_made  # noqa: E402

DASHBOARD = os.path.join(ROOT, "prometheus", "zorvik_fleet.dashboard.json")
RULES = [os.path.join(ROOT, "prometheus", name) for name in (
    "zorvik_osinfo.rules.yml", "zorvik_osinfo.global.rules.yml", "zorvik_lifecycle.rules.yml",
    "zorvik_updates.rules.yml", "zorvik_secure_boot.rules.yml")]
# The variables' filter, on every series that a target's labels reach.
F = 'site=~"$site", job=~"$job"'
# A machine's names beside a per-machine record: its release, feature update and edition.
NAMES = "* on (instance, job) group_left (release, feature_update, edition) zorvik_windows_info"


def alert(name):
    return f'ALERTS{{alertname="{name}", {F}}}'


# The panels, in order: (title, kind, description, [(expr, legend)], options). kind: "stat",
# "bars" (a bar chart of counts), "table"; options: "unit", "width", "height", "hide" (columns
# the table does not show), "names" ({column: its title}).
PANELS = [
    ("Machines", "stat", "Machines that osinfo tells of, by the partial counts of their release.",
     [(f"sum(site_job_release_feature_update:zorvik_windows_info:count{{{F}}})", "machines")],
     {"width": 4}),
    ("No longer get security updates", "stat",
     "Machines past their last day of security updates (the ESU's for those that install them).",
     [(f"sum(site_job_release_feature_update:zorvik_windows_unsupported:count{{{F}}}) or vector(0)",
       "unsupported")], {"width": 4, "thresholds": True}),
    ("On Extended Security Updates", "stat",
     "Machines that install paid Extended Security Updates, past their release's last day and on "
     "or before the ESU's.",
     [(f"sum(site_job_release_feature_update:zorvik_windows_extended_security_updates:count{{{F}}})"
       " or vector(0)", "on ESU")], {"width": 4}),
    ("Behind on security updates", "stat",
     "Machines that lack a security update of their build that the updates table knows.",
     [(f"sum(site_job_release_feature_update:zorvik_windows_security_updates_behind:count{{{F}}})"
       " or vector(0)", "behind")], {"width": 4, "thresholds": True}),
    ("Waiting for a restart", "stat", "Machines waiting for a restart, for any reason.",
     [(f"sum(site_job_release_feature_update:zorvik_windows_restart_pending:count{{{F}}})"
       " or vector(0)", "waiting")], {"width": 4}),
    ("Wine machines", "stat", "Machines that are Wine rather than Windows.",
     [(f"sum(site_job_version_host_system:zorvik_wine_info:count{{{F}}}) or vector(0)", "Wine")],
     {"width": 4}),
    ("Machines by release and feature update", "bars",
     "How many machines run each release and feature update.",
     [(f"sum by (release, feature_update) "
       f"(site_job_release_feature_update:zorvik_windows_info:count{{{F}}})",
       "{{release}} {{feature_update}}")], {"width": 12, "height": 9}),
    ("Machines that no longer get security updates", "table",
     "Each machine past its last day of security updates, with the day: the ESU's for one that "
     "installed them, 1970-01-01 for a service pack older than every row of its release.",
     [(f"((instance:zorvik_windows_support_end:timestamp_seconds{{{F}}} and on (instance, job) "
       f"instance:zorvik_windows_unsupported:info) or on (instance, job) "
       f"instance:zorvik_windows_unsupported:info{{{F}}} * 0) * 1000 {NAMES}", "")],
     {"width": 12, "height": 9, "unit": "dateTimeAsIso",
      "names": {"Value": "last day of security updates"}}),
    ("Support that ends within 90 days", "table",
     "Machines whose security updates (the ESU's for those on them) end within 90 days: "
     "ZorvikWindowsSupportEndsSoon, with the time left.",
     [(f"instance:zorvik_windows_security_updates:remaining_seconds{{{F}}} and on (instance, job) "
       f"{alert('ZorvikWindowsSupportEndsSoon')}", "")],
     {"width": 12, "height": 8, "unit": "s", "names": {"Value": "time left"}}),
    ("Machines on Extended Security Updates", "table",
     "Each machine that installs paid Extended Security Updates, with their last day.",
     [(f"(instance:zorvik_windows_support_end:timestamp_seconds and on (instance, job) "
       f"instance:zorvik_windows_extended_security_updates:info{{{F}}}) * 1000 {NAMES}", "")],
     {"width": 12, "height": 8, "unit": "dateTimeAsIso",
      "names": {"Value": "last day of ESU"}}),
    ("Behind on security updates, by release", "bars",
     "Machines that lack a security update, by release and feature update.",
     [(f"sum by (release, feature_update) "
       f"(site_job_release_feature_update:zorvik_windows_security_updates_behind:count{{{F}}})",
       "{{release}} {{feature_update}}")], {"width": 8, "height": 9}),
    ("The oldest security update each machine lacks", "table",
     "Each machine behind on its build's security updates: its build and UBR, and the day of the "
     "oldest security update it lacks.",
     [(f"instance:zorvik_windows_missing_security_update_released:timestamp_seconds{{{F}}} * 1000",
       "")], {"width": 16, "height": 9, "unit": "dateTimeAsIso", "hide": ["line"],
              "names": {"Value": "oldest lacked, released"}}),
    ("Restarts pending", "table",
     "Each machine waiting for a restart (ZorvikWindowsRestartPending): pending for less than a "
     "day, firing for more.",
     [(alert("ZorvikWindowsRestartPending"), "")],
     {"width": 8, "height": 8, "hide": ["alertname", "severity", "Value"]}),
    ("Secure Boot on, by the 2023 certificates' status", "bars",
     "Machines with Secure Boot on, by the status of the 2023 certificates (NotStarted, "
     "InProgress, Updated; \"\" where the machine keeps none).",
     [(f"sum by (status) (site_job_status:zorvik_secure_boot_on:count{{{F}}})", "{{status}}")],
     {"width": 8, "height": 8}),
    ("Machines that still need Secure Boot's 2023 certificates", "table",
     "Each machine with Secure Boot on that still needs the successor of a 2011 certificate.",
     [(f"instance:zorvik_secure_boot_certificate_needed:info{{{F}}}", "")],
     {"width": 8, "height": 8, "hide": ["Value", "secure_boot"]}),
    ("osinfo's last run, oldest first", "table",
     "How long ago each machine's osinfo made its text: past 3 hours, ZorvikOSInfoStale fires.",
     [(f"sort_desc(instance:zorvik_osinfo_last_run:age_seconds{{{F}}})", "")],
     {"width": 8, "height": 8, "unit": "s", "names": {"Value": "age"}}),
    ("Wine machines, by version and host", "table", "Machines that are Wine, by version and host.",
     [(f"sum by (version, host_system) (site_job_version_host_system:zorvik_wine_info:count{{{F}}})",
       "")], {"width": 8, "height": 8, "names": {"Value": "machines"}}),
    ("The server's tables' age", "table",
     "How old the server's lifecycle table (its month's first day) and updates table (its newest "
     "row) are: replace them with newer ones, made from their sources, and reload.",
     [("time() - zorvik_lifecycle_table_date_timestamp_seconds", "lifecycle"),
      ("time() - zorvik_updates_table_newest_released_timestamp_seconds", "updates")],
     {"width": 8, "height": 8, "unit": "s", "names": {"Value #A": "lifecycle table's age",
                                                      "Value #B": "updates table's age"}}),
]

DATASOURCE = {"type": "prometheus", "uid": "${datasource}"}


def panel(number, title, kind, description, targets, options, x, y):
    width, height = options.get("width", 8), options.get("height", 4)
    out = {
        "id": number,
        "title": title,
        "description": description,
        "type": {"stat": "stat", "bars": "barchart", "table": "table"}[kind],
        "datasource": DATASOURCE,
        "gridPos": {"x": x, "y": y, "w": width, "h": height},
        "targets": [{"refId": chr(ord("A") + i), "datasource": DATASOURCE, "expr": expr,
                     "legendFormat": legend, "instant": True, "range": False,
                     "format": "table" if kind == "table" else "time_series"}
                    for i, (expr, legend) in enumerate(targets)],
        "fieldConfig": {"defaults": {"unit": options.get("unit", "none")}, "overrides": []},
        "options": {},
        "transformations": [],
    }
    if kind == "stat":
        out["options"] = {"reduceOptions": {"calcs": ["lastNotNull"], "values": False},
                          "colorMode": "value", "graphMode": "none", "textMode": "value"}
        steps = [{"color": "green", "value": None}] + (
            [{"color": "red", "value": 1}] if options.get("thresholds") else [])
        out["fieldConfig"]["defaults"]["thresholds"] = {"mode": "absolute", "steps": steps}
    elif kind == "bars":
        # An instant vector of counts: one bar a series, named by its legend.
        out["options"] = {"orientation": "horizontal", "xField": "Field", "showValue": "always",
                          "legend": {"showLegend": False}}
        out["transformations"] = [{"id": "reduce", "options": {"reducers": ["lastNotNull"]}}]
    else:
        hide = {"Time": True, "__name__": True, **{name: True for name in options.get("hide", [])}}
        if len(targets) > 1:
            out["transformations"].append({"id": "merge", "options": {}})
        out["transformations"].append({"id": "organize", "options": {
            "excludeByName": hide, "renameByName": options.get("names", {})}})
        out["options"] = {"showHeader": True, "cellHeight": "sm"}
    return out


def dashboard():
    panels, x, y, row_height = [], 0, 0, 0
    for number, (title, kind, description, targets, options) in enumerate(PANELS, 1):
        width = options.get("width", 8)
        if x + width > 24:
            x, y, row_height = 0, y + row_height, 0
        panels.append(panel(number, title, kind, description, targets, options, x, y))
        x += width
        row_height = max(row_height, options.get("height", 4))
    variable = lambda name, label: {
        "name": name, "label": label, "type": "query", "datasource": DATASOURCE,
        "query": {"query": f"label_values(site_job_release_feature_update:zorvik_windows_info:count,"
                           f" {name})", "refId": name},
        "definition": f"label_values(site_job_release_feature_update:zorvik_windows_info:count, "
                      f"{name})",
        "includeAll": True, "multi": True, "allValue": ".*", "refresh": 2, "sort": 1,
        "current": {"text": "All", "value": "$__all"}}
    return {
        "title": "Zorvik: the Windows fleet",
        "uid": "zorvik-windows-fleet",
        "description": "Which Windows each machine runs, whether it still gets security updates, "
                       "has installed them and waits for a restart, and its Secure Boot "
                       "certificates: osinfo's metrics and the rules of zorvik_osinfo.rules.yml.",
        "tags": ["zorvik", "windows", "osinfo"],
        "editable": True,
        "schemaVersion": 39,
        "version": 1,
        "time": {"from": "now-6h", "to": "now"},
        "refresh": "5m",
        "timezone": "utc",
        "templating": {"list": [
            {"name": "datasource", "label": "Prometheus", "type": "datasource",
             "query": "prometheus", "current": {}, "hide": 0},
            variable("site", "site"), variable("job", "job")]},
        "annotations": {"list": []},
        "panels": panels,
    }


def text():
    return json.dumps(dashboard(), indent=2) + "\n"


def recorded():
    names = set()
    for path in RULES:
        names |= set(re.findall(r"- (?:record|alert): (\S+)", open(path, encoding="utf-8").read()))
    return names


def unknown_names():
    """The records and alerts that a panel asks and no shipped rule makes."""
    have = recorded()
    asked = set()
    for _, _, _, targets, _ in PANELS:
        for expr, _ in targets:
            asked |= {name for name in re.findall(r"[a-z_]+:[a-z_]+:[a-z_]+", expr)}
            asked |= set(re.findall(r'alertname="([A-Za-z]+)"', expr))
            asked |= {name for name in re.findall(r"\b(zorvik_[a-z_]+)\b", expr)
                      if name.endswith(("_table_date_timestamp_seconds",
                                        "_newest_released_timestamp_seconds"))}
    return sorted(asked - have)


def main(args):
    if args == ["write"]:
        write_made({DASHBOARD: text()})
        return 0
    if args == ["check"]:
        missing = unknown_names()
        for name in missing:
            print(f"a panel asks {name}, which no shipped rule records")
        if stale({DASHBOARD: text()}) or missing:
            print("run tools/dashboard.py write" if not missing else "")
            return 1
        print(f"the dashboard is what tools/dashboard.py makes: {len(PANELS)} panels, each "
              f"asking the shipped rules")
        return 0
    if args == ["queries"]:
        print(json.dumps([[title, [expr for expr, _ in targets]]
                          for title, _, _, targets, _ in PANELS], indent=1))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
