#!/usr/bin/env python3
"""End-to-end check of the spider's test kit, with a plain HTTP/1.0 client
standing in for the spider.

usage: link_kit_check.py WORKDIR

- the generated site behind nginx: every manifest URL answers with its
  status, Last-Modified and title; redirect chains and the loop go where
  the manifest says; the links a scan must skip are in the pages and lead
  nowhere; the benchmark's sizes come out of the same generator;
- tinyproxy demands Basic authentication and passes the site through with
  it; the FTP server serves its file; a refused port refuses;
- each hostile mode does what its row says, and the recording servers log
  the credentials and cookie headers they receive;
- afterwards every server is stopped and its ports refuse connections;
- started in the background for a ctest fixture, the servers answer, and
  stopping them ends every process.

Every wait is bounded. Exits 0 when all hold, 1 otherwise, 77 when nginx,
tinyproxy or pyftpdlib is missing.
"""
import ftplib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import link_servers  # noqa: E402  (may hand over to Debian's Python)
import hostile_http  # noqa: E402
import link_site  # noqa: E402
import detached  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

TIMEOUT = 10
problems = []


def expect(ok, what):
    if not ok:
        problems.append(what)
    return ok


def fetch(addr, port, path, method="GET", headers=(), host=None, limit=8 << 20, deadline=TIMEOUT):
    """One HTTP/1.0 exchange as the spider makes it. Returns (status,
    headers, body, raw, ended) where ended says the server closed the
    connection before the limit or the deadline."""
    lines = [f"{method} {path} HTTP/1.0", f"Host: {host or addr}:{port}", "Connection: close"]
    lines += [f"{k}: {v}" for k, v in headers] + ["User-Agent: vexlane kit check", "Accept: */*", "", ""]
    raw = bytearray()
    ended = False
    with socket.create_connection((addr, port), timeout=TIMEOUT) as s:
        s.sendall("\r\n".join(lines).encode("latin-1"))
        stop = time.monotonic() + deadline
        s.settimeout(1)
        while len(raw) < limit and time.monotonic() < stop:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                continue
            except ConnectionResetError:
                ended = True
                break
            if not chunk:
                ended = True
                break
            raw += chunk
    return parse(bytes(raw)) + (bytes(raw), ended)


def parse(raw):
    head, sep, body = raw.partition(b"\r\n\r\n")
    if not sep:
        return 0, {}, b""
    lines = head.decode("latin-1").split("\r\n")
    try:
        status = int(lines[0].split()[1])
    except (IndexError, ValueError):
        status = 0
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    return status, headers, body


def refuses(addr, port):
    try:
        with socket.create_connection((addr, port), timeout=TIMEOUT):
            return False
    except ConnectionRefusedError:
        return True
    except OSError:
        return False


# The site ------------------------------------------------------------
def site_address(info, host):
    if host == link_site.OUTSIDE_HOST:
        return info["outside_address"], info["outside_port"]
    return info["site_address"], info["site_port"]


def check_url(info, e):
    if e["scheme"] != "http":
        return
    addr, port = site_address(info, e["host"])
    key = e["key"]
    if e["answer"] is None:
        # Never fetched (a fragment, a map) or refused: only the refusal
        # is the server's business.
        if e["status"] == 50002:
            expect(refuses(addr, e["port"]), f"{key}: port {e['port']} does not refuse")
        return
    method = "GET" if e["content_class"] == link_site.HTML else "HEAD"
    status, headers, body, _, _ = fetch(addr, port, e["path"], method, host=e["host"])
    if not expect(status == e["answer"], f"{key}: answered {status}, manifest says {e['answer']}"):
        return
    if "redirect_chain" in e:
        check_redirect(info, e, addr, port, headers)
        return
    if status == 200:
        expect(headers.get("last-modified") == e["last_modified_http"],
               f"{key}: Last-Modified {headers.get('last-modified')} is not {e['last_modified_http']}")
        expect(int(headers.get("content-length", -1)) == e["size"], f"{key}: size differs")
        if e.get("title"):
            expect(f"<title>{e['title']}</title>".encode() in body, f"{key}: title {e['title']!r} missing")


def check_redirect(info, e, addr, port, headers):
    """Follows Location headers as far as the manifest's chain goes."""
    path, hops = e["path"], []
    for _ in range(link_site.REDIRECT_CUTOFF):
        status, headers, _, _, _ = fetch(addr, port, path, "HEAD", host=e["host"])
        loc = headers.get("location")
        if status not in (301, 302) or not loc:
            break
        hops.append((status, loc))
        path = re.sub(r"^http://[^/]+", "", loc)
    expect([loc for _, loc in hops] == e["redirect_chain"], f"{e['key']}: chain {hops} is not {e['redirect_chain']}")
    expect(hops and hops[0][0] == e["redirect_status"], f"{e['key']}: first redirect status differs")
    if e.get("final_path"):
        final, _, _, _, _ = fetch(addr, port, e["final_path"], "HEAD")
        expect(final == e["status"], f"{e['key']}: ends with {final}, manifest says {e['status']}")
    else:
        # A loop: still redirecting after RedirectCutoff hops.
        expect(len(hops) == link_site.REDIRECT_CUTOFF, f"{e['key']}: loop ended after {len(hops)} hops")


