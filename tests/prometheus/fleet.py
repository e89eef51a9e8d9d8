#!/usr/bin/env python3
"""fleet.py STATE OSINFO-X86 OSINFO-X64 PROMETHEUS-DIR: osinfo's metrics as a fleet's Prometheus takes
them. Under Wine, osinfo --prometheus of both architectures must be text that promtool accepts,
with the labels of osinfo --json; --textfile must replace its file whole (a reader that reads it
all the while finds the old text or the new one, never a part or nothing), and must refuse a
folder that is missing or cannot be written with a message, status 1 and nothing left behind.
All on Wine's win10, checked to be presented (presented.py).
Then a real Prometheus, with the program ZIP's prometheus.yml and rules (PROMETHEUS-DIR holds
them), scrapes node_exporter's textfile collector reading that folder and a Pushgateway to which
the other osinfo's text is pushed, as its windows and pushgateway jobs: the series it stores must
carry the JSON's texts exactly, and the rules must count both machines. Every server listens on
127.0.0.1, on a free port, and is stopped whatever the outcome."""
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))
from presented import SESSION, main_of, wine, winpath  # noqa: E402
from version_matrix import clear_version, set_version  # noqa: E402

NAME = "zorvik_osinfo.prom"
# The labels of zorvik_windows_info and the JSON's keys that they carry.
LABELS = {"release": "release", "feature_update": "featureUpdate", "edition": "edition",
          "version": "version", "build": "build", "ubr": "ubr", "product_type": "productType",
          "server": "server", "wow64": "wow64", "process_architecture": "processArchitecture",
          "native_architecture": "nativeArchitecture", "name": "name"}
WINE_LABELS = {"version": "version", "build_id": "buildId", "host_system": "hostSystem",
               "host_release": "hostRelease"}


def osinfo(state, program, *args, check=True):
    # --textfile says nothing when it has written its file.
    result = wine(state, program, *args, prints=args[0] != "--textfile")
    if check and result.returncode != 0:
        raise RuntimeError(f"osinfo {' '.join(args)}: status {result.returncode}: "
                           f"{result.stderr.decode('latin-1')}")
    return result


def json_labels(answers):
    """zorvik_windows_info's labels as osinfo --json gives the answers."""
    def text(value):
        return ("true" if value else "false") if isinstance(value, bool) else str(value)
    windows = {label: text(answers[key]) for label, key in LABELS.items()}
    wine = {label: answers["wine"][key] for label, key in WINE_LABELS.items()} \
        if answers["wine"] else None
    return windows, wine


def parse_labels(line):
    """The name and labels of a sample line, its values unescaped."""
    name, _, rest = line.partition("{")
    labels, at = {}, 0
    while rest[at] != "}":
        equals = rest.index("=", at)
        key, at, value = rest[at:equals], equals + 2, ""
        while rest[at] != '"':
            if rest[at] == "\\":
                value += {"n": "\n"}.get(rest[at + 1], rest[at + 1])
                at += 2
            else:
                value += rest[at]
                at += 1
        labels[key] = value
        at += 1
        if rest[at] == ",":
            at += 1
    return name, labels


def samples(text, metric):
    return [parse_labels(line)[1] for line in text.split("\n") if line.startswith(metric + "{")]


def machine_json(state, machine, program):
    """osinfo --json on the presented machine, checked to be that machine's."""
    answers = json.loads(osinfo(state, program, "--json").stdout)
    machine.check(machine.answer_problems(answers), f"{os.path.basename(program)} --json")
    return answers


def check_exposition(state, machine, program):
    """osinfo --prometheus against promtool and against osinfo --json."""
    failures = []
    text = osinfo(state, program, "--prometheus").stdout
    lint = subprocess.run(["promtool", "check", "metrics"], input=text, capture_output=True)
    if lint.returncode != 0:
        failures.append(f"promtool check metrics: {lint.stdout.decode()}{lint.stderr.decode()}")
    if b"\r" in text or not text.endswith(b"\n"):
        failures.append("lines that do not end in LF alone")
    text = text.decode("utf-8")
    windows, wine = json_labels(machine_json(state, machine, program))
    if samples(text, "zorvik_windows_info") != [windows]:
        failures.append(f"zorvik_windows_info {samples(text, 'zorvik_windows_info')}, "
                        f"the JSON {windows}")
    if samples(text, "zorvik_wine_info") != ([wine] if wine else []):
        failures.append(f"zorvik_wine_info {samples(text, 'zorvik_wine_info')}, the JSON {wine}")
    return failures, windows


