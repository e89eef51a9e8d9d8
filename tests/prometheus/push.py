#!/usr/bin/env python3
"""push.py STATE OSINFO PROMETHEUS-DIR: osinfo --push under Wine, in the session STATE, the prefix
presented as
Windows XP (presented.py): its metrics go into a real Pushgateway (Debian's), in the group of
job zorvik_osinfo and the machine's name, which a second push replaces, and --textfile with
--push does both. Then servers that misbehave, each met within osinfo's deadlines (10 s to
connect, 30 s in all) and told apart by a clear error with status 1: a closed port, an answer
that never comes, an answer that never ends, an answer of 500, a redirect; and an ftp://
address, refused before anything is sent. Presented as Windows 2000, --schedule --push makes a
Task Scheduler 1.0 work item, whose .job file, read by its documented format, runs osinfo
--push URL every MINUTES as SYSTEM, and --unschedule --push removes it and the machine's group.
Then the machines that no exporter runs on, presented as 95, 98, 2000, XP, 2003, 7 and 2008 R2,
each under a name of its own, push to one Pushgateway, which one Prometheus with the program
ZIP's prometheus.yml and rules scrapes: every one is counted and dated, and those past their
security updates are alerted. Every server listens on 127.0.0.1, on a free port, and is stopped
whatever the outcome; the prefix is put back as it was."""
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "matrix"))

from fleet import (NAME, free_port, json_labels, parse_labels, query,  # noqa: E402
                   shipped_config, stop, verdict, wait_ready)
from presented import main_of, wine, winpath, write_values  # noqa: E402
from version_matrix import each_version  # noqa: E402

# The most a push may take: its 30 s, and Wine's start of the program beside it.
WITHIN = 45


class Server:
    """A TCP server on 127.0.0.1 that answers each connection with answer(connection), in a
    thread of its own; it counts the connections it takes."""

    def __init__(self, answer):
        self.port = free_port()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", self.port))
        self.listener.listen(8)
        self.connections = 0
        self.closed = threading.Event()
        self.answer = answer
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while not self.closed.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self.handle, args=(connection,), daemon=True).start()

    def handle(self, connection):
        with connection:
            try:
                connection.settimeout(60)
                connection.recv(65536)
                self.answer(connection, self.closed)
            except OSError:
                pass

    def close(self):
        self.closed.set()
        self.listener.close()


def silent(connection, closed):
    closed.wait(60)


def endless(connection, closed):
    connection.sendall(b"HTTP/1.1 200 OK\r\n")
    while not closed.wait(1):
        connection.sendall(b"X-Never: ends\r\n")


def answering(status):
    def answer(connection, closed):
        connection.sendall(status + b"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    return answer


def pushed(state, osinfo, *args):
    """osinfo's status, its standard error and the seconds it took."""
    began = time.monotonic()
    result = wine(state, osinfo, *args, timeout=120, prints=False)
    return result.returncode, result.stderr.decode("latin-1").strip(), time.monotonic() - began


def groups(port):
    """The Pushgateway's zorvik_windows_info series of job zorvik_osinfo, by their instance: each
    one's labels."""
    text = urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=10).read().decode()
    series = [parse_labels(line)[1] for line in text.split("\n")
              if line.startswith("zorvik_windows_info{")]
    return {labels["instance"]: labels for labels in series if labels.get("job") == "zorvik_osinfo"}


