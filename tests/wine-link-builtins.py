#!/usr/bin/env python3
"""wine-link-builtins.py PREFIX: replaces each file of the prefix that is a
byte-for-byte copy of one of Wine's own Windows DLLs or programs with a
symbolic link to it. Wine copies about 1.2 GiB of them into every prefix;
linked, a prefix takes about 20 MiB, and so does each copy of it. The prefix
must then never be updated by wineboot, which would write through the links:
its .update-timestamp says "disable"."""
import filecmp
import glob
import os
import sys

BUILTIN_DIRS = ["/usr/lib/*/wine/*-windows", "/usr/lib/wine/*-windows", "/usr/lib64/wine/*-windows"]


def main(prefix):
    builtins = {}
    for pattern in BUILTIN_DIRS:
        for folder in glob.glob(pattern):
            for entry in os.scandir(folder):
                if entry.is_file(follow_symlinks=False):
                    key = (entry.name.lower(), entry.stat().st_size)
                    builtins.setdefault(key, []).append(entry.path)
    linked = 0
    for root, _, files in os.walk(os.path.join(prefix, "drive_c")):
        for name in files:
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            size = os.path.getsize(path)
            for builtin in builtins.get((name.lower(), size), []):
                if filecmp.cmp(path, builtin, shallow=False):
                    os.remove(path)
                    os.symlink(builtin, path)
                    linked += size
                    break
    with open(os.path.join(prefix, ".update-timestamp"), "w") as stamp:
        stamp.write("disable\n")
    print(f"{prefix}: {linked >> 20} MiB of Wine's own files linked, not copied")


if __name__ == "__main__":
    main(sys.argv[1])
