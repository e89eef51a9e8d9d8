#!/usr/bin/env python3
"""bench/fleet_bench.py [MACHINES [SECONDS]] [--shards N]: the fleet's rules at a fleet's scale. MACHINES
(10,000) synthetic machines, each with osinfo's series as osinfo 1.3.0 writes them and an
instance label of its own and one of 20 sites, as a target's labels arrive, of a fleet's mix
(MIX: 40 % Windows 11, most of it still supported, a third Windows 10 22H2, which its updates
put on Extended Security Updates, servers, a few older machines and a few that no table dates;
of a build that the updates table has, 70 % on its newest update and the rest on one of its last
year's; and SECURE_BOOT's mix of Secure Boot's states), in one textfile that node_exporter
serves; one Prometheus with the program ZIP's prometheus.yml (the Pushgateway's job, which keeps
the file's instance labels), its rules and the server's lifecycle and updates tables scrapes it,
and evaluates the rules, every 15 s (the groups of a minute's interval of their own, once a
minute) for SECONDS (180). Prints the series, each rule group's
prometheus_rule_group_last_duration_seconds (the median and the largest of its evaluations after
the first minute, in which every series and alert is made anew), the slowest rules, and
Prometheus's resident memory. With --shards N, N shards of the program ZIP's
prometheus.shard.yml, each its own node_exporter with the machines whose instance hashes to it (as
the shard's relabelling keeps them), and a global Prometheus of prometheus.global.yml that
federates their partial counts: each server prints its groups and memory, and the global what it
counts. A benchmark, not a test: the figures depend on the machine. Every server listens on
127.0.0.1 and is stopped at the end."""
import hashlib
import json
import os
import re
import shutil
import statistics
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "prometheus"))
sys.path.insert(0, os.path.join(ROOT, "tests", "matrix"))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from fleet import free_port, query, shipped_config, start, stop, wait_ready  # noqa: E402
from synthetic_fleet import textfile  # noqa: E402

GOAL_SECONDS = 1.0


def own_metrics(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=10) as response:
        return response.read().decode()


def shard_of(instance, shards):
    """The shard that Prometheus's hashmod of the instance label gives: the MD5's last 8 bytes,
    modulo the shards."""
    return int.from_bytes(hashlib.md5(instance.encode()).digest()[8:], "big") % shards


def split(text, shards):
    """The textfile's samples, by the shard of each one's instance: [text of shard 0, ...]."""
    parts = [[] for _ in range(shards)]
    for line in text.split("\n"):
        if line.startswith("#"):
            for part in parts:
                part.append(line)
        elif line:
            instance = re.search(r'instance="([^"]*)"', line).group(1)
            parts[shard_of(instance, shards)].append(line)
    return ["\n".join(part) + "\n" for part in parts]


def shard_config(folder, number, shards, node_port):
    """The shipped shard configuration as shard number of shards, its Pushgateway job's one
    target the node_exporter that serves the shard's machines (their instance labels kept)."""
    # The rules and targets/ beside it, as for one server.
    shipped_config(os.path.join(ROOT, "prometheus"), folder,
                   {"pushgateway": [(f"127.0.0.1:{node_port}", None)]},
                   interval="15s", groups_too=False)
    with open(os.path.join(ROOT, "prometheus", "prometheus.shard.yml")) as f:
        text = f.read()
    for old, new in {"  scrape_interval: 60s\n": "  scrape_interval: 15s\n",
                     "  evaluation_interval: 60s\n": "  evaluation_interval: 15s\n",
                     '    shard: "0"  # this shard\n': f'    shard: "{number}"\n',
                     "        modulus: 3  # shards\n": f"        modulus: {shards}\n",
                     '        regex: "0"  # this shard\n': f'        regex: "{number}"\n'}.items():
        if old not in text:
            raise RuntimeError(f"prometheus.shard.yml has no {old.strip()!r}")
        text = text.replace(old, new)
    path = os.path.join(folder, "prometheus.shard.yml")
    with open(path, "w") as f:
        f.write(text)
    return path


