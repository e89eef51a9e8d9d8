#!/usr/bin/env python3
"""shards.py RULES: a fleet of its own on three shards and a global Prometheus, as the program
ZIP's prometheus.shard.yml and prometheus.global.yml run it (but for one-second intervals), beside
one Prometheus with prometheus.yml over the same machines. The machines (synthetic_fleet's): some
behind node_exporters, one a target, which the shards keep by the hash of the target's address;
the others pushed to one Pushgateway, which every shard scrapes and keeps the samples of its own
machines. Every machine must be on exactly one shard, and every shard hold some; the global's
counts must equal the one server's, series by series; every alert must reach Alertmanager once,
with its target's labels and no shard's: the shards' firing alerts are the one server's, each
from one shard. Every server listens on 127.0.0.1, on a free port, and is stopped whatever the
outcome."""
import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from fleet import free_port, query, shipped_copy, start, stop, verdict, wait_ready  # noqa: E402
from synthetic_fleet import textfile  # noqa: E402

SHARDS = 3
MACHINES = 90
EXPORTED = 12  # the machines behind a node_exporter each; the others push
RULES_FILES = ("zorvik_osinfo.rules.yml", "zorvik_lifecycle.rules.yml", "zorvik_updates.rules.yml",
               "zorvik_secure_boot.rules.yml", "zorvik_osinfo.global.rules.yml")
LABEL = re.compile(r'(instance|job|site)="[^"]*",?')


def machines_text():
    """{instance: (site, the machine's text without its instance, job and site labels)}."""
    text, _ = textfile(MACHINES)
    machines, help_lines = {}, {}
    metric = None
    for line in text.split("\n"):
        if line.startswith("# HELP "):
            metric = line.split()[2]
            help_lines[metric] = [line]
        elif line.startswith("# TYPE "):
            help_lines[metric].append(line)
        elif line:
            instance = re.search(r'instance="([^"]*)"', line).group(1)
            site = re.search(r'site="([^"]*)"', line).group(1)
            sample = LABEL.sub("", line).replace("{}", "").replace("{ ", "{")
            lines = machines.setdefault(instance, (site, {}))[1]
            lines.setdefault(metric, list(help_lines[metric])).append(sample)
    return {instance: (site, "\n".join(line for block in lines.values() for line in block) + "\n")
            for instance, (site, lines) in machines.items()}


def targets_file(path, targets):
    with open(path, "w") as f:
        json.dump([{"targets": [address], "labels": labels} for address, labels in targets], f)


def config_folder(rules, folder, config, replacements, targets):
    """rules' files in folder, with their own groups' minute as a second, and config with the
    replacements and the intervals as a second; the targets' files. The config's path."""
    os.makedirs(os.path.join(folder, "targets"))
    for name in RULES_FILES:
        with open(os.path.join(rules, name)) as source, open(os.path.join(folder, name), "w") as f:
            f.write(source.read().replace("    interval: 1m\n", "    interval: 1s\n"))
    path = shipped_copy(os.path.join(rules, config), os.path.join(folder, config),
                        {**{f"  {name}: 60s\n": f"  {name}: 1s\n"
                            for name in ("scrape_interval", "evaluation_interval")},
                         **replacements})
    for name, entries in targets.items():
        targets_file(os.path.join(folder, "targets", name + ".yml"), entries)
    return path


def shard_replacements(number):
    return {'    shard: "0"  # this shard\n': f'    shard: "{number}"\n',
            "        modulus: 3  # shards\n": f"        modulus: {SHARDS}\n",
            '        regex: "0"  # this shard\n': f'        regex: "{number}"\n'}


def counts(port):
    """{(record, labels): value} of every fleet count that the global rules record."""
    names = re.findall(r"- record: (\S+)", open(os.path.join(RULES_DIR, RULES_FILES[-1])).read())
    out = {}
    for name in names:
        for series in query(port, name):
            labels = tuple(sorted((k, v) for k, v in series["metric"].items() if k != "__name__"))
            out[(name, labels)] = series["value"][1]
    return out


def firing(port):
    return {tuple(sorted(a["metric"].items())) for a in query(port, 'ALERTS{alertstate="firing"}')}