def check_refusals(state, program, scratch):
    """A folder that is missing, cannot be written, has a folder where the file goes, or that
    others may change."""
    failures = []
    blocked = os.path.join(scratch, "blocked")
    os.makedirs(os.path.join(blocked, NAME))
    a_file = os.path.join(scratch, "fleet.txt")
    open(a_file, "w").close()
    # Folders that others may change, which osinfo, an administrator under Wine, trusts not:
    # one Everyone may write (Wine gives mode 777 as such a DACL), and a link (a reparse point).
    shared = os.path.join(scratch, "shared")
    os.makedirs(shared)
    os.chmod(shared, 0o777)
    linked = os.path.join(scratch, "linked")
    os.symlink(os.path.join(scratch, "owned"), linked)
    os.makedirs(os.path.join(scratch, "owned"))
    # What was in the folder before must be all that is there after (/proc cannot hold ours).
    rows = [("missing", os.path.join(scratch, "missing"), ": no such folder"),
            ("a file, not a folder", a_file, " is not a folder"),
            # Wine gives a mount point as a reparse point; that a folder cannot be written is
            # the unit tests' (the run here is root's, whom Unix's modes do not stop).
            ("a mount point, /proc", "/proc", "it is a reparse point"),
            ("a folder in the file's place", blocked, "cannot replace "),
            ("a folder Everyone may write", shared,
             "as an administrator: Everyone (S-1-1-0) may write, add or delete in it"),
            ("a folder that is a link", linked, "as an administrator: it is a reparse point")]

    def listing(folder):
        return sorted(os.listdir(folder)) if os.path.isdir(folder) and folder != "/proc" else []

    for what, folder, message in rows:
        before = listing(folder)
        result = osinfo(state, program, "--textfile", winpath(folder), check=False)
        err = result.stderr.decode("latin-1")
        after = listing(folder)
        if result.returncode != 1 or message not in err or not err.startswith("osinfo: "):
            failures.append(f"{what}: status {result.returncode}, {err!r}")
        if after != before or os.path.exists(os.path.join(scratch, "missing")):
            failures.append(f"{what}: left {sorted(set(after) - set(before))}")
    return failures


def check_replacement(state, program, folder):
    """Runs of --textfile while a reader reads the file all the while."""
    failures = []
    path = os.path.join(folder, NAME)
    with open(path, "w") as old:
        old.write("# an older run's text\n")
    reads, bad, stop = [0], [], threading.Event()

    def reader():
        while not stop.is_set():
            try:
                with open(path, "rb") as f:
                    text = f.read()
            except FileNotFoundError:
                bad.append("no file")
                continue
            reads[0] += 1
            whole = text == b"# an older run's text\n" or (
                text.startswith(b"# HELP zorvik_windows_info ") and
                text.endswith(b"\n") and b"\nzorvik_osinfo_last_run_timestamp_seconds " in text)
            if not whole:
                bad.append(text[-80:])
            others = [n for n in os.listdir(folder) if n.endswith(".prom") and n != NAME]
            if others:
                bad.append(f"other files a collector would read: {others}")

    thread = threading.Thread(target=reader)
    thread.start()
    try:
        for _ in range(6):
            osinfo(state, program, "--textfile", winpath(folder))
    finally:
        stop.set()
        thread.join()
    if bad:
        failures.append(f"the reader found, in {reads[0]} reads: {bad[:3]}")
    if os.listdir(folder) != [NAME]:
        failures.append(f"left in the folder: {os.listdir(folder)}")
    got = open(path, "rb").read()
    printed = osinfo(state, program, "--prometheus").stdout
    if got.rsplit(b"\n", 2)[0] != printed.rsplit(b"\n", 2)[0]:
        failures.append("the file is not what --prometheus prints")
    print(f"  textfile: replaced 6 times under {reads[0]} reads, each whole")
    return failures


