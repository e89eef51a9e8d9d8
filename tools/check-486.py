#!/usr/bin/env python3
"""check-486.py FILE [MAP]: refuses every instruction in the code of a 32-bit
Windows program or library (an .exe, .dll, .o or .a) that an Intel 486 does
not have: CMOV, FCMOV, FCOMI and FUCOMI, long NOPs (Pentium Pro); RDTSC,
RDMSR, CMPXCHG8B (Pentium); SYSENTER and SYSCALL; anything on MMX, SSE or
later registers, and the later instructions without them; and CPUID, unless
its function first tests the EFLAGS ID bit (the 486s without CPUID cannot set
it). Each is named by its function: from the file's own symbols, or from the
linker map of a stripped program (MAP, or FILE's name with .map)."""
import bisect
import collections
import os
import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"
CXXFILT = ["i686-w64-mingw32-c++filt", "-n"]

# Mnemonics as objdump prints them (AT&T, size suffixes included).
REFUSED = re.compile(r"""^(
    cmov\w+ | fcmov\w+ | fu?comip? |                          # Pentium Pro
    rdtscp? | rdpmc | rdmsr | wrmsr | cmpxchg8b | cmpxchg16b |  # Pentium and later
    sysenter | sysexit | syscall | sysret\w* |
    emms | femms | fxsave\w* | fxrstor\w* | xsave\w* | xrstor\w* | ldmxcsr | stmxcsr |
    [lms]fence | clflush\w* | clwb | prefetch\w* | movnti\w* | monitor | mwait |
    fisttp\w* | popcnt\w* | lzcnt\w* | tzcnt\w* | movbe\w* | crc32\w* | rdrand\w* |
    rdseed\w* | endbr32 | endbr64 | ud1\w* | andn\w* | bextr\w* | blsi\w* | blsr\w* |
    bzhi\w* | pdep\w* | pext\w* | sarx\w* | shlx\w* | shrx\w* | rorx\w* | adcx\w* | adox\w* |
    xgetbv | xsetbv | xbegin | xend | xabort | xtest | rdpid | getsec |
    v(?!err|erw)\w+                                    # AVX and later; VERR and VERW are the 286's
)$""", re.X)
# Any operand on an MMX, SSE, AVX or mask register.
LATER_REGISTERS = re.compile(r"%(mm[0-7]|[xyz]mm\d+|k[0-7])\b")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(?:(?:lock|rep\w*|data16|addr16|[cdefgs]s)\s+)*"
                         r"(\S+)\s*(.*)$")
LABEL = re.compile(r"^([0-9a-f]+) <(.+)>:$")
MEMBER = re.compile(r"^(\S+):\s+file format ")


def refusal(mnemonic, operands):
    if REFUSED.match(mnemonic):
        return mnemonic
    if LATER_REGISTERS.search(operands):
        return f"{mnemonic} on {LATER_REGISTERS.search(operands).group(0)}"
    # 0F 1F, the multi-byte NOP (one-byte nop and xchg %ax,%ax are the 486's).
    if mnemonic.startswith("nop") and operands:
        return "long nop"
    return None


class LinkMap:
    """The input sections and global symbols of a linker map, by address."""

    def __init__(self, path):
        self.symbols = []  # (address, name)
        self.sections = []  # (address, size, section, file)
        pending = None
        for line in open(path, errors="replace"):
            line = line.rstrip("\n")
            m = re.match(r"^ (\.\S+)\s*$", line)
            if m:  # a long section name; its address follows on the next line
                pending = m.group(1)
                continue
            m = re.match(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m and (m.group(1) or pending):
                self.sections.append((int(m.group(2), 16), int(m.group(3), 16),
                                      m.group(1) or pending, m.group(4)))
                pending = None
                continue
            pending = None
            m = re.match(r"^ {16}0x([0-9a-f]+) {16}(\S.*)$", line)
            if m and "=" not in m.group(2):
                self.symbols.append((int(m.group(1), 16), m.group(2).strip()))
        self.symbols.sort()
        self.sections.sort()

    def section(self, address):
        i = bisect.bisect_right(self.sections, (address, float("inf"))) - 1
        if i < 0 or address >= self.sections[i][0] + self.sections[i][1]:
            return None
        return self.sections[i]

    def is_data(self, address):
        """True for the tables the linker puts among the code, such as .gcc_except_table."""
        section = self.section(address)
        return section is not None and not section[2].startswith((".text", ".init", ".fini"))

    def name(self, address):
        section = self.section(address)
        if section is None:
            return None
        start, _, name, path = section
        j = bisect.bisect_right(self.symbols, (address, "\uffff")) - 1
        if j >= 0 and self.symbols[j][0] >= start:
            function = self.symbols[j][1]
        elif "$" in name:
            function = name.split("$", 1)[1]  # -ffunction-sections names it
        else:
            function = "a local function"
        member = path.split("(")[-1].rstrip(")") if "(" in path else path
        return function, os.path.basename(member)


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(CXXFILT, input="\n".join(names), capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return dict(zip(names, out))


def main(path, map_path=None):
    if map_path is None and os.path.exists(os.path.splitext(path)[0] + ".map"):
        map_path = os.path.splitext(path)[0] + ".map"
    link_map = LinkMap(map_path) if map_path else None
    listing = subprocess.run([OBJDUMP, "-d", "-w", "--no-show-raw-insn", path],
                             capture_output=True, text=True, check=True).stdout
    found = []  # (member, function, address, what, instruction)
    member = os.path.basename(path)
    function, since_label = "?", []
    for line in listing.split("\n"):
        m = MEMBER.match(line)
        if m:
            member, function = os.path.basename(m.group(1)), "?"
            continue
        m = LABEL.match(line)
        if m:
            # i386 Windows symbols carry one more leading underscore than the name.
            label = m.group(2)
            function = label[1:] if label.startswith("_") else label
            since_label = []
            continue
        m = INSTRUCTION.match(line)
        if not m:
            continue
        address, mnemonic, operands = int(m.group(1), 16), m.group(2), m.group(3).split("#")[0]
        if link_map and link_map.is_data(address):
            continue
        since_label.append((mnemonic, operands))
        if mnemonic == "cpuid":
            # The ID bit (21) of EFLAGS, flipped through pushf and popf, comes first.
            tested = (any(x.startswith("pushf") for x, _ in since_label)
                      and any(x.startswith("popf") for x, _ in since_label)
                      and any("$0x200000" in o for _, o in since_label))
            if not tested:
                found.append((member, function, address, "cpuid untested", line.strip()))
            continue
        what = refusal(mnemonic, operands)
        if what:
            found.append((member, function, address, what, line.strip()))

    for i, (member, function, address, what, text) in enumerate(found):
        if (function == "?" or function.startswith(".")) and link_map:
            named = link_map.name(address)
            if named:
                found[i] = (named[1], named[0], address, what, text)
    names = demangle(sorted({f for _, f, _, _, _ in found if f.startswith("_Z")}))
    for member, function, address, what, text in found:
        print(f"{os.path.basename(path)}: {what} at {address:#x} in {names.get(function, function)} "
              f"({member}): {text.split(':', 1)[1].strip()}")
    kinds = collections.Counter(what.split(" on ")[0] for _, _, _, what, _ in found)
    summary = ", ".join(f"{n} {k}" for k, n in sorted(kinds.items()))
    if found:
        print(f"{os.path.basename(path)}: {len(found)} instructions a 486 lacks ({summary})")
        return 1
    print(f"{os.path.basename(path)}: no instruction that a 486 lacks")
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
