#!/usr/bin/env python3
"""check-code-blocks.py VERSION FILE.md...: the shell commands of these pages' ```sh blocks can
be run as written here. Each command (split at &&, ||, | and ;) must name a program that is on
the PATH, a shell built-in, or a file of the project; each argument that names a file of the
project (tests/, tools/, npm/, bench/, prometheus/, library/, docs/) must name one that is there;
and each file that a build makes, named with a version, must carry the project's VERSION. Lines
of another system (wine, a placeholder such as /path/to/) are read the same way: wine is
installed by tools/install-deps.sh. Prints each fault with its file and line; exits with 1 when
there is one."""
import os
import re
import shlex
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BLOCK = re.compile(r"^\s*```(?:sh|bash|shell)\n(.*?)^\s*```", re.S | re.M)
BUILT_INS = {"cd", "printf", "echo", "export", "set", "test", "[", "kill"}
PROJECT = re.compile(r"^(tests|tools|npm|bench|prometheus|library|docs)/[\w./-]+$")
VERSIONED = re.compile(r"-(\d+\.\d+\.\d+)[-.]")


def commands(line):
    """The commands of a line, each as its words, comments and redirections left out."""
    line = line.split("  #")[0].split(" # ")[0]
    try:
        words = shlex.split(line, comments=True)
    except ValueError:
        return []
    out, current = [], []
    for word in words:
        if word in ("&&", "||", "|", ";"):
            out.append(current)
            current = []
        elif not word.startswith(">") and not (current and current[-1].startswith(">")):
            current.append(word)
    out.append(current)
    return [c for c in out if c]


def faults(path, version):
    text = open(path, encoding="utf-8").read()
    found = []
    for block in BLOCK.finditer(text):
        first = text.count("\n", 0, block.start(1)) + 1
        logical, start = "", first
        for number, line in enumerate(block.group(1).split("\n"), first):
            if not logical:
                start = number
            if line.rstrip().endswith("\\"):
                logical += line.rstrip()[:-1] + " "
                continue
            logical += line
            where = f"{os.path.relpath(path, ROOT)}:{start}"
            for command in commands(logical.strip()):
                while command and re.match(r"^\w+=", command[0]):
                    command = command[1:]  # an environment variable's setting
                if not command:
                    continue
                program = command[0]
                if program.startswith("$("):
                    continue
                if "/" in program:
                    if not program.startswith("/path/") and \
                            not os.path.isfile(os.path.join(ROOT, program)):
                        found.append(f"{where}: no program {program}")
                elif program not in BUILT_INS and shutil.which(program) is None:
                    found.append(f"{where}: {program} is not installed")
                for word in command[1:]:
                    name = word.strip('"')
                    if PROJECT.match(name) and not os.path.exists(os.path.join(ROOT, name)):
                        found.append(f"{where}: no file {name}")
                    versioned = VERSIONED.search(name)
                    if "zorvik" in name.lower() and versioned and versioned.group(1) != version:
                        found.append(f"{where}: {name} is not of version {version}")
            logical = ""
    return found


def main(version, *pages):
    found = [fault for page in pages for fault in faults(page, version)]
    for fault in found:
        print(fault)
    print(f"{len(pages)} files: " + (f"{len(found)} faults" if found else "every command found"))
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
