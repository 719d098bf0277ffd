#!/usr/bin/env python3
"""The HTML link report of a scan of the generated site, checked against the
site's manifest, and opened in headless Chromium.

usage: link_report_check.py BUILD_DIR WORKDIR

The scan tool scans the site with one worker (so that the statuses are the
manifest's) and writes the report from the module's templates. The
figures of the summary page must equal what the manifest gives when the
report's rules are applied to it: a URL found through a redirect counts
with its first answer, references count every occurrence of a link, and a
page counts once per side in each page figure. The broken-link tables must
name exactly the manifest's broken URLs, and no more than the Broken Links
limit when a smaller one is set. Every picture a page shows must exist.
Then a page whose title holds a script is scanned alone: the report shows
the title as text. Screenshots of the pages go to WORKDIR.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import link_scan_check as lsc  # noqa: E402

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]
failures = []


def fail(text):
    failures.append(text)
    print("FAIL", text)


def windows(path):
    return "Z:" + path.replace("/", "\\")


def report_folder_files(build, prog):
    """The module's templates and pictures, as the product ships them."""
    src = os.path.join(build, "Vexlane", "VXM_LINK")
    for sub in ("TEMPLATE", "IMAGES"):
        shutil.copytree(os.path.join(src, sub), os.path.join(prog, "VXM_LINK", sub))


def run_report(build, prog, out_dir, *args):
    os.makedirs(out_dir, exist_ok=True)
    report = os.path.join(out_dir, "SITE.HTM")
    values, _ = lsc.scan(build, prog, "--report", windows(report), *args)
    if values.get("report") != "1":
        fail(f"the report was not written: {values}")
    return report


