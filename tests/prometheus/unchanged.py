"""What osinfo 1.2.0 answered on each machine of the fleet test, its JSON and its Prometheus
text, kept in answers-1.2.0.json: later code must answer the same, key by key and line by line,
but for what is named here as added since, and the version of osinfo that the text names. What
follows the host or the clock is kept out: the host's Wine build and kernel (named by their keys),
the time of the run, and the support state, which follows today's date (the fleet test checks it
against the dates themselves).
ZORVIK_RECORD_ANSWERS=1 makes the fleet test write the file from what it sees instead."""
import json
import os
import re

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers-1.2.0.json")
# The JSON's keys (an object's as "object.key") and the Prometheus text's lines that later
# versions add, by their start.
ADDED_KEYS = {"support.reason", "support.extendedSecurityUpdates", "restart", "restart.pending", "restart.windowsUpdate",
              "restart.servicing", "restart.fileRenames", "secureBoot",
              *(f"secureBoot.{key}" for key in ("firmware", "firmwareType", "state",
                                                "uefiSecureBootEnabled", "status", "error",
                                                "capable", "availableUpdates")),
              "update",
              *(f"update.{key}" for key in ("state", "released", "kb", "kind",
                                            "newerSecurityUpdates", "extendedSecurityUpdates",
                                            "tableDate"))}
ADDED_LINES = ("# HELP zorvik_windows_support_info ", "# TYPE zorvik_windows_support_info ",
               "zorvik_windows_support_info{", "# HELP zorvik_windows_restart_pending ",
               "# TYPE zorvik_windows_restart_pending ", "zorvik_windows_restart_pending{",
               "# HELP zorvik_secure_boot_", "# TYPE zorvik_secure_boot_", "zorvik_secure_boot_")
# The machines that the fleet test has made since, which 1.2.0 never answered on.
ADDED_MACHINES = {"winxp-sp0", "win11-28100", "win10-newest", "win10-behind", "win10-newer",
                  "win10-last", "server2022-hotpatch", "win11-sb-waiting", "win11-sb-updated",
                  "win11-sb-stuck", "win11-sb-off", "win11-bios"}
LAST_RUN = "zorvik_osinfo_last_run_timestamp_seconds "
# The version of osinfo that made the text, which each version changes.
BUILD_INFO = re.compile(r'^(zorvik_osinfo_build_info\{version=")[^"]*"')


def comparable(answers, text):
    """One machine's JSON and Prometheus text without what follows the host or the clock."""
    answers = json.loads(json.dumps(answers))
    answers["support"].pop("state", None)
    lines = [LAST_RUN + "(the run's time)" if line.startswith(LAST_RUN) else line
             for line in text.split("\n")]
    blob = json.dumps({"json": answers, "prometheus": lines})
    for key in ("buildId", "hostRelease"):
        value = (answers.get("wine") or {}).get(key)
        if value:
            blob = blob.replace(json.dumps(value)[1:-1], "{" + key + "}")
    return json.loads(blob)


def flat(answers):
    """The JSON's keys, an object's members as "object.key"."""
    keys = {}
    for key, value in answers.items():
        if isinstance(value, dict):
            keys.update({f"{key}.{member}": inner for member, inner in value.items()})
        keys[key] = "{...}" if isinstance(value, dict) else value
    return keys


def problems(machines, texts):
    """How the machines' answers ({name: JSON}, {name: Prometheus text}) differ from the
    fixture's, as lines to print; with ZORVIK_RECORD_ANSWERS set, none, and the fixture is
    written anew."""
    now = {name: comparable(machines[name], texts[name]) for name in sorted(machines)}
    if os.environ.get("ZORVIK_RECORD_ANSWERS"):
        with open(FIXTURE, "w") as f:
            json.dump(now, f, indent=1, sort_keys=True)
            f.write("\n")
        print(f"  recorded the answers of {len(now)} machines in {FIXTURE}")
        return []
    with open(FIXTURE) as f:
        before = json.load(f)
    found = [f"{name}: no answers of 1.2.0 to compare" for name in now
             if name not in before and name not in ADDED_MACHINES]
    found += [f"{name}: 1.2.0 answered, now no machine" for name in before if name not in now]
    for name in sorted(set(now) & set(before)):
        old, new = flat(before[name]["json"]), flat(now[name]["json"])
        found += [f"{name} {key}: {new.get(key, '<none>')!r}, 1.2.0 {old.get(key, '<none>')!r}"
                  for key in sorted(set(old) | set(new))
                  if old.get(key, "<none>") != new.get(key, "<none>")
                  and not (key in ADDED_KEYS and key not in old)]
        old, new = ([BUILD_INFO.sub(r'\1(its version)"', line) for line in answers["prometheus"]]
                    for answers in (before[name], now[name]))
        found += [f"{name}: the Prometheus text lost {line!r}" for line in old if line not in new]
        found += [f"{name}: the Prometheus text gained {line!r}" for line in new
                  if line not in old and not line.startswith(ADDED_LINES)]
    return found