def check_site(servers):
    info, m = servers.info, servers.manifest
    for e in m["urls"]:
        check_url(info, e)
    keys = {e["key"] for e in m["urls"]}
    tags = {e["tag"] for e in m["urls"]}
    expect({"a", "img", "frame", "body", "area", "form", "input", "meta", "table", "embed", "base"} <= tags,
           f"tags in the site: {sorted(tags)}")
    expect({"http", "ftp", "mailto"} == {e["scheme"] for e in m["urls"]}, "schemes missing")
    expect(any(e["outside"] for e in m["urls"]) and any(not e["outside"] for e in m["urls"]), "one side only")
    expect({0, 50007} <= {e["status"] for e in m["urls"] if e["scheme"] == "mailto"}, "mailto statuses")
    # The links a scan must skip are in the page, and nothing answers them.
    with open(os.path.join(info["site_root"], "features/hidden.html"), "rb") as f:
        hidden_page = f.read()
    for h in m["hidden_links"]:
        expect(h["path"].encode() in hidden_page, f"{h['path']} is not in the page")
        expect(f"{link_site.SITE_HOST}{h['path']}" not in keys, f"{h['path']} is in the manifest")
        status, _, _, _, _ = fetch(info["site_address"], info["site_port"], h["path"], "HEAD")
        expect(status == 404, f"{h['path']} answers {status}")
    fam = m["query_family"]
    variants = [e for e in m["urls"] if e["path"].startswith(fam["path"] + "?")]
    expect(fam["links"] > m["redirect_cutoff"] + 2 and len(variants) == fam["records"] == m["redirect_cutoff"] + 2,
           f"query family: {len(variants)} records of {fam}")
    start = next(e for e in m["urls"] if e["key"] == f"{link_site.SITE_HOST}/index.html")
    expect(start["parents"] >= 2, "the start page is its own parent and has others")


def check_sizes(workdir):
    """The benchmark site comes from the same generator with its sizes."""
    m = link_site.generate(os.path.join(workdir, "bench-site"), 1, 2, preset="bench")
    urls = m["urls"]

    def count(pred):
        return sum(1 for e in urls if pred(e))
    got = {
        "pages": count(lambda e: e["path"].startswith("/pages/")),
        "images": count(lambda e: e["path"].startswith("/img/")),
        "broken internal": count(lambda e: not e["outside"] and e["status"] == 404),
        "redirects": count(lambda e: "redirect_chain" in e),
        "external": count(lambda e: e["host"] == link_site.OUTSIDE_HOST),
        "external broken": count(lambda e: e["host"] == link_site.OUTSIDE_HOST and e["status"] == 404),
        "mailto": count(lambda e: e["scheme"] == "mailto"),
    }
    want = {"pages": 2000, "images": 200, "broken internal": 100, "redirects": 80, "external": 200,
            "external broken": 67, "mailto": 0}
    expect(got == want, f"benchmark site: {got}")
    expect(len(m["broken"]) == 167, f"benchmark site: {len(m['broken'])} broken")
    with open(os.path.join(workdir, "bench-site/site/pages/p00042.html")) as f:
        links = f.read().count("<a href=")
    expect(13 <= links <= 17, f"a benchmark page has {links} links")
    shutil.rmtree(os.path.join(workdir, "bench-site"), ignore_errors=True)


def check_proxy(info):
    addr, port = info["site_address"], info["site_port"]
    url = f"http://{addr}:{port}/index.html"
    proxy = (info["site_address"], info["proxy_port"])
    status, headers, _, _, _ = fetch(*proxy, url)
    expect(status == 407 and "proxy-authenticate" in headers, f"tinyproxy without a login: {status}")
    status, _, _, _, _ = fetch(*proxy, url, headers=[("Proxy-Authorization", "Basic d3Jvbmc6d3Jvbmc=")])
    expect(status in (401, 407), f"tinyproxy with a wrong login: {status}")
    status, _, body, _, _ = fetch(*proxy, url, headers=[("Proxy-Authorization", link_servers.proxy_authorization())])
    with open(os.path.join(info["site_root"], "index.html"), "rb") as f:
        expect(status == 200 and body == f.read(), f"tinyproxy with the login: {status}")
    with open(info["proxy_log"], encoding="latin-1") as f:
        expect(url in f.read(), "tinyproxy's log does not name the request")