def page_text(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def figures(summary):
    """The figures of the summary page by the ids of their cells."""
    out = {}
    for m in re.finditer(r'<td class="n" id="([a-z-]+)">([^<]*)</td>', summary):
        out[m.group(1)] = m.group(2).strip()
    for m in re.finditer(r'<tr bgcolor="#[0-9A-Fa-f]{6}" id="row-([a-z]+)">(.*?)</tr>', summary):
        out["row-" + m.group(1)] = re.findall(r'<td class="n">([^<]*)</td>', m.group(2))
    return out


def expected(manifest):
    """The report's figures worked out from the manifest."""
    entries = {e["key"]: e for e in manifest["urls"]}
    status = {k: (e.get("redirect_status") or e["status"]) for k, e in entries.items()}
    refs = {k: 0 for k in entries}
    for page, links in manifest["page_links"].items():
        for child, n in links.items():
            if child in refs:
                refs[child] += n
    side = {k: 1 if e["outside"] else 0 for k, e in entries.items()}
    html_page = {k: e["scheme"] in ("http", "https") and e["content_class"] == 1 for k, e in entries.items()}

    def links_of(test, s):
        keys = [k for k in entries if test(status[k]) and side[k] == s]
        return len(keys), sum(refs[k] for k in keys)

    def pages_of(test, s):
        return sum(1 for p, links in manifest["page_links"].items()
                   if p in entries and side[p] == 0 and html_page[p]
                   and any(c in entries and test(status[c]) and side[c] == s for c in links))

    def row(test):
        return [str(v) for s in (0, 1) for v in (pages_of(test, s),) + links_of(test, s)]

    broken = lambda st: st == 404
    redirected = lambda st: 301 <= st <= 303
    other = lambda st: st not in (0, 200, 404, 50007) and not 301 <= st <= 303 and not 50010 <= st <= 50015
    mail = lambda st: st == 50007
    bad_mail = sum(links_of(mail, s)[0] for s in (0, 1)), sum(links_of(mail, s)[1] for s in (0, 1))
    images = [e for e in entries.values() if e["content_class"] == 2]
    other_row = row(other)
    # Outside, other errors take the invalid e-mail addresses in.
    other_row[4] = str(int(other_row[4]) + bad_mail[0])
    other_row[5] = str(int(other_row[5]) + bad_mail[1])
    want = {
        "row-broken": row(broken),
        "row-redirected": row(redirected),
        "row-other": other_row,
        "unique-broken": str(sum(links_of(broken, s)[0] for s in (0, 1))),
        "total-broken": str(sum(links_of(broken, s)[1] for s in (0, 1))),
        "unique-other": str(sum(links_of(other, s)[0] for s in (0, 1))),
        "total-other": str(sum(links_of(other, s)[1] for s in (0, 1)) + bad_mail[1]),
        "invalid-email": f"{bad_mail[0]} / {bad_mail[1]} ({pages_of(mail, 1)} Pages)",
        "syntax-errors": str(sum(1 for k in entries if 50010 <= status[k] <= 50015)),
        "html-files": str(sum(1 for k in entries if html_page[k])),
        "images": str(len(images)),
        "images-kb": str(sum(e.get("size") or 0 for e in images) // 1024),
        "site-files": str(sum(1 for k in entries if side[k] == 0)),
    }
    broken_urls = {s: sorted(entries[k]["url"] for k in entries if broken(status[k]) and side[k] == s) for s in (0, 1)}
    return want, broken_urls


def listed(body, table):
    m = re.search(rf'<table class="vx" id="{table}">(.*?)</table>', body, re.S)
    if not m:
        return []
    return [html.unescape(u).replace(" ", "") for u in re.findall(r'<td class="url">(.*?)</td>', m.group(1))]


def check_pictures(folder, pages):
    for name in pages:
        text = page_text(os.path.join(folder, name))
        for src in set(re.findall(r'<img src="([^"]+)"', text, re.I)):
            src = html.unescape(src)
            if src.startswith("http://"):
                try:
                    with urllib.request.urlopen(src, timeout=10) as answer:
                        if answer.status != 200:
                            fail(f"{name}: picture {src} answered {answer.status}")
                except Exception as e:  # noqa: BLE001
                    fail(f"{name}: picture {src}: {e}")
            elif not os.path.isfile(os.path.join(folder, src)):
                fail(f"{name}: picture {src} is missing")


def chromium(args, seconds=90):
    profile = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"vx-link-report-chromium-{os.getpid()}")
    shutil.rmtree(profile, ignore_errors=True)
    try:
        return subprocess.run(["chromium"] + CHROMIUM_FLAGS + [f"--user-data-dir={profile}"] + args,
                              capture_output=True, text=True, errors="replace", timeout=seconds)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def screenshots(folder, work, label):
    for name in ("SITE.HTM", "site_summary.htm", "site_template.htm", "site_thumbs.htm"):
        shot = os.path.join(work, f"link_report_{label}_{name.lower().replace('.htm', '')}.png")
        run = chromium([f"--screenshot={shot}", "--window-size=1280,2400", "file://" + os.path.join(folder, name)])
        if not os.path.isfile(shot):
            fail(f"Chromium did not render {name}: {run.stderr[-500:]}")
        else:
            print(f"screenshot {shot}")


def main():
    build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not shutil.which("chromium"):
        print("chromium is not installed")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with lsc.link_servers.LinkServers(os.path.join(work, "site"), "test") as servers:
        info = servers.info
        with open(info["manifest"]) as f:
            manifest = json.load(f)
        prog = lsc.program_folder(build, work, 1)
        report_folder_files(build, prog)
        lsc.write_profile(prog, info, manifest)
        out = os.path.join(work, "report")
        run_report(build, prog, out)
        want, broken_urls = expected(manifest)
        summary = page_text(os.path.join(out, "site_summary.htm"))
        got = figures(summary)
        for key, value in want.items():
            if got.get(key) != value:
                fail(f"{key}: the report says {got.get(key)}, the manifest {value}")
        body = page_text(os.path.join(out, "site_template.htm"))
        for s, table in ((0, "broken-inside"), (1, "broken-outside")):
            names = sorted(listed(body, table))
            if names != broken_urls[s]:
                fail(f"{table}: listed {names}, the manifest's broken URLs are {broken_urls[s]}")
        pages = ("SITE.HTM", "site_summary.htm", "site_template.htm", "site_thumbs.htm", "site_index.htm")
        check_pictures(out, pages)
        for name in pages:
            if not page_text(os.path.join(out, name)).rstrip().endswith("</html>"):
                fail(f"{name} was cut short")
        leftovers = [n for n in os.listdir(out) if n.lower().endswith(".var") or
                     (n.lower().endswith(".htm") and "%%" in page_text(os.path.join(out, n)))]
        if leftovers:
            fail(f"unprocessed pages or tags left: {leftovers}")
        screenshots(out, work, "site")
        dom = chromium(["--dump-dom", "file://" + os.path.join(out, "site_summary.htm")]).stdout
        if "id=\"total-broken\"" not in dom:
            fail("Chromium did not render the summary's figures")

        # A smaller Broken Links limit from the profile cuts the lists.
        lap = os.path.join(prog, "VXM_LINK", "SITE.LAP")
        with open(lap, "a", newline="") as f:
            f.write("BrokenLinks=3\r\n")
        limited = os.path.join(work, "limited")
        run_report(build, prog, limited, "--no-scan")
        body = page_text(os.path.join(limited, "site_template.htm"))
        for s, table in ((0, "broken-inside"), (1, "broken-outside")):
            names = listed(body, table)
            if len(names) != min(3, len(broken_urls[s])) or not set(names) <= set(broken_urls[s]):
                fail(f"{table} with a limit of 3: {names}")

        # A crawled title that holds markup is shown as text.
        page = os.path.join(info["site_root"], "script-title.html")
        with open(page, "w") as f:
            f.write("<html><head><title><script>document.title='owned'</script> & \"co\"</title></head>"
                    "<body><a href=\"missing/script-gone.html\">x</a></body></html>\n")
        try:
            prog = lsc.program_folder(build, os.path.join(work, "script"), 1)
            report_folder_files(build, prog)
            manifest2 = dict(manifest, starting_page="/script-title.html")
            lsc.write_profile(prog, info, manifest2)
            escaped = os.path.join(work, "script-report")
            run_report(build, prog, escaped, "--title", "<b>Title</b>")
        finally:
            os.remove(page)
        body = page_text(os.path.join(escaped, "site_template.htm"))
        if "<script>" in body.lower() or "&lt;script&gt;document.title=&#39;owned&#39;&lt;/script&gt;" not in body:
            fail("the crawled title is not escaped in the broken pages table")
        summary = page_text(os.path.join(escaped, "site_summary.htm"))
        if "&lt;b&gt;Title&lt;/b&gt;" not in summary:
            fail("the report title is not escaped")
        dom = chromium(["--dump-dom", "file://" + os.path.join(escaped, "site_template.htm")]).stdout
        if "<script>document.title" in dom or "&lt;script&gt;document.title" not in dom:
            fail("Chromium ran or lost the crawled title's script")
        screenshots(escaped, work, "script")
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
