#!/usr/bin/env python3
"""check-links.py FILE.md...: every relative link of these Markdown files, [text](path) and
[text](path#anchor) and [text](#anchor), must lead to a file that exists and, with an anchor, to
a heading of that file whose GitHub anchor it is. Links with a scheme (https:, mailto:) are not
followed. Prints each broken link with its file and line; exits with 1 when there is one."""
import os
import re
import sys

LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)|!\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*(```|~~~)")


def anchor(heading):
    """GitHub's anchor of a heading: lower case, punctuation dropped, spaces as hyphens."""
    text = re.sub(r"`|\*|_(?=\w)|(?<=\w)_", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def lines_outside_code(path):
    inside = False
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield number, line


def anchors(path):
    found, counts = set(), {}
    for _, line in lines_outside_code(path):
        match = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if match:
            base = anchor(match.group(1))
            n = counts.get(base, 0)
            counts[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


def broken(path):
    failures = []
    for number, line in lines_outside_code(path):
        line = re.sub(r"`[^`]*`", "", line)  # code spans hold no links
        for match in LINK.finditer(line):
            target = match.group(1) or match.group(2)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue
            file_part, _, fragment = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
                if file_part else path
            if not os.path.exists(resolved):
                failures.append(f"{path}:{number}: {target}: no file {resolved}")
            elif fragment and (not resolved.endswith(".md") or fragment not in anchors(resolved)):
                failures.append(f"{path}:{number}: {target}: no heading #{fragment} in {resolved}")
    return failures


def main(paths):
    if not paths:
        sys.exit(__doc__)
    failures = [failure for path in paths for failure in broken(path)]
    for failure in failures:
        print(failure)
    print(f"{len(paths)} files: {'no broken link' if not failures else f'{len(failures)} broken'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
