#!/usr/bin/env python3
"""check-loader.py PROGRAM [TABLE]: would the loader of every Windows from 95 on
start PROGRAM? Fails when the PE header asks for an operating-system or
subsystem version above 4.0, or when PROGRAM imports a function that TABLE
(tools/windows-exports.tsv) does not list, or lists as first exported by a
Windows newer than 95. Imports by ordinal are refused: they are not portable.
A DLL must have no TLS directory: Windows XP and earlier give a DLL that
LoadLibrary loads no thread-local storage of its own."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read_table(path):
    table = {}
    for line in open(path, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        dll, function, oldest, source, *note = line.rstrip("\n").split("\t")
        table[(dll.upper(), function)] = (oldest, source, note[0] if note else "")
    return table


def read_program(path):
    text = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], check=True,
                          capture_output=True, text=True).stdout
    header = {k: int(v, 16) for k, v in re.findall(
        r"^(M(?:ajor|inor)(?:OSystem|Subsystem)Version)\s+([0-9a-f]+)", text, re.M)}
    header["dll"] = re.search(r"^Characteristics [0-9a-fx]+\n(?:\t.*\n)*?\tDLL$", text, re.M) is not None
    tls = re.search(r"^Entry 9 [0-9a-f]+ ([0-9a-f]+) Thread Storage Directory", text, re.M)
    header["tls"] = tls is not None and int(tls.group(1), 16) != 0
    imports, dll = [], None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1)
            continue
        m = re.match(r"\s+[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if dll and m:  # hint and name
            imports.append((dll, m.group(2)))
        elif dll and re.match(r"\s+[0-9a-f]+\s+\d+\s*$", line):  # ordinal only
            imports.append((dll, None))
        elif not line.strip():
            dll = None
    return header, imports


def main(program, table_path=os.path.join(HERE, "windows-exports.tsv")):
    table = read_table(table_path)
    header, imports = read_program(program)
    problems = []
    for kind in ("OSystem", "Subsystem"):
        major, minor = header.get(f"Major{kind}Version"), header.get(f"Minor{kind}Version")
        if major is None or (major, minor) > (4, 0):
            problems.append(f"the header asks for {kind.lower()} version {major}.{minor}, above 4.0")
    if not imports:
        problems.append("no imports found")
    if header["dll"] and header["tls"]:
        problems.append("a DLL with a TLS directory, which LoadLibrary on XP and earlier does not set up")
    stubs = []
    for dll, function in imports:
        if function is None:
            problems.append(f"imports by ordinal from {dll}")
            continue
        row = table.get((dll.upper(), function))
        if row is None:
            problems.append(f"imports {dll}!{function}, which the table does not list")
        elif row[0] != "95":
            problems.append(f"imports {dll}!{function}, first in Windows {row[0]} ({row[1]})")
        elif row[2]:
            stubs.append(f"{function} ({row[2]})")
    name = os.path.basename(program)
    for p in problems:
        print(f"{name}: {p}")
    if problems:
        print(f"{name}: would not start on Windows 95: {len(problems)} problems")
        return 1
    print(f"{name}: header 4.0; all {len(imports)} imports exported by Windows 95"
          + (f"; noted: {', '.join(stubs)}" if stubs else ""))
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