def global_config(folder, shard_ports):
    os.makedirs(os.path.join(folder, "targets"), exist_ok=True)
    shutil.copy(os.path.join(ROOT, "prometheus", "zorvik_osinfo.global.rules.yml"), folder)
    with open(os.path.join(ROOT, "prometheus", "prometheus.global.yml")) as f:
        text = f.read().replace("  scrape_interval: 60s\n", "  scrape_interval: 15s\n").replace(
            "  evaluation_interval: 60s\n", "  evaluation_interval: 15s\n")
    path = os.path.join(folder, "prometheus.global.yml")
    with open(path, "w") as f:
        f.write(text)
    with open(os.path.join(folder, "targets", "shards.yml"), "w") as f:
        json.dump([{"targets": [f"127.0.0.1:{port}" for port in shard_ports]}], f)
    return path


def node_exporter(root, name, text, servers):
    folder = os.path.join(root, "textfile-" + name)
    os.makedirs(folder)
    with open(os.path.join(folder, "zorvik_osinfo.prom"), "w") as f:
        f.write(text)
    port = free_port()
    log = os.path.join(root, f"node-{name}.log")
    process = start(["prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{port}",
                     "--collector.disable-defaults", "--collector.textfile",
                     f"--collector.textfile.directory={folder}"], log, servers)
    wait_ready(f"http://127.0.0.1:{port}/metrics", process, log)
    return port


def prometheus(root, name, config, servers):
    port = free_port()
    log = os.path.join(root, f"prometheus-{name}.log")
    process = start(["prometheus", f"--config.file={config}",
                     f"--storage.tsdb.path={os.path.join(root, 'tsdb-' + name)}",
                     f"--web.listen-address=127.0.0.1:{port}"], log, servers)
    wait_ready(f"http://127.0.0.1:{port}/-/ready", process, log)
    return port


def first(port, expr):
    answer = query(port, expr)
    return answer[0]["value"][1] if answer else "0"


def report(name, port, durations, first_minute, machines=None):
    """A server's groups, slowest rules and memory, under its name ("" for the one server)."""
    if name:
        print(f"{name}" + (f", {machines} machines:" if machines is not None else ":"))
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/v1/rules",
                                timeout=10) as response:
        groups = json.load(response)["data"]["groups"]
    slowest = sorted(((rule["evaluationTime"], rule["name"]) for group in groups
                      for rule in group["rules"]), reverse=True)[:3]
    metrics = own_metrics(port)
    resident = next(float(line.split()[1]) for line in metrics.split("\n")
                    if line.startswith("process_resident_memory_bytes "))
    head = [line for line in metrics.split("\n") if line.startswith("prometheus_tsdb_head_series ")]
    for group, values in sorted(durations.items()):
        verdict = "met" if max(values) < GOAL_SECONDS else "NOT met"
        print(f"rule group {group}: median {statistics.median(values) * 1000:.1f} ms, largest "
              f"{max(values) * 1000:.1f} ms over {len(values)} evaluations after the first "
              f"minute (in it, at most {max(first_minute.get(group, [0])) * 1000:.0f} ms); goal "
              f"under {GOAL_SECONDS:.0f} s: {verdict}")
    firing = int(float(first(port, 'count(ALERTS{alertstate="firing"})')))
    if firing and durations.get("zorvik_osinfo_alerts"):
        print(f"firing alerts: {firing}, "
              f"{statistics.median(durations['zorvik_osinfo_alerts']) / firing * 1e6:.0f} us "
              f"of the alerts group's median for each")
    print("the slowest rules, at their last evaluation: " + "; ".join(
        f"{rule} {seconds_taken * 1000:.1f} ms" for seconds_taken, rule in slowest))
    series_in_head = float(head[0].split()[1]) if head else 0
    print(f"Prometheus: {series_in_head:.0f} series in its head block, resident memory "
          f"{resident / 2**20:.0f} MiB ({resident / max(series_in_head, 1) / 1024:.1f} KiB "
          f"a series, its own included)")
    return resident


