#!/usr/bin/env python3
"""Opens the framed report that the writer tests left in the build tree in
headless Chromium and checks the rendered pages: the frame set, the table
of contents built by its script, the section titles and known cells of the
content page, and that no log text became markup."""
import os
import subprocess
import sys
import tempfile

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def dump(path):
    with tempfile.TemporaryDirectory() as profile:
        result = subprocess.run(["chromium", *FLAGS, "--user-data-dir=" + profile, "--dump-dom",
                                 "file://" + os.path.abspath(path)],
                                capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        sys.exit("chromium failed on %s: %s" % (path, result.stderr[-2000:]))
    return result.stdout


def expect(text, needle, where):
    if needle not in text:
        sys.exit("%s: missing %r" % (where, needle))


def main():
    folder = sys.argv[1]
    frames = dump(os.path.join(folder, "site.htm"))
    expect(frames, '<frame src="site_t.htm" name="TOC"', "frame set")
    expect(frames, '<frame src="site_b.htm" name="CONTENT"', "frame set")

    toc = dump(os.path.join(folder, "site_t.htm"))
    # Links that the table-of-contents script wrote from its data.
    expect(toc, 'href="site_b.htm#GeneralStats"', "table of contents")
    expect(toc, 'target="CONTENT"', "table of contents")
    expect(toc, "Most Requested Pages", "table of contents")

    content = dump(os.path.join(folder, "site_b.htm"))
    for needle in ("Most Requested Pages", ">2,468<", ">66.66%<", "&lt;script&gt;alert(1)"):
        expect(content, needle, "content page")
    for page, text in (("frame set", frames), ("table of contents", toc), ("content page", content)):
        if "<script>alert" in text.lower():
            sys.exit("%s: log text became a script element" % page)
    print("report renders: frame set, %d bytes of contents, %d bytes of content" % (len(toc), len(content)))


if __name__ == "__main__":
    main()