def gateway_failures(state, osinfo, answers, folder):
    failures, servers = [], []
    try:
        port = start_gateway(folder, servers)
        url = f"http://127.0.0.1:{port}"
        status, err, took = pushed(state, osinfo, "--push", url)
        if status != 0 or err:
            return [f"--push {url}: status {status}, {err!r}"]
        got = groups(port)
        want = json_labels(answers)[0]
        if len(got) != 1:
            return failures + [f"the gateway holds the groups {sorted(got)}, not one machine's"]
        instance, labels = next(iter(got.items()))
        # The gateway keeps no empty label, as Prometheus does not.
        kept = {label: value for label, value in want.items() if value}
        if {label: labels.get(label) for label in kept} != kept or not instance:
            failures.append(f"the gateway's group {instance!r} holds {labels}, not {kept}")
        print(f"  pushed as XP in {took:.1f} s into the group instance={instance!r}: "
              f"{labels.get('name')}")
        # A second push replaces the group; --textfile and --push do both.
        status, err, _ = pushed(state, osinfo, "--textfile", winpath(folder), "--push", url)
        if status != 0 or err or len(groups(port)) != 1:
            failures.append(f"--textfile with --push: status {status}, {err!r}, "
                            f"{len(groups(port))} groups")
        if not os.path.exists(os.path.join(folder, NAME)):
            failures.append("--textfile with --push wrote no file")
        os.remove(os.path.join(folder, NAME))
        closed = f"http://127.0.0.1:{free_port()}"
        status, err, _ = pushed(state, osinfo, "--push", closed, "--textfile", winpath(folder))
        if status != 1 or "refused" not in err or not os.path.exists(os.path.join(folder, NAME)):
            failures.append(f"--push to a closed port with --textfile: status {status}, {err!r}, "
                            "the file " + ("written" if os.path.exists(os.path.join(folder, NAME))
                                           else "not written"))
    finally:
        stop(servers)
    return failures


def misbehaving_failures(state, osinfo):
    """Each server that misbehaves, against the error osinfo must give; the two slow ones run at
    once."""
    servers = {"silent": Server(silent), "endless": Server(endless),
               "500": Server(answering(b"HTTP/1.1 500 Internal Server Error")),
               "redirect": Server(answering(b"HTTP/1.1 302 Found\r\nLocation: http://x/"))}
    ftp = Server(silent)
    cases = [
        ("a closed port", f"http://127.0.0.1:{free_port()}", "refused (10061)"),
        ("an answer that never comes", f"http://127.0.0.1:{servers['silent'].port}",
         "no whole answer from 127.0.0.1:%d within 30 s" % servers["silent"].port),
        ("an answer that never ends", f"http://127.0.0.1:{servers['endless'].port}",
         "no whole answer from 127.0.0.1:%d within 30 s" % servers["endless"].port),
        ("an answer of 500", f"http://127.0.0.1:{servers['500'].port}",
         "the gateway answered 500 Internal Server Error"),
        ("a redirect", f"http://127.0.0.1:{servers['redirect'].port}/",
         "the gateway answered 302 Found, a redirect, which osinfo does not follow"),
        ("an ftp:// address", f"ftp://127.0.0.1:{ftp.port}/",
         f"only an http:// or https:// address is taken, not ftp://127.0.0.1:{ftp.port}/"),
    ]
    results = {}
    try:
        threads = [threading.Thread(target=lambda c=case: results.__setitem__(
            c[0], pushed(state, osinfo, "--push", c[1]))) for case in cases]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        for server in [*servers.values(), ftp]:
            server.close()
    failures = []
    for what, url, want in cases:
        status, err, took = results[what]
        ok = status == 1 and want in err and err.startswith("osinfo: ") and took < WITHIN
        print(f"  {'ok' if ok else 'FAILED'}: {what}: status {status} in {took:.1f} s: {err}")
        if not ok:
            failures.append(f"{what}: status {status} in {took:.1f} s, {err!r}, not {want!r}")
    if ftp.connections:
        failures.append(f"the ftp:// address was connected to {ftp.connections} times")
    return failures