GIVEN_PORTS = set()


def shipped_copy(source, path, replacements):
    """A shipped configuration copied to path with each {old text: new text} put in; an old
    text that the file lacks raises, so that the test never runs on a file it did not mean.
    Returns path."""
    with open(source) as f:
        config = f.read()
    for old, new in replacements.items():
        if old not in config:
            raise RuntimeError(f"the shipped {os.path.basename(source)} has no {old.strip()!r}")
        config = config.replace(old, new)
    with open(path, "w") as f:
        f.write(config)
    return path


def shipped_config(prometheus_dir, folder, jobs, alertmanagers=(), lifecycle_rules=None,
                   interval="1s", groups_too=True, secure_boot_wait=None):
    """The program ZIP's prometheus.yml, its rules and its targets/, copied into folder as a
    fleet would unpack them, with the targets of this test: jobs {"windows" or "pushgateway":
    [(address, instance or None)]}, the Alertmanagers' addresses, and the server's lifecycle
    table given as text (else the shipped one); a target may add its labels, (address, instance,
    {label: value}). The one change made to the shipped files: both
    intervals are interval, not 60 s, and so, groups_too, are the rule groups' own of 1 minute;
    given secure_boot_wait, ZorvikSecureBootCertificatesOld's day is that. The path of the
    prometheus.yml."""
    os.makedirs(os.path.join(folder, "targets"), exist_ok=True)
    group = {"    interval: 1m\n": f"    interval: {interval}\n"} if groups_too else {}
    for name in ("zorvik_osinfo.rules.yml", "zorvik_updates.rules.yml"):
        shipped_copy(os.path.join(prometheus_dir, name), os.path.join(folder, name), group)
    wait = {"        for: 1d\n": f"        for: {secure_boot_wait}\n"} if secure_boot_wait else {}
    shipped_copy(os.path.join(prometheus_dir, "zorvik_secure_boot.rules.yml"),
                 os.path.join(folder, "zorvik_secure_boot.rules.yml"), {**group, **wait})
    shutil.copy(os.path.join(prometheus_dir, "zorvik_lifecycle.rules.yml"), folder)
    shutil.copy(os.path.join(prometheus_dir, "zorvik_osinfo.global.rules.yml"), folder)
    shutil.copytree(os.path.join(prometheus_dir, "consoles"), os.path.join(folder, "consoles"),
                    dirs_exist_ok=True)
    if lifecycle_rules is not None:
        with open(os.path.join(folder, "zorvik_lifecycle.rules.yml"), "w") as f:
            f.write(lifecycle_rules)
    path = shipped_copy(os.path.join(prometheus_dir, "prometheus.yml"),
                        os.path.join(folder, "prometheus.yml"),
                        {f"  {name}: 60s\n": f"  {name}: {interval}\n"
                         for name in ("scrape_interval", "evaluation_interval")})
    files = {"windows": jobs.get("windows", []), "pushgateway": jobs.get("pushgateway", []),
             "alertmanagers": [(address, None) for address in alertmanagers]}
    for name, targets in files.items():
        groups = [{"targets": [target[0]],
                   **({"labels": {**({"instance": target[1]} if target[1] else {}),
                                  **(target[2] if len(target) > 2 else {})}}
                      if target[1] or len(target) > 2 else {})}
                  for target in targets]
        with open(os.path.join(folder, "targets", name + ".yml"), "w") as f:
            json.dump(groups, f)  # JSON is YAML
    return path


