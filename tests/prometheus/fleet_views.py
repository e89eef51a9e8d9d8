"""The fleet's pictures, looked at from outside on the fleet test's Prometheus: every query of
the Grafana dashboard's panels (prometheus/zorvik_fleet.dashboard.json) must give the rows that
the fleet's known machines make, and the console pages (prometheus/consoles/), opened in headless
Chromium, must show what Prometheus's API answers. Each page's screenshot is left in a folder."""
import html.parser
import json
import os
import subprocess
import tempfile
import urllib.parse

from fleet import query

HERE = os.path.dirname(os.path.abspath(__file__))
DASHBOARD = os.path.join(HERE, "..", "..", "prometheus", "zorvik_fleet.dashboard.json")
# The console libraries of Debian's prometheus package.
CONSOLE_LIBRARIES = "/usr/share/doc/prometheus/examples/console_libraries"
CHROMIUM = "chromium"
# The variables of the dashboard, as "All" gives them.
VARIABLES = {"$site": ".*", "$job": ".*"}


def panel_queries():
    """[(title, [expr, ...])] of the shipped dashboard, its variables as "All" makes them."""
    with open(DASHBOARD) as f:
        panels = json.load(f)["panels"]
    out = []
    for panel in panels:
        exprs = []
        for target in panel["targets"]:
            expr = target["expr"]
            for name, value in VARIABLES.items():
                expr = expr.replace(name, value)
            exprs.append(expr)
        out.append((panel["title"], exprs))
    return out


def counted(results, *labels):
    """{(label values): count} of a query's answer."""
    return {tuple(r["metric"].get(label, "") for label in labels): int(float(r["value"][1]))
            for r in results}


def instances(results):
    return {r["metric"]["instance"] for r in results}


def expected_panels(machines, known):
    """What each panel must answer, by its title: a function of its queries' results that gives
    what it got and what it must have got."""
    releases, behind_releases, wine = {}, {}, {}
    for name, answers in machines.items():
        key = (answers["release"], answers["featureUpdate"])
        releases[key] = releases.get(key, 0) + 1
        if known["behind"].get(name, 0) > 0:
            behind_releases[key] = behind_releases.get(key, 0) + 1
        if answers.get("wine"):
            wkey = (answers["wine"]["version"], answers["wine"]["hostSystem"])
            wine[wkey] = wine.get(wkey, 0) + 1
    behind = {name for name, lacks in known["behind"].items() if lacks > 0}
    total = lambda results: int(float(results[0][0]["value"][1])) if results[0] else None
    return {
        "Machines": (total, len(machines)),
        "No longer get security updates": (total, len(known["unsupported"])),
        "On Extended Security Updates": (total, len(known["on_esu"])),
        "Behind on security updates": (total, len(behind)),
        "Waiting for a restart": (total, len(known["waiting"])),
        "Wine machines": (total, sum(wine.values())),
        "Machines by release and feature update":
            (lambda r: counted(r[0], "release", "feature_update"), releases),
        "Machines that no longer get security updates":
            (lambda r: {(x["metric"]["instance"], x["metric"]["release"]) for x in r[0]},
             {(name, machines[name]["release"]) for name in known["unsupported"]}),
        "Support that ends within 90 days": (lambda r: instances(r[0]), known["ends_soon"]),
        "Machines on Extended Security Updates": (lambda r: instances(r[0]), known["on_esu"]),
        "Behind on security updates, by release":
            (lambda r: counted(r[0], "release", "feature_update"), behind_releases),
        "The oldest security update each machine lacks": (lambda r: instances(r[0]), behind),
        # The alert fires after a day: in the test, each waiting machine's is pending.
        "Restarts pending": (lambda r: {(x["metric"]["instance"], x["metric"]["alertstate"])
                                        for x in r[0]},
                             {(name, "pending") for name in known["waiting"]}),
        "Secure Boot on, by the 2023 certificates' status":
            (lambda r: counted(r[0], "status"), {(k,): v for k, v in known["secure_boot_on"].items()}),
        "Machines that still need Secure Boot's 2023 certificates":
            (lambda r: instances(r[0]), known["secure_boot_old"]),
        "osinfo's last run, oldest first": (lambda r: instances(r[0]), set(machines)),
        "Wine machines, by version and host": (lambda r: counted(r[0], "version", "host_system"),
                                               wine),
        "The server's tables' age": (lambda r: [len(x) == 1 and float(x[0]["value"][1]) > 0
                                                for x in r], [True, True]),
    }


def dashboard_failures(port, machines, known):
    """Each panel's queries on the fleet's Prometheus against what its machines make."""
    failures = []
    want = expected_panels(machines, known)
    queries = panel_queries()
    if {title for title, _ in queries} != set(want):
        failures.append(f"the dashboard's panels {sorted(t for t, _ in queries)}, not those the "
                        f"test knows {sorted(want)}")
    for title, exprs in queries:
        if title not in want:
            continue
        results = [query(port, expr) for expr in exprs]
        got_of, expected = want[title]
        got = got_of(results)
        if got != expected:
            failures.append(f"the dashboard's {title!r}: {got}, not {expected}")
    if not failures:
        print(f"  the dashboard: each of its {len(queries)} panels' queries answers the fleet's "
              f"machines")
    return failures