def main(*args):
    args = list(args)
    shards = 0
    if "--shards" in args:
        at = args.index("--shards")
        shards = int(args[at + 1])
        del args[at:at + 2]
    machines, seconds = (int(args[0]) if args else 10000), (int(args[1]) if len(args) > 1 else 180)
    root = tempfile.mkdtemp(prefix="fleet-bench-")
    servers = []
    try:
        text, series = textfile(machines)
        # Each server to measure: (name, port, machines it holds).
        measured = []
        if shards:
            for number, part in enumerate(split(text, shards)):
                node_port = node_exporter(root, str(number), part, servers)
                config = shard_config(os.path.join(root, f"config-{number}"), number, shards,
                                      node_port)
                held = sum(1 for line in part.split("\n") if line.startswith("zorvik_windows_info{"))
                measured.append((f"shard {number}", prometheus(root, str(number), config, servers),
                                 held))
            config = global_config(os.path.join(root, "config-global"),
                                   [port for _, port, _ in measured])
            measured.append(("global", prometheus(root, "global", config, servers), None))
        else:
            node_port = node_exporter(root, "all", text, servers)
            config = shipped_config(os.path.join(ROOT, "prometheus"), os.path.join(root, "config"),
                                    {"pushgateway": [(f"127.0.0.1:{node_port}", None)]},
                                    interval="15s", groups_too=False)
            measured.append(("", prometheus(root, "one", config, servers), machines))
        # A group's duration, read after each of its evaluations: those of the first minute,
        # which make every series and alert anew, apart from the steady ones after.
        # A group that evaluates once a minute is read four times between its evaluations: each
        # evaluation counts once, by its time.
        durations = {name: {} for name, _, _ in measured}
        first_minute = {name: {} for name, _, _ in measured}
        seen = set()
        began = time.monotonic()
        while time.monotonic() - began < seconds:
            time.sleep(15)
            for name, port, _ in measured:
                metrics = own_metrics(port)
                last = dict(re.findall(r'prometheus_rule_group_last_evaluation_timestamp_seconds\{'
                                       r'rule_group="[^"]*;([^"]+)"\} (\S+)', metrics))
                for group, duration in re.findall(
                        r'prometheus_rule_group_last_duration_seconds\{'
                        r'rule_group="[^"]*;([^"]+)"\} (\S+)', metrics):
                    if float(duration) > 0 and (name, group, last.get(group)) not in seen:
                        seen.add((name, group, last.get(group)))
                        into = first_minute if time.monotonic() - began < 60 else durations
                        into[name].setdefault(group, []).append(float(duration))
        counting = measured[-1][1]
        print(f"{machines} machines, {series} of osinfo's series ({series / machines:.1f} a "
              f"machine) in {'one textfile' if not shards else f'{shards} textfiles'}, scraped "
              f"every 15 s for {seconds} s" + (f" by {shards} shards and a global server that "
                                                f"federates their counts" if shards else ""))
        print(f"counted by the rules: "
              f"{first(counting, 'sum(release_feature_update:zorvik_windows_info:count)')} machines, "
              f"{first(counting, 'sum(release_feature_update:zorvik_windows_unsupported:count)')} "
              f"of them out of support, "
              f"{first(counting, 'sum(release_feature_update:zorvik_windows_extended_security_updates:count)')}"
              f" on Extended Security Updates")
        print(f"by the updates table: "
              f"{first(counting, 'sum(release_feature_update:zorvik_windows_security_updates_behind:count)')}"
              f" machines behind on security updates, "
              f"{first(counting, 'sum(release_feature_update:zorvik_windows_update_unknown:count)')}"
              f" on an update it does not know")
        total = 0
        for name, port, held in measured:
            total += report(name, port, durations[name], first_minute[name],
                            held if shards else None)
        if shards:
            print(f"all {len(measured)} servers: resident memory {total / 2**20:.0f} MiB")
    finally:
        stop(servers)
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