def main(rules):
    global RULES_DIR
    RULES_DIR = rules
    root = tempfile.mkdtemp(prefix="shards-")
    servers, failures = [], []
    try:
        machines = machines_text()
        exported = sorted(machines)[:EXPORTED]
        node_ports = {name: free_port() for name in exported}
        gateway_port, alertmanager_port = free_port(), free_port()
        for name, port in node_ports.items():
            folder = os.path.join(root, "textfiles", name)
            os.makedirs(folder)
            with open(os.path.join(folder, "zorvik_osinfo.prom"), "w") as f:
                f.write(machines[name][1])
            process = start(["prometheus-node-exporter",
                                    f"--web.listen-address=127.0.0.1:{port}",
                                    "--collector.disable-defaults", "--collector.textfile",
                                    f"--collector.textfile.directory={folder}"],
                                   os.path.join(root, name + ".log"), servers)
            wait_ready(f"http://127.0.0.1:{port}/metrics", process, os.path.join(root, name + ".log"))
        process = start(["prometheus-pushgateway",
                                f"--web.listen-address=127.0.0.1:{gateway_port}",
                                "--persistence.file="], os.path.join(root, "gateway.log"), servers)
        wait_ready(f"http://127.0.0.1:{gateway_port}/metrics", process,
                   os.path.join(root, "gateway.log"))
        for name, (_, text) in machines.items():
            if name not in node_ports:
                urllib.request.urlopen(urllib.request.Request(
                    f"http://127.0.0.1:{gateway_port}/metrics/job/zorvik_osinfo/instance/{name}",
                    data=text.encode(), method="PUT"), timeout=10).read()
        # Alertmanager, which takes the shards' alerts and sends them nowhere.
        with open(os.path.join(root, "alertmanager.yml"), "w") as f:
            f.write("route:\n  receiver: none\n  group_by: ['...']\nreceivers:\n  - name: none\n")
        process = start(["prometheus-alertmanager",
                                f"--config.file={os.path.join(root, 'alertmanager.yml')}",
                                f"--storage.path={os.path.join(root, 'alertmanager')}",
                                f"--web.listen-address=127.0.0.1:{alertmanager_port}",
                                "--cluster.listen-address="],
                               os.path.join(root, "alertmanager.log"), servers)
        wait_ready(f"http://127.0.0.1:{alertmanager_port}/-/ready", process,
                   os.path.join(root, "alertmanager.log"))
        machine_targets = {
            "windows": [(f"127.0.0.1:{port}", {"instance": name, "site": machines[name][0]})
                        for name, port in node_ports.items()],
            "pushgateway": [(f"127.0.0.1:{gateway_port}", {"site": "north"})]}

        def prometheus(name, config, replacements, targets):
            port = free_port()
            path = config_folder(rules, os.path.join(root, name), config, replacements, targets)
            log = os.path.join(root, name + ".log")
            process = start(["prometheus", f"--config.file={path}",
                                    f"--storage.tsdb.path={os.path.join(root, name, 'tsdb')}",
                                    f"--web.listen-address=127.0.0.1:{port}",
                                    "--rules.alert.resend-delay=1s"], log, servers)
            wait_ready(f"http://127.0.0.1:{port}/-/ready", process, log)
            return port

        one = prometheus("one", "prometheus.yml", {},
                         {**machine_targets, "alertmanagers": []})
        shards = [prometheus(f"shard-{n}", "prometheus.shard.yml", shard_replacements(n),
                             {**machine_targets,
                              "alertmanagers": [(f"127.0.0.1:{alertmanager_port}", {})]})
                  for n in range(SHARDS)]
        global_port = prometheus("global", "prometheus.global.yml", {},
                                 {"shards": [(f"127.0.0.1:{port}", {}) for port in shards]})
        # Until the global's counts are the one server's, and every alert has arrived: on a busy
        # machine of two processors, the servers' first evaluations take a while.
        deadline = time.monotonic() + 150
        while True:
            failures = []
            held = [{s["metric"]["instance"] for s in query(port, "zorvik_windows_info")}
                    for port in shards]
            everyone = set().union(*held)
            if everyone != set(machines) or sum(map(len, held)) != len(machines) or \
                    not all(held):
                failures.append(f"the shards hold {[sorted(h) for h in held]}: every machine "
                                f"once, and some on each")
            want, got = counts(one), counts(global_port)
            if not want or got != want:
                differ = sorted(key for key in set(got) | set(want) if got.get(key) != want.get(key))
                failures.append(f"the global's counts differ from one server's ({len(want)} "
                                f"series): " + "; ".join(f"{name}{dict(labels)}: {got.get((name, labels))}, "
                                                         f"one server {want.get((name, labels))}"
                                                         for name, labels in differ[:6]))
            alerts = [firing(port) for port in shards]
            if set().union(*alerts) != firing(one) or sum(map(len, alerts)) != len(firing(one)):
                failures.append(f"the shards fire {sum(map(len, alerts))} alerts, one server "
                                f"{len(firing(one))}: each alert from one shard")
            with urllib.request.urlopen(f"http://127.0.0.1:{alertmanager_port}/api/v2/alerts",
                                        timeout=10) as response:
                received = [tuple(sorted((k, v) for k, v in a["labels"].items()))
                            for a in json.load(response)]
            expected = sorted(tuple((k, v) for k, v in labels if k != "alertstate" and
                                    k != "__name__") for labels in firing(one))
            if sorted(received) != expected:
                failures.append(f"Alertmanager holds {len(received)} alerts "
                                f"({len(set(received))} different), not the one server's "
                                f"{len(expected)}: {sorted(set(received) ^ set(expected))[:3]}")
            if not failures or time.monotonic() > deadline:
                break
            time.sleep(1)
        if not failures:
            print(f"  {len(machines)} machines ({len(exported)} behind node_exporters, the others "
                  f"pushed) on {SHARDS} shards, {[len(h) for h in held]} each; the global's "
                  f"{len(want)} count series are the one server's; {len(expected)} alerts, each "
                  f"from one shard, each once at Alertmanager, with no shard's label")
    finally:
        stop(servers)
        shutil.rmtree(root, ignore_errors=True)
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
