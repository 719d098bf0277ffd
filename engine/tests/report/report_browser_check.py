#!/usr/bin/env python3
"""Opens the framed report that the writer tests left in the build tree in
headless Chromium and checks the rendered pages: the frame set, the table
of contents built by its script, the section titles and known cells of the
content page, that no log text became markup, and that each page has one
closed body, readable Total rows and no broken image."""
import os
import re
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


def check_page_files(folder, name):
    """The written page itself: one body, closed before the page ends; every
    image it names is in the report folder; cells of the title-coloured
    (Total) rows carry the title text colour, so they stay readable."""
    with open(os.path.join(folder, name), encoding="latin-1") as f:
        raw = f.read()
    if raw.upper().count("<BODY") != 1:
        sys.exit("%s: %d <BODY> tags" % (name, raw.upper().count("<BODY")))
    if not re.search(r"</BODY>\s*</HTML>\s*$", raw, re.I):
        sys.exit("%s: the page does not end with </BODY></HTML>" % name)
    for image in re.findall(r'(?:SRC|BACKGROUND)="([^"]*)"', raw, re.I):
        # Chart images (the report's name and a number) need the chart
        # server, which the writer tests do not start.
        if re.fullmatch(r"site\d\d\.(gif|jpg)", image, re.I):
            continue
        if image and not os.path.isfile(os.path.join(folder, image)):
            sys.exit("%s: names the missing image %r" % (name, image))
    # Text in a row outside its cells lands above the table in a browser.
    for row in re.split(r"<TR\b[^>]*>", raw, flags=re.I)[1:]:
        row = re.split(r"</TR>|</TABLE>", row, flags=re.I)[0]
        stray = re.sub(r"<T[DH]\b.*?</T[DH]>", "", row, flags=re.I | re.S)
        if re.sub(r"<[^>]*>", "", stray).strip():
            sys.exit("%s: text outside the cells of a row: %r" % (name, row[:200]))
    title = re.search(r'<TR BGCOLOR="(#[0-9A-F]{6})"><TD[^>]*><FONT COLOR="(#[0-9A-F]{6})"><B>Total<', raw)
    if title:
        for row in re.findall(r'<TR BGCOLOR="%s">(.*?)</TR>' % title.group(1), raw):
            for cell in re.findall(r"<TD[^>]*>(.*?)</TD>", row):
                if not cell.startswith('<FONT COLOR="%s">' % title.group(2)):
                    sys.exit("%s: a Total cell without the title text colour: %r" % (name, cell))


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

    for name in ("site_b.htm", "site_t.htm"):
        check_page_files(folder, name)

    content = dump(os.path.join(folder, "site_b.htm"))
    expect(content, '<img src="vxlogoss.gif"', "content page")
    for needle in ("Most Requested Pages", ">2,468<", ">66.66%<", "&lt;script&gt;alert(1)"):
        expect(content, needle, "content page")
    for page, text in (("frame set", frames), ("table of contents", toc), ("content page", content)):
        if "<script>alert" in text.lower():
            sys.exit("%s: log text became a script element" % page)
    print("report renders: frame set, %d bytes of contents, %d bytes of content" % (len(toc), len(content)))


if __name__ == "__main__":
    main()
