#!/usr/bin/env python3
"""Reads one link checker's output and compares its broken links with the
generated site's manifest.

usage: link_bench_compare.py MANIFEST linkchecker|wget|ours OUTPUT [--list]

Prints "URLS REPORTED MISSED EXTRA": the URLs the tool checked, the broken
links it reported, the manifest's broken links it did not report, and the
links it reported that the manifest does not call broken. --list also
prints the missed and extra links, one a line.
"""
import json
import re
import sys


def key(url):
    """A URL as the manifest keys it: host and path, port dropped."""
    m = re.match(r"^https?://([^/:]+)(?::\d+)?(/.*)?$", url)
    return f"{m.group(1)}{m.group(2) or '/'}" if m else url


def linkchecker(text):
    """Its text output: a block per reported link, then the summary line."""
    broken = set()
    for block in re.split(r"\n\s*\n", text):
        real = re.search(r"^Real URL\s+(\S+)", block, re.M)
        if real and re.search(r"^Result\s+Error", block, re.M):
            broken.add(key(real.group(1)))
    m = re.search(r"(\d+) links? in (\d+) URLs? checked", text)
    return (int(m.group(2)) if m else 0), broken


def wget(text):
    urls = set(re.findall(r" URL: ?(\S+)", text))
    broken = set()
    m = re.search(r"Found \d+ broken links?\.\s*\n\n(.*?)(?:\n\n|\Z)", text, re.S)
    if m:
        broken = {key(u.strip()) for u in m.group(1).splitlines() if u.strip()}
    urls |= {u for u in re.findall(r"^(https?://\S+):$", text, re.M)}
    return len(urls), broken


def ours(text):
    """The scan tool's output: "checked N" and a "broken URL STATUS" line
    per broken link."""
    m = re.search(r"^checked (\d+)", text, re.M)
    broken = {key(u) for u in re.findall(r"^broken (\S+) \d+$", text, re.M)}
    return (int(m.group(1)) if m else 0), broken


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1]) as f:
        expected = set(json.load(f)["broken"])
    with open(sys.argv[3], encoding="utf-8", errors="replace") as f:
        text = f.read()
    count, broken = {"linkchecker": linkchecker, "wget": wget, "ours": ours}[sys.argv[2]](text)
    missed, extra = expected - broken, broken - expected
    print(count, len(broken), len(missed), len(extra))
    if "--list" in sys.argv:
        for k in sorted(missed):
            print("missed", k)
        for k in sorted(extra):
            print("extra", k)
    return 0


if __name__ == "__main__":
    sys.exit(main())