def read_job(path):
    """A Task Scheduler 1.0 .job file by its format ([MS-TSCH] 2.4): the fixed-length section,
    then the variable-length one's strings (each a count of UTF-16 units, its NUL among them) and
    its triggers of 48 bytes. Returns {"application", "parameters", "comment", "max_run_ms",
    "flags", "triggers": [{"start", "duration", "interval", "type"}]}."""
    data = open(path, "rb").read()
    (_, _, _, name_at, triggers_at, _, _, _, _, _, max_run, _, _, flags) = struct.unpack_from(
        "<HH16sHHHHHHIIIII", data, 0)
    at = name_at

    def text():
        nonlocal at
        (count,) = struct.unpack_from("<H", data, at)
        value = data[at + 2:at + 2 + count * 2].decode("utf-16-le").rstrip("\0")
        at += 2 + count * 2
        return value
    application, parameters, _, _, comment = text(), text(), text(), text(), text()
    (count,) = struct.unpack_from("<H", data, triggers_at)
    triggers = []
    for i in range(count):
        fields = struct.unpack_from("<HHHHHHHHHHIIII", data, triggers_at + 2 + i * 48)
        triggers.append({"start": fields[2:5] + fields[8:10], "duration": fields[10],
                         "interval": fields[11], "type": fields[13]})
    return {"application": application, "parameters": parameters, "comment": comment,
            "max_run_ms": max_run, "flags": flags, "triggers": triggers}


def job_failures(state, osinfo):
    """As Windows 2000: --schedule --push URL 15 makes the work item, --unschedule --push URL
    deletes it and the group at the gateway."""
    failures, servers = [], []
    job = os.path.join(os.path.abspath(state), "prefix", "drive_c", "windows", "tasks",
                       "Zorvik osinfo.job")
    folder = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(state)))
    try:
        port = start_gateway(folder, servers)
        url = f"http://127.0.0.1:{port}"
        status, err, _ = pushed(state, osinfo, "--schedule", "--push", url, "15")
        if status != 0 or err:
            return [f"--schedule --push as 2000: status {status}, {err!r}"]
        if not os.path.exists(job):
            return [f"--schedule --push as 2000 made no {job}"]
        read = read_job(job)
        print(f"  Task Scheduler 1.0's work item: {read}")
        want_parameters = f'--push "{url}"'
        if not read["application"].lower().endswith("osinfo.exe") or \
                read["parameters"] != want_parameters or len(read["triggers"]) != 1 or \
                read["triggers"][0]["interval"] != 15 or \
                read["triggers"][0]["duration"] != 1440 or read["max_run_ms"] != 600000:
            failures.append(f"the work item {read}, not osinfo.exe {want_parameters} every 15 "
                            f"minutes for 1440, at most 600000 ms")
        status, err, _ = pushed(state, osinfo, "--push", url)
        if status != 0 or len(groups(port)) != 1:
            failures.append(f"--push as 2000: status {status}, {err!r}")
        status, err, _ = pushed(state, osinfo, "--unschedule", "--push", url)
        if status != 0 or err or os.path.exists(job) or groups(port):
            failures.append(f"--unschedule --push as 2000: status {status}, {err!r}, the work "
                            f"item {'left' if os.path.exists(job) else 'gone'}, the groups "
                            f"{sorted(groups(port))}")
    finally:
        stop(servers)
    return failures


# The machines that no exporter runs on, by Wine's version, each with its own name: Wine names
# every machine after its host.
PUSHERS = {"win95": "PC-WIN95", "win98": "PC-WIN98", "win2k": "PC-WIN2000", "winxp": "PC-WINXP",
           "win2003": "PC-WIN2003", "win7": "PC-WIN7", "win2008r2": "PC-WIN2008R2"}
COMPUTER_NAME = r"HKLM\System\CurrentControlSet\Control\ComputerName\ActiveComputerName"


