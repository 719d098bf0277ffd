#!/usr/bin/env python3
"""A scan of the generated site through nginx, by the scan tool, against the
site's manifest; then a scan stopped in the middle.

usage: link_scan_check.py BUILD_DIR WORKDIR [--preset bench|bench20k]

The tool runs in a program folder of its own under WORKDIR (with its
VXM_LINK\\DOZAZADO.INI and a .LAP), one worker first so that the order of
the query-string variants is the manifest's, then 20 workers. Every URL of
the manifest must have its record with the manifest's status, content
class, side, number of parents, tag flags and, for inside pages that were
read, title; the links the manifest calls hidden must have none. The same
site read as a local folder must match the folder's manifest, and differ
from the served scan only where a folder scan differs (named below); links
that leave the folder are refused. A scan
stopped after a few links must leave a database marked terminated when
there was none, and leave an older database byte for byte when it was
unattended.

With --preset, a long run instead (not in the default suite): the larger
site, one 20-worker scan matched against its manifest record by record,
with the scan's wall time, processor time and peak memory printed; the
peak must stay below PEAK_LIMIT_MB.
"""
import json
import os
import resource
import time
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import link_servers  # noqa: E402

EXTENSIONS = ("[FileExtensions]\r\nHTML=html htm\r\nGraphicsImages=gif jpg png\r\nText=txt\r\n"
              "Compressed=zip\r\nExecutable=exe\r\nDocuments=pdf\r\nShockwave=swf\r\n")
RUN_SECONDS = 240
LONG_RUN_SECONDS = 3600
PEAK_LIMIT_MB = 1024
failures = []


def fail(text):
    failures.append(text)
    print("FAIL", text)


def program_folder(build, work, threads):
    prog = os.path.join(work, "program")
    shutil.rmtree(prog, ignore_errors=True)
    os.makedirs(os.path.join(prog, "VXM_LINK"))
    for name in ("vxlink_scan.exe", "vx_ui.dll"):
        shutil.copy(os.path.join(build, "tools-bin", name), prog)
    with open(os.path.join(prog, "VXM_LINK", "DOZAZADO.INI"), "w", newline="") as f:
        f.write(f"[Main]\r\nNumThreads={threads}\r\nGeneralPurposeTimeout=10\r\nDialupTimeout=10\r\n" + EXTENSIONS)
    return prog


def write_profile(prog, info, manifest, local_start=None):
    """A profile of the served site, or with local_start (a Windows path)
    of the site's folder starting at that file."""
    local = f"SearchMode=1\r\nLocalFilePath={local_start}\r\n" if local_start else ""
    with open(os.path.join(prog, "VXM_LINK", "SITE.LAP"), "w", newline="") as f:
        f.write(f"[Main]\r\nWebServerName=localhost:{info['site_port']}\r\n"
                f"StartingPage={manifest['starting_page']}\r\nDescription=Generated site\r\n"
                "StayBelow=0\r\nDontUseProxy=1\r\n" + local)


def scan(build, prog, *args, seconds=RUN_SECONDS):
    env = dict(os.environ, VX_BUILD_DIR=build)
    cmd = [os.path.join(ROOT, "scripts", "wine-run"), os.path.join(prog, "vxlink_scan.exe"),
           "VXM_LINK\\SITE.LAP"] + list(args)
    run = subprocess.run(cmd, cwd=prog, env=env, capture_output=True, text=True, errors="replace",
                         timeout=seconds)
    if run.returncode != 0 or "records" not in run.stdout:
        # Both streams: a run that ends early may have said why on either.
        print(f"the scan tool ended with {run.returncode:#x}; stdout: {run.stdout[-2000:]!r}; "
              f"stderr: {run.stderr[-2000:]!r}")
    values, records = {}, []
    for line in run.stdout.splitlines():
        if line.startswith("record\t"):
            records.append(line.split("\t")[1:])
        elif " " in line and not line.startswith("broken "):
            k, v = line.split(" ", 1)
            values[k] = v
    return values, records


def key_of(kind, host, path, pre):
    """The manifest's key of a record: host and path, without the port a
    five-digit port leaves in the host text; the whole URL of another
    scheme (an ftp record keeps it without its "ftp://")."""
    if kind in ("1", "8"):
        return host.split(":")[0] + (pre if pre else path)
    return ("ftp://" if kind == "2" else "") + (pre if pre else path)