def check_ftp(info):
    ftp = ftplib.FTP()
    ftp.connect(info["site_address"], info["ftp_port"], timeout=TIMEOUT)
    ftp.login()
    data = bytearray()
    ftp.retrbinary("RETR /pub/readme.txt", data.extend)
    ftp.quit()
    expect(bytes(data) == b"Read me.\r\n", "the FTP file")
    expect(refuses(info["site_address"], info["refused_port"]), "the refused port answers")


# The hostile servers -------------------------------------------------
def hostile_table(addr, port):
    """(path, check of (status, headers, body, raw, ended), fetch options)."""
    def get(path, **kw):
        return fetch(addr, port, path, **kw)
    return [
        ("/no-header-end?hold=1", lambda r: b"\r\n\r\n" not in r[3] and r[3].startswith(b"HTTP/1.0 200") and r[4], {}),
        ("/endless-header?hold=60", lambda r: len(r[3]) >= 4 << 20 and b"\r\n\r\n" not in r[3] and not r[4],
         {"limit": 4 << 20}),
        ("/huge-header", lambda r: r[3].index(b"\r\n\r\n") >= 1 << 20 and r[2].startswith(b"<html>") and r[4], {}),
        ("/length-larger", lambda r: int(r[1]["content-length"]) == 100000 and 0 < len(r[2]) < 1000 and r[4], {}),
        ("/length-smaller", lambda r: int(r[1]["content-length"]) == 10 and len(r[2]) > 5000 and r[4], {}),
        ("/length-negative", lambda r: r[1]["content-length"] == "-5" and r[4], {}),
        # Still sending when the client has had 4 MB (the limit counts the
        # header too, so the body may end a little short of it).
        ("/endless?hold=60", lambda r: len(r[3]) >= 4 << 20 and len(r[2]) >= (4 << 20) - 1024 and not r[4],
         {"limit": 4 << 20}),
        ("/early-close", lambda r: int(r[1]["content-length"]) > len(r[2]) == 100 and r[4], {}),
        ("/close-at-once", lambda r: r[3] == b"" and r[4], {}),
        ("/binary", lambda r: len(r[2]) == 65536 and b"\x00" in r[2] and max(r[2]) > 127, {}),
        ("/nul", lambda r: b"\x00" in r[2] and b"<a\x00 href" in r[2], {}),
        ("/links-10000", lambda r: len(set(re.findall(rb'href="([^"]+)"', r[2]))) == 10000, {}),
        ("/long-url", lambda r: max(len(u) for u in re.findall(rb'href="([^"]+)"', r[2])) == 5000, {}),
        ("/long-attribute", lambda r: re.search(rb'title="t{2000}"', r[2]) and re.search(rb'alt="t{2000}"', r[2]), {}),
        ("/hostile/l/00001.html", lambda r: r[0] == 404 and r[4], {}),
    ]


def check_drip(addr, port):
    """Bytes keep coming one or a few at a time and the answer never ends
    while the client reads."""
    with socket.create_connection((addr, port), timeout=TIMEOUT) as s:
        s.sendall(b"GET /drip?interval=0.02&hold=60 HTTP/1.0\r\n\r\n")
        got, reads = b"", 0
        while len(got) < 40 and reads < 400:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
            reads += 1
    expect(got.startswith(b"HTTP/1.0 200") and reads >= 8, f"drip: {len(got)} bytes in {reads} reads")


def check_recording(ctx, log_path):
    addr, port = ctx.listen[0]
    secret = [("Authorization", "Basic dXNlcjpwYXNz"), ("Cookie", "vxsession=own1"),
              ("Proxy-Authorization", "Basic cHJveHk6cHJveHk=")]
    status, _, body, _, _ = fetch(addr, port, "/record/index.html", headers=secret, host="localhost")
    expect(status == 200, f"record page: {status}")
    o_addr, o_port = ctx.listen[1]
    for needle in (f"http://{o_addr}:{o_port}/record/outside.html", f"https://localhost:{port}/record/via-https.html",
                   f"http://localhost:{ctx.listen[2][1]}/record/other-port.html", "/cookie/foreign.html"):
        expect(needle.encode() in body, f"record page lacks {needle}")
    status, headers, _, _, _ = fetch(addr, port, "/cookie/foreign.html")
    expect("domain=.example.com" in headers.get("set-cookie", ""), "foreign cookie page")
    status, headers, _, _, _ = fetch(addr, port, "/cookie/own.html")
    expect(headers.get("set-cookie", "").startswith("vxsession="), "own cookie page")
    status, headers, _, _, _ = fetch(addr, port, "/auth/index.html")
    expect(status == 401 and headers.get("www-authenticate", "").startswith("Basic"), f"login page without: {status}")
    status, _, _, _, _ = fetch(addr, port, "/auth/index.html", headers=[("Authorization", "Basic dXNlcjpwYXNz")])
    expect(status == 200, f"login page with the login: {status}")
    for a, p in ctx.listen:
        status, _, _, _, _ = fetch(a, p, "/record/x.html")
        expect(status == 200, f"{a}:{p} does not answer")
    with open(log_path) as f:
        log = [json.loads(line) for line in f]
    first = next((r for r in log if r["request"].startswith("GET /record/index.html")), None)
    if expect(first is not None, "the record request is not logged"):
        expect([h for h in first["headers"] if h[0] in dict(secret)] == [list(h) for h in secret],
               f"logged headers: {first['headers']}")
        expect(first["server"] == [addr, port], "logged server")
    expect(sum(1 for r in log if r["server"][0] == "127.0.0.2") >= 1, "the outside address is not logged")


