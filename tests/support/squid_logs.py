#!/usr/bin/env python3
"""Real proxy logs: a private squid in front of a local origin server.

usage: squid_logs.py OUTDIR [--check]

Starts a Python HTTP origin and a squid of its own on 127.0.0.1 (free ports,
memory cache only, access from 127.0.0.1 only, its configuration, pid file
and logs in a temporary folder, in the foreground), makes a fixed list of
requests through squid, stops squid so its logs are complete, and leaves in
OUTDIR:

  access.log     squid's native log (format 7)
  common.log     squid's "common" format (format 2 without extended fields)
  format3.log    comma-separated lines of 23 fields (format 3)
  format12.log   weekday dates with a quoted request and status (format 12)
  format12u.log  common dates, unquoted request, cache word (format 12)
  w3c.log        "#Version:" and "#Fields:" written here, then squid's lines
                 (format 11, times in GMT)
  manifest.json  every request: what the client sent and saw (status,
                 bytes each way) and what the origin served (status, body
                 bytes), in order; and each log's format code and whether
                 its lines hold the status.
  manifest.tsv   the same for readers without JSON, tab-separated: a line
                 "log NAME FORMAT HAS_STATUS" per log, then a line "request
                 METHOD URL STATUS REQUEST_BYTES REPLY_BYTES" per request.

With --check, each log must hold one line per request (directives aside),
in the requests' order and with their methods, URLs and statuses; the exit
status says whether they do. Exits 77 when squid is not installed.
"""
import http.server
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HOST = "127.0.0.1"
AGENT = "Vexlane test client 1.0"
SOCKET_TIMEOUT = 10
START_WAIT = 30
STOP_WAIT = 20
SQUID = shutil.which("squid") or shutil.which("squid", path="/usr/sbin:/sbin")

# Each line shape: the squid logformat, the engine's format code and whether
# the line holds the status (the unquoted format 12 holds the cache word
# in its place).
LOGFORMATS = {
    "format3": ("%>a, %[un, %{User-Agent}>h, N, %{%m/%d/%Y}tl, %{%H:%M:%S}tl, proxy, vexlane, -, %>rd, %<a, "
                "%<p, %tr, %>st, %<st, %>rs, TCP, %rm, %ru, %mt, -, %Ss, %>Hs", 3, True),
    "format12": ("%>a - %[un [%{%a, %d %b %Y %H:%M:%S %z}tl] \"%rm %ru\" %>Hs %<st", 12, True),
    "format12u": ("%>a - %[un [%tl] %rm %ru %Ss %<st", 12, False),
    "w3c": ("%{%Y-%m-%d}tg %{%H:%M:%S}tg %>a %[un %>la %rm %ru - %>Hs %<st %>st \"%{User-Agent}>h\" "
            "%{Referer}>h", 11, True),
}
W3C_FIELDS = ("date time c-ip cs-username s-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes "
              "cs(User-Agent) cs(Referer)")

PAGE = b"<html><head><title>Index</title></head><body>" + b"<p>Proxy test page.</p>" * 40 + b"</body></html>\n"
ABOUT = b"<html><body>" + b"About this origin. " * 100 + b"</body></html>\n"
REPORT = bytes((i * 7 + 3) % 251 for i in range(150000))
LOGO = bytes((i * 13) % 256 for i in range(3000))


class Origin(http.server.BaseHTTPRequestHandler):
    """The origin's fixed content; every answer is noted in served."""

    protocol_version = "HTTP/1.0"
    served = []
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def answer(self, status, body, ctype="text/html", extra=(), send_body=True):
        # Noted before the answer goes out: the client may have it, and ask
        # its next request, before this thread runs again.
        with self.lock:
            self.served.append({"method": self.command, "path": self.path, "status": status,
                                "bytes": len(body) if send_body else 0})
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def content(self):
        path = self.path.split("?")[0]
        if path == "/index.html":
            return 200, PAGE, "text/html", ()
        if path == "/about.html":
            return 200, ABOUT, "text/html", ()
        if path == "/files/report.pdf":
            return 200, REPORT, "application/pdf", ()
        if path == "/static/logo.png":
            # Cacheable, so a second request is answered from squid's memory.
            return 200, LOGO, "image/png", (("Cache-Control", "public, max-age=3600"),
                                            ("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"))
        if path == "/search":
            return 200, b"<html><body>results</body></html>\n", "text/html", ()
        return 404, b"<html><body>Not here</body></html>\n", "text/html", ()

    def do_GET(self):
        self.answer(*self.content())

    def do_HEAD(self):
        status, body, ctype, extra = self.content()
        self.answer(status, body, ctype, extra, send_body=False)

    def do_POST(self):
        length = min(int(self.headers.get("Content-Length", "0") or 0), 1 << 20)
        received = self.rfile.read(length)
        body = b"<html><body>received %d bytes</body></html>\n" % len(received)
        self.answer(200, body)


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def refused_port():
    """A port nothing listens on: bound, never listened, closed."""
    return free_port()