def compare(manifest, records):
    found = {}
    for kind, host, path, pre, status, cls, outside, parents, tag_flags, title in records:
        key = key_of(kind, host, path, pre)
        if key in found:
            fail(f"{key}: two records")
        found.setdefault(key, (int(status), int(cls), int(outside), int(parents), int(tag_flags), title))
    for e in manifest["urls"]:
        got = found.get(e["key"])
        if got is None:
            fail(f"{e['key']}: no record")
            continue
        status, cls, outside, parents, tag_flags, title = got
        want = (e["status"], e["content_class"], int(e["outside"]), e["parents"], e["tag_flags"])
        if (status, cls, outside, parents, tag_flags) != want:
            fail(f"{e['key']}: status/class/outside/parents/tags {(status, cls, outside, parents, tag_flags)}"
                 f" expected {want}")
        if not e["outside"] and e.get("title") and status == 200 and cls == 1 and title != e["title"]:
            fail(f"{e['key']}: title {title!r} expected {e['title']!r}")
    for h in manifest["hidden_links"]:
        if any(k.endswith(h["path"]) for k in found):
            fail(f"{h['path']} recorded although it is {h['why']}")


def by_key(records):
    return {key_of(r[0], r[1], r[2], r[3]): r for r in records}


def compare_with_served(manifest, served, local):
    """Record by record, the folder scan against the served scan: equal but
    for the ways a folder differs from a server."""
    rules = {r["path"] for r in manifest["redirect_rules"]}
    entries = {e["key"]: e for e in manifest["urls"]}
    s, l = by_key(served), by_key(local)
    for key, r in s.items():
        e = entries.get(key, {})
        got = l.get(key)
        if got is None:
            # Reached only through a redirect: on disk nothing links to it.
            if not r[3]:
                fail(f"{key}: in the served scan only, and not behind a redirect")
            continue
        status, cls, outside, parents, tags, title = got[4:]
        if outside == "1":
            # Outside links are recorded, never verified, from a folder.
            if status != "0" or title:
                fail(f"{key}: outside link verified from the folder ({status}, {title!r})")
        elif e.get("path", "").split("?")[0] in rules:
            # The redirect rules are the server's: on disk a missing file.
            if status != "404" or got[3]:
                fail(f"{key}: redirecting URL on disk {status} {got[3]!r}, expected 404")
        elif (status, title) != (r[4], r[9]):
            fail(f"{key}: status/title {(status, title)} from the folder, {(r[4], r[9])} served")
        if (cls, outside, tags) != (r[5], r[6], r[8]):
            fail(f"{key}: class/side/tags {(cls, outside, tags)} from the folder, {(r[5], r[6], r[8])} served")
        # Pages behind redirects are not parsed from a folder: fewer parents.
        if int(parents) > int(r[7]):
            fail(f"{key}: {parents} parents from the folder, {r[7]} served")
    for key in l.keys() - s.keys():
        fail(f"{key}: in the folder scan only")


# Links that leave the folder once decoded, each naming a file that exists
# outside it, with the path their record gets (the three spellings of ".."
# make one record); and one below it. A drive letter makes a file URL, an
# outside link that a folder scan never verifies.
ESCAPES = {"%2e%2e/outside/ext/ok.html": "/../outside/ext/ok.html",
           "..%5coutside%5cext%5cok.html": "/../outside/ext/ok.html",
           "%2e%2e%2foutside%2fext%2fok.html": "/../outside/ext/ok.html",
           "/%2e%2e/manifest.json": "/../manifest.json",
           "%5c%5c127.0.0.1%5cshare%5cx.html": "///127.0.0.1/share/x.html",
           "CON": "/CON",
           "index.html::$DATA": "/index.html::$DATA"}
DRIVE = "z:%5cetc%5chostname"


