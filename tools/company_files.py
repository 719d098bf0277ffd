#!/usr/bin/env python3
"""Writes the company-name files COMPANY.BIG and COMPANY.SML from
product_files/companies.txt.

The engine searches the files by halving, so the lines go out sorted by
domain without regard to letter case, and every byte above 13 is raised by
0x40 as the engine's reader expects (line ends stay as they are). Run it
after editing companies.txt and commit the three files together.
"""
import pathlib
import sys

SHIFT = 0x40
ROOT = pathlib.Path(__file__).resolve().parent.parent / "product_files"


def read_source(path):
    groups = {"small": [], "big": []}
    group = None
    for number, raw in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line in ("[small]", "[big]"):
            group = line[1:-1]
            continue
        fields = line.split(",")
        if group is None or len(fields) < 5 or not fields[0] or not fields[-1]:
            sys.exit(f"{path}:{number}: expected domain,organisation,city,state,country under [small] or [big]")
        if len(line) >= 300:
            sys.exit(f"{path}:{number}: line too long for the engine's record")
        groups[group].append(line)
    return groups


def write_file(path, lines):
    seen = set()
    for line in lines:
        key = line.split(",", 1)[0].lower()
        if key in seen:
            sys.exit(f"{key}: listed twice")
        seen.add(key)
    text = "".join(line + "\r\n" for line in sorted(lines, key=lambda l: l.split(",", 1)[0].lower()))
    data = bytes(b + SHIFT if b > 13 else b for b in text.encode("ascii"))
    path.write_bytes(data)


def main():
    groups = read_source(ROOT / "companies.txt")
    write_file(ROOT / "COMPANY.SML", groups["small"])
    write_file(ROOT / "COMPANY.BIG", groups["small"] + groups["big"])
    print(f"COMPANY.SML: {len(groups['small'])} domains, COMPANY.BIG: {len(groups['small']) + len(groups['big'])}")


if __name__ == "__main__":
    main()