def check_hostile(workdir):
    log_path = os.path.join(workdir, "hostile-requests.jsonl")
    if os.path.exists(log_path):
        os.remove(log_path)
    ctx, servers = hostile_http.start([("127.0.0.1", 0), ("127.0.0.2", 0), ("127.0.0.1", 0)], log_path,
                                      "user", "pass")
    try:
        addr, port = ctx.listen[0]
        for path, ok, opts in hostile_table(addr, port):
            try:
                r = fetch(addr, port, path, **opts)
                expect(ok(r), f"hostile {path}: {r[0]} {dict(list(r[1].items())[:4])} {len(r[2])} body bytes, "
                              f"{len(r[3])} in all, ended {r[4]}")
            except (OSError, KeyError, ValueError) as exc:
                expect(False, f"hostile {path}: {exc!r}")
        check_drip(addr, port)
        check_recording(ctx, log_path)
    finally:
        hostile_http.stop(servers)
    for a, p in ctx.listen:
        expect(refuses(a, p), f"hostile server {a}:{p} still answers")


def check_background(workdir):
    """The fixture form: start returns with the servers running, stop ends
    every process and frees every port."""
    def run(*argv):
        return subprocess.run([sys.executable] + list(argv), timeout=120, stdin=subprocess.DEVNULL).returncode

    outdir = os.path.join(workdir, "site-background")
    state = os.path.join(outdir, "servers.json")
    if expect(run(f"{HERE}/link_servers.py", "start", outdir) == 0, "link_servers.py start failed"):
        with open(state) as f:
            info = json.load(f)
        status = fetch(info["site_address"], info["site_port"], "/index.html", host="localhost")[0]
        expect(status == 200, f"background site: {status}")
        expect(run(f"{HERE}/link_servers.py", "stop", outdir) == 0, "link_servers.py stop failed")
        pids = [info["pid"]] + info["children"]
        expect(not any(detached.alive(p) for p in pids), f"after stop: {pids} still run")
        expect(refuses(info["site_address"], info["site_port"]), "after stop: the site still answers")
        expect(not os.path.exists(state), "after stop: the state file is left")
    hstate = os.path.join(workdir, "hostile-background.json")
    if expect(run(f"{HERE}/hostile_http.py", "start", hstate) == 0, "hostile_http.py start failed"):
        with open(hstate) as f:
            info = json.load(f)
        addr, port = info["listen"][0]
        expect(fetch(addr, port, "/record/x.html")[0] == 200, "background hostile server")
        expect(run(f"{HERE}/hostile_http.py", "stop", hstate) == 0, "hostile_http.py stop failed")
        expect(not detached.alive(info["pid"]) and all(refuses(a, p) for a, p in info["listen"]),
               "after stop: the hostile server still runs")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not link_servers.NGINX or not link_servers.TINYPROXY or link_servers.FTPServer is None:
        print("nginx, tinyproxy or pyftpdlib is missing", file=sys.stderr)
        return 77
    workdir = os.path.abspath(sys.argv[1])
    os.makedirs(workdir, exist_ok=True)
    servers = link_servers.LinkServers(os.path.join(workdir, "site-test"))
    with servers:
        info = servers.info
        check_site(servers)
        check_proxy(info)
        check_ftp(info)
    for proc in servers.processes():
        expect(proc.poll() is not None, f"process {proc.pid} still runs")
    for addr, port in ((info["site_address"], info["site_port"]), (info["outside_address"], info["outside_port"]),
                       (info["site_address"], info["proxy_port"]), (info["site_address"], info["ftp_port"])):
        expect(refuses(addr, port), f"{addr}:{port} still answers after the stop")
    check_sizes(workdir)
    check_hostile(workdir)
    check_background(workdir)
    for p in problems:
        print(p, file=sys.stderr)
    print(f"{len(servers.manifest['urls'])} site URLs, {len(hostile_http.MODES)} hostile modes: "
          + ("ok" if not problems else f"{len(problems)} FAILED"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
