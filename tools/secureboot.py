#!/usr/bin/env python3
"""tools/secureboot.py rules [--output FILE] | write | check: the rules that a fleet's Prometheus
keeps of Secure Boot's 2023 certificates, made from their one source,
prometheus/zorvik_secure_boot_certificates.tsv.

  rules [--output FILE]
                    prints (or writes to FILE, replaced whole) the rules (the file
                    prometheus/zorvik_secure_boot.rules.yml): each 2011 certificate's expiry as a
                    constant series; for each, the machines with Secure Boot on that still need
                    what replaces it; the counts; and ZorvikSecureBootCertificatesOld.
  write             writes that file, and the rules of the tests' table
                    (prometheus/zorvik_secure_boot_certificates.test.tsv, expiries near 1970,
                    where promtool's clock starts: prometheus/zorvik_secure_boot.test.rules.yml).
  check             says whether both are what their sources make (exit status 1 if not).

A machine still needs a certificate's successor when Secure Boot is on, its UEFICA2023Status is
not "Updated", and its AvailableUpdates either holds one of the bits of the steps that apply the
successor or holds none of any certificate's (nothing is asked yet, or the steps are done but
the status is not Updated): then it is taken to need them all. A machine that keeps no
AvailableUpdates needs them all too."""
import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from lifecycle import TableError, emit, quoted, stale, write_made  # noqa: E402

SOURCE = os.path.join(ROOT, "prometheus", "zorvik_secure_boot_certificates.tsv")
RULES = os.path.join(ROOT, "prometheus", "zorvik_secure_boot.rules.yml")
TEST_SOURCE = os.path.join(ROOT, "prometheus", "zorvik_secure_boot_certificates.test.tsv")
TEST_RULES = os.path.join(ROOT, "prometheus", "zorvik_secure_boot.test.rules.yml")
COLUMNS = ["certificate", "store", "not_after", "replaced_by", "bits"]
# The AvailableUpdates of the machines that may still need a successor, as the group records it.
UPDATES = "instance:zorvik_secure_boot_available_updates:not_updated"
STEPS = "instance:zorvik_secure_boot_certificate_steps:count"
WAITING = 'zorvik_secure_boot_info{secure_boot="on",status!="Updated"}'


def read(path):
    """The rows of the source, in its order, each with its expiry in seconds and its bits."""
    rows, header = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = f"{os.path.basename(path)}:{number}"
            if line.startswith("#") or not line.strip():
                continue
            cells = line.rstrip("\n").split("\t")
            if header is None:
                if cells != COLUMNS:
                    raise TableError(f"{where}: the columns are {cells}, not {COLUMNS}")
                header = cells
                continue
            if len(cells) != len(COLUMNS) or not all(cells):
                raise TableError(f"{where}: {len(COLUMNS)} cells, none empty, not {cells}")
            row = dict(zip(COLUMNS, cells))
            if row["store"] not in ("KEK", "DB"):
                raise TableError(f"{where}: the store {row['store']!r} is not KEK or DB")
            try:
                expiry = datetime.datetime.strptime(row["not_after"], "%Y-%m-%dT%H:%M:%SZ")
            except ValueError:
                raise TableError(f"{where}: {row['not_after']!r} is not a time "
                                 "(YYYY-MM-DDTHH:MM:SSZ)") from None
            row["seconds"] = int(expiry.replace(tzinfo=datetime.timezone.utc).timestamp())
            try:
                row["bits"] = [int(bit, 16) for bit in row["bits"].split(" ")]
            except ValueError:
                raise TableError(f"{where}: the bits {row['bits']!r} are not hexadecimal") from None
            if any(bit <= 0 or bit & (bit - 1) for bit in row["bits"]):
                raise TableError(f"{where}: each of {row['bits']} must be one bit")
            if any(row["certificate"] == other["certificate"] for other in rows):
                raise TableError(f"{where}: {row['certificate']} has a row already")
            rows.append(row)
    if not rows:
        raise TableError(f"{os.path.basename(path)}: no certificate")
    return rows


def held(bits):
    """PromQL: how many of bits each machine's AvailableUpdates holds."""
    return " + ".join(f"floor({UPDATES} / {bit}) % 2" for bit in bits)


