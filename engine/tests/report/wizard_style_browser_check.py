#!/usr/bin/env python3
"""Opens the report made in the style the style wizard saved ("Old": page
background FFE0C0, columns hits and user sessions, no percentages, numbers
right-aligned, no frames) in headless Chromium and checks what the browser
shows: the page colour, and the top documents row's cells in column order."""
import os
import re
import subprocess
import sys
import tempfile

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def main(path):
    if not os.path.isfile(path):
        sys.exit("no report at %s" % path)
    with tempfile.TemporaryDirectory() as profile:
        result = subprocess.run(["chromium", *FLAGS, "--user-data-dir=" + profile, "--dump-dom",
                                 "file://" + os.path.abspath(path)], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        sys.exit("chromium failed: %s" % result.stderr[-2000:])
    dom = result.stdout
    body = re.search(r"<body\b[^>]*>", dom, re.I)
    if not body or 'bgcolor="#FFE0C0"' not in body.group(0).replace("#ffe0c0", "#FFE0C0"):
        sys.exit("the page background is not FFE0C0: %r" % (body.group(0) if body else None))
    # The row of /index.html: its cells after the label, as the browser laid
    # them out.
    rows = [r for r in re.findall(r"<tr\b.*?</tr>", dom, re.I | re.S) if "/index.html" in r]
    if not rows:
        sys.exit("no table row for /index.html")
    cells = [re.sub(r"<[^>]+>", "", c).strip() for c in re.findall(r"<td\b.*?</td>", rows[0], re.I | re.S)]
    after = cells[cells.index("/index.html") + 1:]
    # Hits, user sessions, then the user-session share (which the engine
    # does not count: N/A); the hits share is left out.
    if after != ["2,468", "10", "N/A"]:
        sys.exit("the /index.html row shows %r after its label, expected hits, user sessions, N/A" % after)
    print("report in the wizard's style: background FFE0C0, cells", after)


if __name__ == "__main__":
    main(sys.argv[1])
