#!/usr/bin/env python3
"""push.py STATE OSINFO: osinfo --push under Wine, in the session STATE, the prefix presented as
Windows XP (presented.py): its metrics go into a real Pushgateway (Debian's), in the group of
job zorvik_osinfo and the machine's name, which a second push replaces, and --textfile with
--push does both. Then servers that misbehave, each met within osinfo's deadlines (10 s to
connect, 30 s in all) and told apart by a clear error with status 1: a closed port, an answer
that never comes, an answer that never ends, an answer of 500, a redirect; and an ftp://
address, refused before anything is sent. Presented as Windows 2000, --schedule --push makes a
Task Scheduler 1.0 work item, whose .job file, read by its documented format, runs osinfo
--push URL every MINUTES as SYSTEM, and --unschedule --push removes it and the machine's group.
Every server listens on 127.0.0.1, on a free port, and is stopped whatever the outcome; the
prefix is put back as it was."""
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

from fleet import (NAME, free_port, json_labels, parse_labels, stop, verdict,  # noqa: E402
                   wait_ready)
from presented import SESSION, main_of, wine, winpath  # noqa: E402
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
    port = free_port()
    log = os.path.join(folder, "pushgateway.log")
    try:
        servers.append(subprocess.Popen(
            ["prometheus-pushgateway", f"--web.listen-address=127.0.0.1:{port}",
             f"--persistence.file={os.path.join(folder, 'pushed')}"],
            stdout=open(log, "w"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL))
        wait_ready(f"http://127.0.0.1:{port}/metrics", servers[0], log)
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
         f"only an http:// address is taken, not ftp://127.0.0.1:{ftp.port}/"),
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
    port = free_port()
    url = f"http://127.0.0.1:{port}"
    job = os.path.join(os.path.dirname(os.path.abspath(state)), os.path.basename(state),
                       "prefix", "drive_c", "windows", "tasks", "Zorvik osinfo.job")
    folder = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(state)))
    log = os.path.join(folder, "pushgateway.log")
    try:
        servers.append(subprocess.Popen(
            ["prometheus-pushgateway", f"--web.listen-address=127.0.0.1:{port}"],
            stdout=open(log, "w"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL))
        wait_ready(f"http://127.0.0.1:{port}/metrics", servers[0], log)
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


def main(state, osinfo):
    folder = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(state)))
    failures = []
    for machine in each_version(state, osinfo, ["winxp"]):
        answers = json.loads(wine(state, osinfo, "--json").stdout)
        machine.check(machine.answer_problems(answers), "osinfo --json")
        failures += gateway_failures(state, osinfo, answers, folder)
        failures += misbehaving_failures(state, osinfo)
    for _ in each_version(state, osinfo, ["win2k"]):
        failures += job_failures(state, osinfo)
    return verdict(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main_of(lambda: main(*sys.argv[1:])))