def start_gateway(folder, servers):
    """A Pushgateway of its own on a free port, which keeps what it is pushed in memory alone:
    Debian's persists to one file of the system's unless told none."""
    port = free_port()
    log = os.path.join(folder, f"pushgateway-{port}.log")
    servers.append(subprocess.Popen(
        ["prometheus-pushgateway", f"--web.listen-address=127.0.0.1:{port}",
         "--persistence.file="],
        stdout=open(log, "w"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL))
    wait_ready(f"http://127.0.0.1:{port}/metrics", servers[-1], log)
    return port


def fleet_failures(state, osinfo, prometheus_dir, folder):
    """The machines of PUSHERS push to one gateway, which the shipped prometheus.yml scrapes as
    its pushgateway job: each counted, dated, and alerted when past its security updates."""
    failures, servers = [], []
    try:
        port = start_gateway(folder, servers)
        answers = {}
        for machine in each_version(state, osinfo, list(PUSHERS)):
            name = PUSHERS[machine.name]
            # Until the next boot, as Wine's own start names the machine anew.
            write_values(state, {(COMPUTER_NAME, "ComputerName", "/reg:64"): ("REG_SZ", name)})
            status, err, _ = pushed(state, osinfo, "--push", f"http://127.0.0.1:{port}")
            if status != 0 or err:
                failures.append(f"{machine.name}: --push: status {status}, {err!r}")
            answers[name] = json.loads(wine(state, osinfo, "--json").stdout)
        if sorted(groups(port)) != sorted(answers):
            return failures + [f"the gateway's groups {sorted(groups(port))}, not "
                               f"{sorted(answers)}"]
        prometheus_port = free_port()
        config = shipped_config(prometheus_dir, os.path.join(folder, "config"),
                                {"pushgateway": [(f"127.0.0.1:{port}", None)]})
        log = os.path.join(folder, "prometheus.log")
        servers.append(subprocess.Popen(
            ["prometheus", f"--config.file={config}",
             f"--storage.tsdb.path={os.path.join(folder, 'tsdb')}",
             f"--web.listen-address=127.0.0.1:{prometheus_port}"],
            stdout=open(log, "w"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL))
        wait_ready(f"http://127.0.0.1:{prometheus_port}/-/ready", servers[-1], log)
        # Each machine dated by its release, or ended on no date; each of these ended.
        want = {name: "ZorvikWindowsUnsupported" for name, a in answers.items()
                if a["support"]["state"] == "ended"}
        deadline = time.monotonic() + 60
        while True:
            counted = {s["metric"]["instance"] for s in query(prometheus_port,
                                                              'zorvik_windows_info{job="zorvik_osinfo"}')}
            dated = {s["metric"]["instance"]: s["value"][1] for s in query(
                prometheus_port, "instance:zorvik_windows_security_updates_end:timestamp_seconds")}
            firing = {a["metric"]["instance"]: a["metric"]["alertname"] for a in query(
                prometheus_port, 'ALERTS{alertstate="firing",alertname="ZorvikWindowsUnsupported"}')}
            done = counted == set(answers) and firing == want and all(
                name in dated or a["support"]["securityUpdatesEnd"] == ""
                for name, a in answers.items())
            if done or time.monotonic() > deadline:
                break
            time.sleep(1)
        print(f"  Prometheus, through the Pushgateway: {len(counted)} machines counted, "
              f"{len(dated)} dated, ZorvikWindowsUnsupported for {sorted(firing)}")
        if not done:
            failures.append(f"Prometheus counts {sorted(counted)}, dates {sorted(dated)} and "
                            f"alerts {firing}, not {sorted(answers)} and {want}")
    finally:
        stop(servers)
    return failures


def main(state, osinfo, prometheus_dir):
    folder = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(state)))
    failures = []
    for machine in each_version(state, osinfo, ["winxp"]):
        answers = json.loads(wine(state, osinfo, "--json").stdout)
        machine.check(machine.answer_problems(answers), "osinfo --json")
        failures += gateway_failures(state, osinfo, answers, folder)
        failures += misbehaving_failures(state, osinfo)
    for _ in each_version(state, osinfo, ["win2k"]):
        failures += job_failures(state, osinfo)
    failures += fleet_failures(state, osinfo, prometheus_dir, folder)
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main_of(lambda: main(*sys.argv[1:])))