class Webhook:
    """An HTTP receiver on 127.0.0.1 for Alertmanager's webhook: each notification's JSON body,
    by its path, in the order received."""

    def __init__(self):
        received = self.received = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                received.append((self.path, json.loads(body)))
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def alerts(self, path):
        """{(alertname, instance): status} of the last notifications posted to path."""
        got = {}
        for posted, body in list(self.received):
            if posted == path:
                for alert in body["alerts"]:
                    got[(alert["labels"]["alertname"], alert["labels"].get("instance"))] = \
                        alert["status"]
        return got

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def free_port():
    """A port of 127.0.0.1 that nothing listens on now and that this run has not given out
    before: the system may well give one port twice (in about one run of the support fleet's
    27 servers in 43), and two servers given one port make one server answer for both."""
    while True:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        if port not in GIVEN_PORTS:
            GIVEN_PORTS.add(port)
            return port


def listening_sockets(port):
    """The inodes of the sockets that listen on port of 127.0.0.1 (or of every address)."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as rows:
            for row in list(rows)[1:]:
                fields = row.split()
                if fields[3] == "0A" and int(fields[1].rpartition(":")[2], 16) == port:
                    inodes.add(fields[9])
    return inodes


def listens(process, port):
    """Whether the process itself listens on port, not some other one."""
    inodes = listening_sockets(port)
    folder = f"/proc/{process.pid}/fd"
    for fd in os.listdir(folder):
        try:
            link = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        if link.startswith("socket:[") and link[8:-1] in inodes:
            return True
    return False


def get(url):
    with urllib.request.urlopen(url, timeout=10) as response:
        return response.read()


def wait_ready(url, process, log):
    """Waits until the server started as process answers url: it must be that process that
    listens on the port, since another's answer would be taken for its own."""
    port = urllib.parse.urlsplit(url).port
    for _ in range(300):
        if process.poll() is not None:
            raise RuntimeError(f"{url}: the server stopped: {open(log).read()[-2000:]}")
        if listens(process, port):
            try:
                get(url)
                return
            except OSError:
                pass
        time.sleep(0.1)
    other = " another process listens on the port" if listening_sockets(port) else ""
    raise RuntimeError(f"{url}: not ready{other}")