def check_escapes(build, work, info, manifest):
    page = os.path.join(info["site_root"], "escape.html")
    with open(page, "w") as f:
        f.write("<html><head><title>Escapes</title></head><body>\n" +
                "".join(f'<a href="{u}">x</a>\n' for u in list(ESCAPES) + [DRIVE, "features/visible.html"]) +
                "</body></html>\n")
    try:
        prog = program_folder(build, work, 2)
        write_profile(prog, info, manifest, info["site_root_windows"] + "\\escape.html")
        _, records = scan(build, prog, "--dump")
    finally:
        os.remove(page)
    statuses = {r[2]: r[4] for r in records}
    want = {path: "404" for path in ESCAPES.values()}
    want.update({"/escape.html": "200", "/features/visible.html": "200"})
    for path, status in want.items():
        if statuses.get(path) != status:
            fail(f"{path}: {statuses.get(path)} from the folder, expected {status}")
    opened = [p for p, st in statuses.items() if st != "404" and p not in want]
    if len(opened) != 1 or statuses[opened[0]] != "0":
        fail(f"the drive link: {[(p, statuses[p]) for p in opened]}")


def long_run(build, work, preset):
    with link_servers.LinkServers(os.path.join(work, "site"), preset, access_log=False, proxy=False,
                                  ftp=False) as servers:
        info = servers.info
        with open(info["manifest"]) as f:
            manifest = json.load(f)
        prog = program_folder(build, work, 20)
        write_profile(prog, info, manifest)
        before, start = resource.getrusage(resource.RUSAGE_CHILDREN), time.monotonic()
        values, records = scan(build, prog, "--dump", seconds=LONG_RUN_SECONDS)
        wall, after = time.monotonic() - start, resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        peak = after.ru_maxrss / 1024  # the largest child so far: the scan, the servers are not waited for
        print(f"{preset}: {len(manifest['urls'])} URLs in the manifest, {values.get('records')} records, complete "
              f"{values.get('complete')}; wall {wall:.1f} s, cpu {cpu:.1f} s (scan process), peak {peak:.0f} MB")
        if values.get("complete") != "1" or values.get("terminated") != "0":
            fail(f"the scan did not complete ({values})")
        compare(manifest, records)
        if len(records) != len(manifest["urls"]):
            fail(f"{len(records)} records, {len(manifest['urls'])} in the manifest")
        if peak > PEAK_LIMIT_MB:
            fail(f"peak memory {peak:.0f} MB")
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


def main():
    build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if len(sys.argv) > 4 and sys.argv[3] == "--preset":
        return long_run(build, work, sys.argv[4])
    with link_servers.LinkServers(os.path.join(work, "site"), "test") as servers:
        info = servers.info
        with open(info["manifest"]) as f:
            manifest = json.load(f)

        for threads in (1, 20):
            prog = program_folder(build, work, threads)
            write_profile(prog, info, manifest)
            values, records = scan(build, prog, "--dump")
            print(f"{threads} workers: {values.get('records')} records, complete {values.get('complete')}")
            if values.get("complete") != "1" or values.get("terminated") != "0":
                fail(f"{threads} workers: the scan did not complete ({values})")
            compare(manifest, records)
            if threads == 1:
                served = records

        # The site's folder on disk, one worker as above.
        with open(os.path.join(os.path.dirname(info["manifest"]), "manifest_local.json")) as f:
            local_manifest = json.load(f)
        prog = program_folder(build, work, 1)
        write_profile(prog, info, manifest, info["site_root_windows"] + "\\index.html")
        values, records = scan(build, prog, "--dump")
        print(f"local folder: {values.get('records')} records, complete {values.get('complete')}")
        if values.get("complete") != "1":
            fail(f"local folder: the scan did not complete ({values})")
        compare(local_manifest, records)
        compare_with_served(manifest, served, records)
        check_escapes(build, work, info, manifest)

        # Stopped after a few links: a fresh data folder gets a terminated
        # database; an older one stays when nobody can answer the question.
        prog = program_folder(build, work, 4)
        write_profile(prog, info, manifest)
        values, _ = scan(build, prog, "--stop-after", "5")
        if values.get("terminated") != "1" or values.get("complete") != "0":
            fail(f"stopped scan: {values}")
        values, _ = scan(build, prog)
        data = os.path.join(prog, "VXM_LINK", "SITE")
        older = {n: open(os.path.join(data, n), "rb").read() for n in ("DOZAZADO.DAT", "DOZAZADO.REF", "DOZAZADO.DYD")}
        scan(build, prog, "--stop-after", "5", "--unattended")
        for n, b in older.items():
            if open(os.path.join(data, n), "rb").read() != b:
                fail(f"unattended stop replaced the older {n}")
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