def rules(rows, source="prometheus/zorvik_secure_boot_certificates.tsv"):
    every = sorted({bit for row in rows for bit in row["bits"]})
    lines = [
        "# Secure Boot's 2023 certificates, kept on the Prometheus server: when each of",
        "# Microsoft's 2011 certificates expires, the machines with Secure Boot on that still",
        "# need what replaces it, the counts, and the alert on the machines that still need a",
        "# certificate that has expired. Made by tools/secureboot.py from",
        f"# {source}; do not edit. The machines' facts are osinfo's",
        "# zorvik_secure_boot_ series (docs/secure-boot.md). One group: each record reads only",
        "# what the group's rules before it have recorded, or the machines' series.",
        "# Every per-machine record and alert keeps the labels of the machine's target.",
        "groups:",
        "  - name: zorvik_secure_boot",
        "    interval: 1m",
        "    rules:",
        "      # Each 2011 certificate's Not After, in seconds since 1970 (UTC), with the firmware",
        "      # variable that holds it and what replaces it.",
    ]
    for row in rows:
        when = datetime.datetime.fromtimestamp(row["seconds"], datetime.timezone.utc)
        lines += [
            "      - record: zorvik_secure_boot_certificate_expiry_timestamp_seconds",
            f"        expr: vector({row['seconds']})  # {when.strftime('%Y-%m-%d %H:%M:%S')} UTC",
            f"        labels: {{certificate: {quoted(row['certificate'])}, "
            f"store: {quoted(row['store'])}, replaced_by: {quoted(row['replaced_by'])}}}",
        ]
    lines += [
        "      # The AvailableUpdates of the machines with Secure Boot on and not Updated, the",
        "      # only ones that may still need a successor, and how many certificates' steps it",
        "      # holds: the bits are tested on these alone, once.",
        f"      - record: {UPDATES}",
        f"        expr: zorvik_secure_boot_available_updates and on (instance, job) {WAITING}",
        f"      - record: {STEPS}",
        f"        expr: {held(every)}",
        "      # The machines with Secure Boot on, not Updated, that still need the successor of",
        "      # this certificate: all of them but those whose AvailableUpdates holds none of its",
        "      # steps' bits while it holds another certificate's. 1 for each.",
    ]
    for row in rows:
        mine = ", ".join(f"0x{bit:04X}" for bit in row["bits"])
        lines += [
            "      - record: instance:zorvik_secure_boot_certificate_needed:info",
            "        expr: >",
            f"          {WAITING}",
            "          unless on (instance, job)",
            f"            (({held(row['bits'])}) == 0 and {STEPS} > 0)",
            f"        labels: {{certificate: {quoted(row['certificate'])}}}  # {mine}",
        ]
    lines += [
        "      # Machines with Secure Boot on, by the 2023 certificates' status (\"\" where the",
        "      # machine keeps none).",
        "      - record: site_job_status:zorvik_secure_boot_on:count",
        '        expr: count by (site, job, status) (zorvik_secure_boot_info{secure_boot="on"})',
        "      # Machines that no Secure Boot update reaches: BIOS firmware, or Secure Boot off.",
        "      # No alert: what they need is a change of firmware or of its settings.",
        "      - record: site_job_firmware_secure_boot:zorvik_secure_boot_not_updatable:count",
        "        expr: >",
        "          count by (site, job, firmware, secure_boot) (",
        '            zorvik_secure_boot_info{firmware="bios"} or zorvik_secure_boot_info{secure_boot="off"})',
        "      # Machines that still need the successor of each certificate.",
        "      - record: site_job_certificate:zorvik_secure_boot_certificate_needed:count",
        "        expr: count by (site, job, certificate) (instance:zorvik_secure_boot_certificate_needed:info)",
        "      # Secure Boot on, the 2023 certificates not Updated, and a certificate whose",
        "      # successor the machine still needs has expired: it gets no more security updates",
        "      # of its boot components. Its value is when the first of them expired. A day's",
        "      # wait: a machine in the middle of the steps finishes them at its next starts.",
        "      - alert: ZorvikSecureBootCertificatesOld",
        "        expr: >",
        "          label_replace(",
        "            min without (certificate) (",
        "              instance:zorvik_secure_boot_certificate_needed:info",
        "                * on (certificate) group_left ()",
        "              (zorvik_secure_boot_certificate_expiry_timestamp_seconds < time()))",
        "              * on (instance, job) group_left (release, feature_update, edition)",
        "            zorvik_windows_info,",
        '            "severity", "warning", "", "")',
        "        for: 1d",
        "        annotations:",
        '          summary: "{{ $labels.instance }} has Secure Boot on without the 2023 '
        'certificates ({{ if $labels.status }}{{ $labels.status }}{{ else }}no status kept'
        '{{ end }}), and a 2011 certificate that it still needs expired on '
        '{{ $value | humanizeTimestamp }}"',
    ]
    return "\n".join(lines) + "\n"


def made():
    return {RULES: rules(read(SOURCE)),
            TEST_RULES: rules(read(TEST_SOURCE),
                              "prometheus/zorvik_secure_boot_certificates.test.tsv")}


def main(args):
    try:
        if args[:1] == ["rules"] and len(args) in (1, 3) and args[1:2] in ([], ["--output"]):
            emit(rules(read(SOURCE)), args[2] if len(args) == 3 else None)
            return 0
        if args == ["write"]:
            write_made(made())
            return 0
        if args == ["check"]:
            if stale(made()):
                print("not what their sources make: run tools/secureboot.py write")
                return 1
            print("the Secure Boot rules and the tests' are what their sources make")
            return 0
    except TableError as error:
        print(f"secureboot.py: {error}", file=sys.stderr)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
