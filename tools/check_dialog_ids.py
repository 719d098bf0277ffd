#!/usr/bin/env python3
"""Fails when two dialog templates of one language library share an id.

The resource compiler keeps both without a word, and the library then hands
out whichever it finds first, so a dialog opens with another's controls.
Usage: check_dialog_ids.py RES_DIRS [RES_DIRS ...]  (each argument is one
library: a folder, or folders joined by the path separator ':')
"""
import re
import sys
from pathlib import Path

DEFINE = re.compile(r"^\s*#define\s+(IDD_\w+)\s+(\d+)\b", re.M)


def check(folders):
    names_by_id = {}
    for folder in folders.split(":"):
        for header in sorted(Path(folder).glob("*.h")):
            for name, value in DEFINE.findall(header.read_text(errors="replace")):
                names_by_id.setdefault(int(value), set()).add(name)
    clashes = {k: v for k, v in names_by_id.items() if len(v) > 1}
    for value, names in sorted(clashes.items()):
        print(f"{folders}: dialog id {value} is given to {', '.join(sorted(names))}")
    return not clashes


if __name__ == "__main__":
    ok = all([check(folder) for folder in sys.argv[1:]])
    sys.exit(0 if ok else 1)