def squid_user():
    """The user squid works as when started by root, or None."""
    if os.geteuid() != 0:
        return None
    for name in ("proxy", "nobody"):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            pass
    return None


def squid_config(run, port):
    user = squid_user()
    lines = [f"cache_effective_user {user.pw_name}"] if user else []
    lines += [
        f"http_port {HOST}:{port}",
        f"pid_filename {run}/squid.pid",
        f"cache_log {run}/cache.log",
        "cache_store_log none",
        f"coredump_dir {run}",
        "cache_mem 8 MB",
        "maximum_object_size_in_memory 1 MB",
        "memory_cache_mode always",
        "netdb_filename none",
        "pinger_enable off",
        "icp_port 0",
        "htcp_port 0",
        "logfile_rotate 0",
        "strip_query_terms off",
        "shutdown_lifetime 1 seconds",
        "visible_hostname vexlane-test",
        "max_filedescriptors 1024",
        "acl self src 127.0.0.1/32",
        "http_access allow self",
        "http_access deny all",
        f"access_log stdio:{run}/access.log squid",
        f"access_log stdio:{run}/common.log common",
    ]
    for name, (fmt, _, _) in LOGFORMATS.items():
        lines.append(f"logformat {name} {fmt}")
        lines.append(f"access_log stdio:{run}/{name}.data {name}")
    return "\n".join(lines) + "\n"