def start(command, log, servers):
    """A server started with its output in the file log, and added to servers, which stop()
    ends."""
    process = subprocess.Popen(command, stdout=open(log, "w"), stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    servers.append(process)
    return process


def stop(servers):
    """Ends every server started, whatever happened: politely, then for good."""
    for process in servers:
        process.terminate()
    for process in servers:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def verdict(failures):
    """Prints the failures and the count; the exit status."""
    for failure in failures:
        print("FAILED:", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


def query(port, expr):
    url = f"http://127.0.0.1:{port}/api/v1/query?" + urllib.parse.urlencode({"query": expr})
    return json.loads(get(url))["data"]["result"]


def observe(port, want):
    """What Prometheus holds now against what it must: the failures, and a summary."""
    failures = []
    stored = query(port, "zorvik_windows_info")
    by_instance = {s["metric"]["instance"]: s["metric"] for s in stored}
    for instance, (windows, _) in want.items():
        got = {k: v for k, v in by_instance.get(instance, {}).items()
               if k not in ("__name__", "job", "instance")}
        if got != windows:
            failures.append(f"Prometheus's {instance} series: {got}, the JSON {windows}")
    release = {k: want["textfile"][0][k] for k in ("release", "feature_update")
               if k in want["textfile"][0]}
    counts = {json.dumps({k: v for k, v in c["metric"].items() if k != "__name__"},
                         sort_keys=True): c["value"][1]
              for c in query(port, "release_feature_update:zorvik_windows_info:count")}
    same = all(want["textfile"][0].get(k) == want["pushed"][0].get(k)
               for k in ("release", "feature_update"))
    if counts.get(json.dumps(release, sort_keys=True)) != ("2" if same else "1"):
        failures.append(f"the rule's count by release and feature update: {counts}")
    wine = query(port, "version_host_system:zorvik_wine_info:count")
    if [w["value"][1] for w in wine] != ["2"]:
        failures.append(f"the rule's count of Wine hosts: {wine}")
    age = query(port, "instance:zorvik_osinfo_last_run:age_seconds")
    if len(age) != 2 or not all(0 <= float(a["value"][1]) < 600 for a in age):
        failures.append(f"the age of each machine's text: {age}")
    return failures, f"{len(stored)} series; machines by release and feature update {counts}"


def check_prometheus(state, machine, programs, rules, scratch):
    """A real Prometheus with the program ZIP's prometheus.yml and rules (rules: their folder),
    node_exporter's textfile collector and a Pushgateway."""
    failures, servers = [], []
    folder = os.path.join(scratch, "textfile")
    os.makedirs(folder)
    want = {}
    textfile_osinfo, pushed_osinfo = programs[1], programs[0]
    osinfo(state, textfile_osinfo, "--textfile", winpath(folder))
    want["textfile"] = json_labels(machine_json(state, machine, textfile_osinfo))
    # The file and the JSON are of one machine, or the series below would be checked against
    # another's.
    written = samples(open(os.path.join(folder, NAME), encoding="utf-8").read(),
                      "zorvik_windows_info")
    if written != [want["textfile"][0]]:
        return [f"the textfile's zorvik_windows_info {written}, the JSON {want['textfile'][0]}"]
    want["pushed"] = json_labels(machine_json(state, machine, pushed_osinfo))
    ports = {name: free_port() for name in ("node", "push", "prometheus")}
    # The node_exporter stands for a machine's windows_exporter: the same textfile collector.
    config = shipped_config(rules, os.path.join(scratch, "config"), {
        "windows": [(f"127.0.0.1:{ports['node']}", "textfile")],
        "pushgateway": [(f"127.0.0.1:{ports['push']}", None)]})
    commands = {
        "node": ["prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{ports['node']}",
                 "--collector.disable-defaults", "--collector.textfile",
                 f"--collector.textfile.directory={folder}"],
        # Debian's Pushgateway persists to one file of the system's unless told none: each run's
        # own gateway keeps what it is pushed in memory alone.
        "push": ["prometheus-pushgateway", f"--web.listen-address=127.0.0.1:{ports['push']}",
                 "--persistence.file="],
        "prometheus": ["prometheus", f"--config.file={config}",
                       f"--storage.tsdb.path={os.path.join(scratch, 'tsdb')}",
                       f"--web.listen-address=127.0.0.1:{ports['prometheus']}"],
    }
    try:
        for name, command in commands.items():
            log = os.path.join(scratch, name + ".log")
            process = subprocess.Popen(command, stdout=open(log, "w"), stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)
            servers.append(process)
            ready = {"prometheus": "/-/ready", "push": "/-/ready"}.get(name, "/metrics")
            wait_ready(f"http://127.0.0.1:{ports[name]}{ready}", process, log)
        # What a machine with no exporter does: curl --data-binary @- to the Pushgateway.
        text = osinfo(state, pushed_osinfo, "--prometheus").stdout
        push = urllib.request.Request(
            f"http://127.0.0.1:{ports['push']}/metrics/job/osinfo/instance/pushed", data=text,
            method="PUT")
        urllib.request.urlopen(push, timeout=10).read()
        # Prometheus keeps no empty label: an empty answer is a missing label there.
        for instance in want:
            windows, wine = want[instance]
            want[instance] = ({k: v for k, v in windows.items() if v}, wine)
        deadline = time.monotonic() + 60
        while True:
            failures, report = observe(ports["prometheus"], want)
            if not failures or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        if not failures:
            print(f"  Prometheus: {report}")
    finally:
        stop(servers)
    return failures


def main(state, osinfo32, osinfo64, rules):
    failures = []
    scratch = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(state)))
    try:
        machine, _ = set_version(state, "win10", osinfo32)
        for program in (osinfo32, osinfo64):
            found, windows = check_exposition(state, machine, program)
            failures += found
            print(f"{os.path.basename(os.path.dirname(os.path.dirname(program)))}: "
                  f"zorvik_windows_info{json.dumps(windows)}")
        failures += check_refusals(state, osinfo32, scratch)
        replaced = os.path.join(scratch, "replaced")
        os.makedirs(replaced)
        failures += check_replacement(state, osinfo32, replaced)
        failures += check_prometheus(state, machine, (osinfo32, osinfo64), rules, scratch)
    finally:
        clear_version(state)
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main_of(lambda: main(*sys.argv[1:])))