class Page(html.parser.HTMLParser):
    """A page's elements with an id, each's text, and the data-* attributes of every row of each
    table with an id."""

    def __init__(self):
        super().__init__()
        self.texts, self.rows, self.stack, self.table = {}, {}, [], None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table" and "id" in attrs:
            self.table = attrs["id"]
            self.rows[self.table] = []
        if tag == "tr" and self.table and any(k.startswith("data-") for k in attrs):
            self.rows[self.table].append({k[5:]: v for k, v in attrs.items()
                                          if k.startswith("data-")} | {"": ""})
        if "id" in attrs:
            self.texts[attrs["id"]] = ""
        self.stack.append((tag, attrs.get("id")))

    def handle_endtag(self, tag):
        while self.stack:
            opened, _ = self.stack.pop()
            if opened == tag:
                break
        if tag == "table":
            self.table = None

    def handle_data(self, data):
        for _, element in self.stack:
            if element is not None:
                self.texts[element] += data
        if self.table and self.rows[self.table] and self.stack and \
                any(tag == "tr" for tag, _ in self.stack):
            self.rows[self.table][-1][""] += data


def rendered(url, screenshot):
    """The page as headless Chromium leaves its DOM, with its screenshot written."""
    with tempfile.TemporaryDirectory() as profile:
        flags = [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
                 "--hide-scrollbars", f"--user-data-dir={profile}", "--window-size=1280,1700"]
        dom = subprocess.run(flags + ["--dump-dom", url], capture_output=True, text=True,
                             timeout=120, check=True).stdout
        subprocess.run(flags + [f"--screenshot={screenshot}", url], capture_output=True,
                       timeout=120, check=True)
    page = Page()
    page.feed(dom)
    return page


def console_failures(port, machines, known, folder):
    """The console pages in Chromium against the API's answers; their screenshots in folder."""
    failures = []
    base = f"http://127.0.0.1:{port}/consoles/"
    page = rendered(base + "zorvik-fleet.html", os.path.join(folder, "console-fleet.png"))
    total = lambda expr: str(int(sum(float(r["value"][1]) for r in query(port, expr))))
    for element, expr in (("machines", "release_feature_update:zorvik_windows_info:count"),
                          ("unsupported", "release_feature_update:zorvik_windows_unsupported:count"),
                          ("esu", "release_feature_update:zorvik_windows_extended_security_updates:count"),
                          ("behind", "release_feature_update:zorvik_windows_security_updates_behind:count"),
                          ("restart", "release_feature_update:zorvik_windows_restart_pending:count"),
                          ("wine", "version_host_system:zorvik_wine_info:count")):
        if page.texts.get(element, "").strip() != total(expr):
            failures.append(f"the fleet page's {element}: {page.texts.get(element)!r}, the API "
                            f"{total(expr)}")
    shown = {(row["release"], row["feature-update"]) for row in page.rows.get("releases", [])}
    api = {(r["metric"]["release"], r["metric"].get("feature_update", ""))
           for r in query(port, "release_feature_update:zorvik_windows_info:count")}
    if shown != api or not any(release == "Windows 10" for release, _ in shown):
        failures.append(f"the fleet page's releases: {sorted(shown)}, the API {sorted(api)}")
    for table, expr, want in (
            ("unsupported-machines", "instance:zorvik_windows_unsupported:info", "unsupported"),
            ("behind-machines", "instance:zorvik_windows_security_updates_behind:count > 0", None),
            ("esu-machines", "instance:zorvik_windows_extended_security_updates:info", "on_esu"),
            ("certificates-needed", "instance:zorvik_secure_boot_certificate_needed:info", None),
            ("restarts", 'ALERTS{alertname="ZorvikWindowsRestartPending"}', "waiting"),
            ("machines-list", "zorvik_windows_info", None)):
        rows = {row["instance"] for row in page.rows.get(table, [])}
        api = instances(query(port, expr))
        if rows != api or (want and rows != set(known[want])):
            failures.append(f"the fleet page's {table}: {sorted(rows)}, the API {sorted(api)}" +
                            (f", the machines {sorted(known[want])}" if want else ""))
    # One machine's page: the server's verdict, and every series its osinfo sent.
    name = min(known["unsupported"], key=lambda n: (machines[n]["release"] != "Windows 10", n))
    machine = rendered(base + "zorvik-machine.html?" + urllib.parse.urlencode({"instance": name}),
                       os.path.join(folder, "console-machine.png"))
    if machine.texts.get("name", "").strip() != machines[name]["name"]:
        failures.append(f"{name}'s page names {machine.texts.get('name')!r}, not "
                        f"{machines[name]['name']!r}")
    verdict = next((row[""] for row in machine.rows.get("verdicts", [])
                    if row.get("verdict") == "support"), "")
    if "no longer" not in verdict:
        failures.append(f"{name}'s page says of its security updates {verdict.strip()!r}")
    series = sorted(row["series"] for row in machine.rows.get("series", []))
    sent = sorted(r["metric"]["__name__"] for r in query(
        port, '{__name__=~"zorvik_.+", instance=' + json.dumps(name) + "}"))
    if series != sent or "zorvik_windows_info" not in series:
        failures.append(f"{name}'s page shows the series {series}, the API {sent}")
    if not failures:
        print(f"  the console pages in Chromium: the fleet's counts and tables and {name}'s "
              f"{len(series)} series, as the API answers; screenshots in {folder}")
    return failures