def wait_until_accepting(run, proc, seconds):
    """Waits for squid to say it accepts connections (a test connection
    would be logged as a request of its own)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        try:
            with open(f"{run}/cache.log", encoding="latin-1") as f:
                if "Accepting HTTP Socket connections" in f.read():
                    return True
        except OSError:
            pass
        time.sleep(0.2)
    return False


def start_squid(run):
    """A running squid and its port; tries three ports."""
    for _ in range(3):
        port = free_port()
        with open(f"{run}/squid.conf", "w") as f:
            f.write(squid_config(run, port))
        err = open(f"{run}/squid.stderr", "ab")
        proc = subprocess.Popen([SQUID, "-N", "-f", f"{run}/squid.conf"], stdout=err, stderr=err,
                                stdin=subprocess.DEVNULL)
        if wait_until_accepting(run, proc, START_WAIT):
            return proc, port
        stop_squid(proc)
    raise RuntimeError("squid did not start; see " + run)


def stop_squid(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(STOP_WAIT)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)


def request(proxy_port, method, url, body=b""):
    """One request through the proxy on its own connection; what the
    client sent and saw."""
    head = (f"{method} {url} HTTP/1.1\r\nHost: {url.split('/')[2]}\r\nUser-Agent: {AGENT}\r\n"
            f"Accept: */*\r\nConnection: close\r\n")
    if method == "POST":
        head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n"
    raw = (head + "\r\n").encode() + body
    reply = bytearray()
    with socket.create_connection((HOST, proxy_port), timeout=SOCKET_TIMEOUT) as s:
        s.sendall(raw)
        deadline = time.monotonic() + SOCKET_TIMEOUT
        while time.monotonic() < deadline:
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
    header, _, payload = bytes(reply).partition(b"\r\n\r\n")
    status_line = header.split(b"\r\n", 1)[0].decode("latin-1")
    status = int(status_line.split()[1]) if len(status_line.split()) > 1 else 0
    return {"method": method, "url": url, "status": status, "request_bytes": len(raw),
            "reply_bytes": len(reply), "body_bytes": len(payload), "status_line": status_line}


def requests_for(origin_port, closed_port):
    o = f"http://{HOST}:{origin_port}"
    form = b"name=proxy&comment=" + b"x" * 2000
    return [
        ("GET", o + "/index.html", b"", "page"),
        ("GET", o + "/about.html", b"", "page"),
        ("GET", o + "/files/report.pdf", b"", "download"),
        ("HEAD", o + "/index.html", b"", "head"),
        ("POST", o + "/cgi/upload", form, "post"),
        ("GET", o + "/static/logo.png", b"", "cacheable, first"),
        ("GET", o + "/static/logo.png", b"", "cacheable, again: a cache hit"),
        ("GET", o + "/search?q=proxy+logs", b"", "query"),
        ("GET", o + "/missing.html", b"", "404"),
        ("GET", f"http://{HOST}:{closed_port}/index.html", b"", "refused port"),
    ]


def run(outdir):
    if not SQUID:
        print("squid is not installed", file=sys.stderr)
        return 77
    os.makedirs(outdir, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="vx-squid-")
    # squid started by root works as an unprivileged user, which writes the
    # logs: the folder becomes that user's.
    user = squid_user()
    if user:
        os.chown(tmp, user.pw_uid, user.pw_gid)
    origin = http.server.ThreadingHTTPServer((HOST, 0), Origin)
    origin.daemon_threads = True
    origin_port = origin.server_address[1]
    threading.Thread(target=origin.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    proc = None
    try:
        proc, squid_port = start_squid(tmp)
        closed = refused_port()
        done = []
        for method, url, body, what in requests_for(origin_port, closed):
            before = len(Origin.served)
            seen = request(squid_port, method, url, body)
            seen["what"] = what
            with Origin.lock:
                new = Origin.served[before:]
            seen["origin"] = new[0] if new else None
            done.append(seen)
    finally:
        if proc:
            stop_squid(proc)
        origin.shutdown()
        origin.server_close()
    logs = {"access.log": {"format": 7, "status": True}, "common.log": {"format": 2, "status": True}}
    shutil.copy(f"{tmp}/access.log", f"{outdir}/access.log")
    shutil.copy(f"{tmp}/common.log", f"{outdir}/common.log")
    for name, (_, code, has_status) in LOGFORMATS.items():
        target = "w3c.log" if name == "w3c" else name + ".log"
        with open(f"{tmp}/{name}.data", "rb") as f:
            data = f.read()
        with open(f"{outdir}/{target}", "wb") as f:
            if name == "w3c":
                f.write(b"#Software: squid\n#Version: 1.0\n#Fields: " + W3C_FIELDS.encode() + b"\n")
            f.write(data)
        logs[target] = {"format": code, "status": has_status}
    manifest = {"client": HOST, "squid_port": squid_port, "origin_port": origin_port, "refused_port": closed,
                "user_agent": AGENT, "logs": logs, "requests": done}
    with open(f"{outdir}/manifest.json", "w") as f:
        json.dump(manifest, f, indent=1)
    with open(f"{outdir}/manifest.tsv", "w", newline="\n") as f:
        for name, kind in logs.items():
            f.write(f"log\t{name}\t{kind['format']}\t{int(kind['status'])}\n")
        for r in done:
            f.write(f"request\t{r['method']}\t{r['url']}\t{r['status']}\t{r['request_bytes']}\t{r['reply_bytes']}\n")
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


def check(outdir):
    """One line per request in each log, in order, naming its method, URL
    and status."""
    with open(f"{outdir}/manifest.json") as f:
        manifest = json.load(f)
    reqs = manifest["requests"]
    problems = []
    if sum(1 for r in reqs if r["origin"] is None) != 2:
        problems.append("expected exactly the cache hit and the refused port to bypass the origin")
    for name, kind in manifest["logs"].items():
        with open(f"{outdir}/{name}", encoding="latin-1") as f:
            lines = [l.rstrip("\r\n") for l in f if not l.startswith("#")]
        if len(lines) != len(reqs):
            problems.append(f"{name}: {len(lines)} lines for {len(reqs)} requests")
            continue
        for line, r in zip(lines, reqs):
            status = str(r["status"]) if kind["status"] else ""
            if f" {r['url']}" not in line or r["method"] not in line or status not in line:
                problems.append(f"{name}: {line!r} is not {r['method']} {r['url']} {status}")
    with open(f"{outdir}/access.log") as f:
        native = [l.split() for l in f]
    hit = native[6][3] if len(native) > 6 else ""
    if not hit.startswith(("TCP_HIT/", "TCP_MEM_HIT/")):
        problems.append(f"the second request of the same object was {hit}, not a hit")
    for p in problems:
        print(p, file=sys.stderr)
    print(f"{len(reqs)} requests, {len(manifest['logs'])} logs: " + ("ok" if not problems else "FAILED"))
    return 1 if problems else 0


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    rc = run(args[0])
    if rc == 0 and "--check" in sys.argv:
        rc = check(args[0])
    return rc


if __name__ == "__main__":
    sys.exit(main())
