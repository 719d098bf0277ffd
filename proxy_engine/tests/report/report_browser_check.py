#!/usr/bin/env python3
"""Opens a written proxy report in headless Chromium and checks it as its
reader would meet it: no variable or language reference left in the page,
every picture it names present and whole, every table of a section with
rows of data, no log text turned into markup. Takes two screenshots into
the given folder: the first screen, and the table of users with their sites.

usage: proxy_report_check.py REPORT.htm SCREENSHOT_FOLDER
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars"]


def chromium(*args):
    with tempfile.TemporaryDirectory() as profile:
        result = subprocess.run(["chromium", *FLAGS, "--user-data-dir=" + profile, *args],
                                capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        sys.exit("chromium failed: %s" % result.stderr[-2000:])
    return result.stdout


def image_size(path):
    """Width and height read from a GIF or JPEG file; None when it is
    neither or is cut short."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:6] in (b"GIF87a", b"GIF89a") and len(data) > 13 and data.endswith(b";"):
        return struct.unpack("<HH", data[6:10])
    if data[:2] == b"\xff\xd8" and data.endswith(b"\xff\xd9"):
        at = 2
        while at + 9 < len(data):
            if data[at] != 0xFF:
                return None
            marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                h, w = struct.unpack(">HH", data[at + 5:at + 9])
                return w, h
            at += 2 + length
    return None


def main():
    report, shots = sys.argv[1], sys.argv[2]
    folder = os.path.dirname(os.path.abspath(report))
    with open(report, encoding="latin-1") as f:
        raw = f.read()
    problems = []
    for token in ("%%", "LANG_STR<"):
        if token in raw:
            at = raw.index(token)
            problems.append("the page keeps %r: %r" % (token, raw[max(0, at - 80):at + 80]))
    images = sorted(set(re.findall(r'<IMG SRC="([^"]+)"', raw, re.I)))
    charts = 0
    for image in images:
        path = os.path.join(folder, image)
        size = image_size(path) if os.path.isfile(path) else None
        if not size or size[0] <= 0 or size[1] <= 0:
            problems.append("image %s is missing or cannot be read" % image)
        elif re.search(r"\d\d\.(gif|jpg)$", image, re.I):
            charts += 1

    url = "file://" + os.path.abspath(report)
    dom = chromium("--dump-dom", url)
    if "%%" in dom:
        problems.append("the rendered page shows a %% token")
    if re.search(r"<script>\s*alert", dom, re.I):
        problems.append("log text became a script element")
    # Each section table: a title row, then its rows of data.
    tables = re.findall(r"<table\b[^>]*bordercolor[^>]*>(.*?)</table>", dom, re.I | re.S)
    empty = []
    titles = []
    for table in tables:
        title = re.search(r"<th colspan[^>]*>.*?<font[^>]*>(.*?)</font>", table, re.I | re.S)
        name = re.sub(r"<[^>]*>", "", title.group(1)).strip() if title else "?"
        titles.append(name)
        rows = 0
        for row in re.findall(r"<tr\b[^>]*>(.*?)</tr>", table, re.I | re.S):
            cells = [re.sub(r"<[^>]*>|&nbsp;", "", c).strip() for c in re.findall(r"<td\b[^>]*>(.*?)</td>", row,
                                                                                   re.I | re.S)]
            if cells and cells[0] not in ("Total", "") or (len(cells) > 1 and cells[0] == "" and cells[1]):
                rows += 1
        if rows == 0:
            empty.append(name)
    if empty:
        problems.append("tables without rows: %s" % ", ".join(empty))

    os.makedirs(shots, exist_ok=True)
    first = os.path.join(shots, "proxy_report_first_screen.png")
    detail = os.path.join(shots, "proxy_report_users_sites.png")
    chromium("--screenshot=" + first, "--window-size=1280,1000", url)
    # The detail table far down the page, as a click in the contents shows
    # it: a copy of the page that starts at its heading.
    scrolled = os.path.join(folder, "_users_sites_shot.htm")
    body = re.search(r"<BODY[^>]*>", raw, re.I)
    at = raw.find('<a name="TopUsersSiteDetail">')
    if body and at >= 0:
        with open(scrolled, "w", encoding="latin-1") as f:
            f.write(raw[:body.end()] + raw[at:])
        try:
            chromium("--screenshot=" + detail, "--window-size=1280,1000", "file://" + scrolled)
        finally:
            os.remove(scrolled)
    else:
        problems.append("no table of users with their sites")

    print("%s: %d bytes, %d tables with rows, %d charts, %d pictures" % (os.path.basename(report), len(raw),
                                                                          len(tables) - len(empty), charts,
                                                                          len(images)))
    print("sections: %s" % "; ".join(titles))
    print("screenshots: %s, %s" % (first, detail))
    if problems:
        for p in problems:
            print("PROBLEM: " + p)
        sys.exit(1)


if __name__ == "__main__":
    main()
