#!/usr/bin/env python3
"""The alert reports that alert_report_tests keeps (short, complete and the
summary of every device), opened in headless Chromium: the rendered pages
show the figures, the events and the devices, and no text from the log or
a profile turns into markup. Screenshots go to WORKDIR.

usage: alert_report_browser.py REPORT_DIR WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]
failures = []


def chromium(*args):
    profile = tempfile.mkdtemp(prefix="vx_alert_chromium_")
    try:
        return subprocess.run(["chromium", *FLAGS, f"--user-data-dir={profile}", *args], capture_output=True,
                              text=True, timeout=120).stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def check(name, dom, wants):
    for what, pattern in wants:
        if not re.search(pattern, dom, re.S):
            failures.append(f"{name}: {what}")
            print("FAIL", name, what)


def main():
    reports, work = sys.argv[1], sys.argv[2]
    if not shutil.which("chromium"):
        print("chromium is not installed")
        return 77
    os.makedirs(work, exist_ok=True)
    pages = {
        "short": [("down time", r'id="downtime">2 minutes 30 seconds<'),
                  ("shortest and longest down", r'id="min_down">30 seconds<.*id="max_down">2 minutes <'),
                  ("percentages", r'id="up_percent">[0-9.]+<.*id="down_percent">[0-9.]+<'),
                  ("the profile as text", r'id="profile">Web &lt;server&gt;<')],
        "complete": [("six events", r'(<tr class="event">.*){6}'),
                     ("a crash", r'>CARTRIDGE_CRASH<'), ("an entry out of order", r'>OUT_OF_SEQUENCE<'),
                     ("action details", r'PAGE: 555 0100 &lt;now&gt;'),
                     ("extended status as text", r'E7 probe &lt;b&gt;timed&lt;/b&gt; out')],
        "summary": [("three devices", r'(<tr class="device">.*){3}'),
                    ("states", r'>UP<.*>DOWN<.*>INDETERMINATE<'),
                    ("a device name as text", r'&lt;script&gt;x&lt;/script&gt;')],
    }
    for name, wants in pages.items():
        path = os.path.join(reports, name + ".htm")
        if not os.path.exists(path):
            failures.append(f"{name}: {path} is missing")
            continue
        url = "file://" + os.path.abspath(path)
        dom = chromium("--dump-dom", url)
        check(name, dom, wants)
        if dom.count("<script") != 0:
            failures.append(f"{name}: a script element was rendered")
        chromium(f"--screenshot={os.path.join(work, 'alert_report_' + name + '.png')}", "--window-size=1200,900", url)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
