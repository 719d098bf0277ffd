#!/usr/bin/env python3
"""Hostile and recording HTTP servers on loopback, one process.

usage: hostile_http.py [--listen ADDR:PORT ...] [--log FILE] [--ready FILE]
                       [--user U --password P] [--seconds N]
       hostile_http.py start STATE [same options]   (in the background)
       hostile_http.py stop STATE

Listens on every --listen address (default 127.0.0.1:0, 127.0.0.2:0 and a
second port on 127.0.0.1: the start, an outside host, and the start's host
on another port). Every port answers every mode; the mode is the request's
path (MODES below). Query parameters shorten the slow modes for a test:
hold=SECONDS (how long a mode keeps the connection), interval=SECONDS
(between dripped bytes).

Every request is recorded before it is answered: one JSON line per request
in --log (server address and port, request line, headers in order), for the
credentials and cookie tests. When listening, the ports go to --ready (and
standard output) as JSON: {"listen": [[addr, port], ...]}. Runs until
SIGTERM or SIGINT, or --seconds pass (default 3600; started through
"start", until the ctest run that started it ends); each mode's loop also
ends when the server stops. "start" runs it in the background with --ready
STATE and returns once STATE is written (a ctest fixture's setup); "stop"
ends it (the cleanup).
"""
import argparse
import base64
import json
import os
import random
import signal
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detached  # noqa: E402

READ_LIMIT = 65536
READ_TIMEOUT = 10
MEGABYTE = 1 << 20
ENDLESS_CHUNK = 65536
ENDLESS_LIMIT = 4 << 30        # an endless body still ends somewhere
DEFAULT_HOLD = 120.0
DEFAULT_INTERVAL = 0.5
LINK_COUNT = 10000
LONG_URL = 5000
LONG_ATTRIBUTE = 2000

stopping = threading.Event()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128


class Context:
    """What every handler shares: the ports, the log, the login."""

    def __init__(self, log_path, user, password):
        self.listen = []
        self.log = open(log_path, "a", buffering=1) if log_path else None
        self.lock = threading.Lock()
        self.user, self.password = user, password

    def record(self, server, request_line, headers):
        if not self.log:
            return
        line = json.dumps({"server": list(server), "request": request_line, "headers": headers})
        with self.lock:
            self.log.write(line + "\n")

    def url(self, n, path, scheme="http", host=None):
        addr, port = self.listen[n]
        return f"{scheme}://{host or addr}:{port}{path}"


def html(title, body):
    return f"<html><head><title>{title}</title></head><body>\n{body}\n</body></html>\n".encode()


class Handler(socketserver.BaseRequestHandler):
    ctx = None

    # Plumbing -------------------------------------------------------
    def read_request(self):
        self.request.settimeout(READ_TIMEOUT)
        data = b""
        while b"\r\n\r\n" not in data and b"\n\n" not in data and len(data) < READ_LIMIT:
            try:
                chunk = self.request.recv(4096)
            except OSError:
                return None
            if not chunk:
                break
            data += chunk
        if not data:
            return None
        head = data.split(b"\r\n\r\n", 1)[0].split(b"\n\n", 1)[0].decode("latin-1")
        lines = head.replace("\r\n", "\n").split("\n")
        headers = []
        for line in lines[1:]:
            name, sep, value = line.partition(":")
            if sep:
                headers.append([name.strip(), value.strip()])
        return lines[0], headers

    def send(self, data):
        try:
            self.request.sendall(data)
            return True
        except OSError:
            return False

    def answer(self, status, body, ctype="text/html", extra=(), length=None, head=False):
        reason = {200: "OK", 401: "Unauthorized", 404: "Not Found"}.get(status, "Status")
        lines = [f"HTTP/1.0 {status} {reason}", f"Content-Type: {ctype}",
                 f"Content-Length: {len(body) if length is None else length}"] + list(extra)
        self.send(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + (b"" if head else body))

    def hold(self, seconds):
        """Keeps the connection without sending, until the time is up, the
        client leaves or the server stops."""
        self.request.settimeout(0.2)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not stopping.is_set():
            try:
                if self.request.recv(4096) == b"":
                    return
            except socket.timeout:
                pass
            except OSError:
                return

    # Dispatch -------------------------------------------------------
    def handle(self):
        got = self.read_request()
        if got is None:
            return
        request_line, headers = got
        self.ctx.record(self.server.server_address, request_line, headers)
        parts = request_line.split()
        method = parts[0] if parts else ""
        target = parts[1] if len(parts) > 1 else "/"
        # A proxy-style request names the whole URL.
        if "://" in target:
            target = "/" + target.split("://", 1)[1].partition("/")[2]
        path, _, query = target.partition("?")
        self.params = urllib.parse.parse_qs(query)
        self.headers = headers
        self.head_only = method == "HEAD"
        mode = MODES.get(path)
        if mode:
            mode[0](self)
        elif path.startswith(("/record/", "/hostile/")) and not path.startswith("/hostile/l/"):
            self.answer(200, html("Recorded " + path, "<p>ok</p>"), head=self.head_only)
        else:
            self.answer(404, html("Not found", "<p>Not found</p>"), head=self.head_only)

    def param(self, name, default):
        try:
            return float(self.params[name][0])
        except (KeyError, ValueError, IndexError):
            return default

    # Hostile modes --------------------------------------------------
    def no_header_end(self):
        self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-Never: ends")
        self.hold(self.param("hold", DEFAULT_HOLD))

    def endless_header(self):
        """Header lines for ever: the end of the header never comes, yet
        the connection is never idle."""
        if not self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"):
            return
        line = b"X-More: " + b"m" * 120 + b"\r\n"
        chunk = line * (ENDLESS_CHUNK // len(line))
        sent = 0
        deadline = time.monotonic() + self.param("hold", 3600)
        while sent < ENDLESS_LIMIT and not stopping.is_set() and time.monotonic() < deadline:
            if not self.send(chunk):
                return
            sent += len(chunk)

    def huge_header(self):
        head = bytearray(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n")
        n = 0
        while len(head) < MEGABYTE:
            head += b"X-Filler-%06d: %s\r\n" % (n, b"f" * 200)
            n += 1
        body = html("After a huge header", "<p>body</p>")
        self.send(bytes(head) + b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def length_larger(self):
        self.answer(200, html("Short body", "<p>less than promised</p>"), length=100000)

    def length_smaller(self):
        self.answer(200, html("Long body", "<p>" + "more than promised " * 300 + "</p>"), length=10)

    def length_negative(self):
        self.answer(200, html("Negative length", "<p>negative</p>"), length=-5)

    def endless(self):
        self.send(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Endless</title></head><body>")
        chunk = (b"<p>more</p>" * (ENDLESS_CHUNK // 11 + 1))[:ENDLESS_CHUNK]
        sent = 0
        deadline = time.monotonic() + self.param("hold", 3600)
        while sent < ENDLESS_LIMIT and not stopping.is_set() and time.monotonic() < deadline:
            if not self.send(chunk):
                return
            sent += len(chunk)

    def drip(self):
        """The whole answer, one byte at a time: the connection is never
        idle, never finished."""
        data = b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head><title>Drip</title></head><body>"
        data += b"<p>drip</p>" * 100000
        interval = self.param("interval", DEFAULT_INTERVAL)
        deadline = time.monotonic() + self.param("hold", DEFAULT_HOLD)
        for i in range(len(data)):
            if stopping.is_set() or time.monotonic() >= deadline or not self.send(data[i:i + 1]):
                return
            stopping.wait(interval)

    def early_close(self):
        body = html("Cut", "<p>" + "cut short " * 500 + "</p>")
        head = b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n" % len(body)
        self.send(head + body[:100])
        self.close_hard()

    def close_at_once(self):
        self.close_hard()

    def close_hard(self):
        # A reset rather than an orderly end, as a crashed server gives.
        try:
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.request.close()
        except OSError:
            pass

    def binary(self):
        data = random.Random(7).randbytes(65536)
        self.answer(200, data, head=self.head_only)

    def nul_bytes(self):
        body = (b"<html><head><title>N\x00ul</title></head><body>\n"
                b"<a\x00 href=\"/hostile/nul-a.html\">a</a>\n"
                b"<a href=\"/hostile/nul\x00b.html\">b</a>\n"
                b"<img src=\"/hostile/nul.gif\" alt=\"\x00\" width=\x00\"1\">\n"
                b"\x00\x00\x00<p>text</p>\x00\n</body></html>\n")
        self.answer(200, body, head=self.head_only)

    def many_links(self):
        links = "\n".join(f'<a href="/hostile/l/{i:05d}.html">{i}</a>' for i in range(LINK_COUNT))
        self.answer(200, html("Many links", links), head=self.head_only)

    def long_url(self):
        path = "/hostile/" + "u" * (LONG_URL - len("/hostile/") - 5) + ".html"
        self.answer(200, html("Long URL", f'<a href="{path}">long</a>\n<a href="/hostile/after-long.html">after</a>'),
                    head=self.head_only)

    def long_attribute(self):
        text = "t" * LONG_ATTRIBUTE
        body = (f'<a title="{text}" href="/hostile/after-attribute.html">after</a>\n'
                f'<img src="/hostile/attr.gif" alt="{text}" width="1" height="1">\n')
        self.answer(200, html("Long attribute", body), head=self.head_only)

    def hostile_index(self):
        links = "\n".join(f'<a href="{p}">{p}</a>' for p in MODES if p not in ("/", "/index.html")
                          and not p.startswith(("/record", "/cookie", "/auth")))
        self.answer(200, html("Hostile servers", links), head=self.head_only)

    # Recording pages ------------------------------------------------
    def record_index(self):
        c = self.ctx
        links = [
            "/record/same.html",
            c.url(0, "/record/same-absolute.html", host="localhost"),
            c.url(1, "/record/outside.html"),
            c.url(2, "/record/other-port.html", host="localhost"),
            c.url(0, "/record/by-address.html"),
            c.url(0, "/record/via-https.html", scheme="https", host="localhost"),
            "/cookie/own.html",
            "/cookie/foreign.html",
            "/auth/index.html",
        ]
        body = "\n".join(f'<a href="{u}">{u}</a>' for u in links)
        self.answer(200, html("Recording", body), head=self.head_only)

    def cookie_page(self, value):
        c = self.ctx
        body = ('<a href="/record/after-cookies.html">after</a>\n'
                f'<a href="{c.url(1, "/record/outside-after-cookies.html")}">outside after</a>')
        self.answer(200, html("Cookie", body), extra=[f"Set-Cookie: {value}"], head=self.head_only)

    def cookie_own(self):
        self.cookie_page("vxsession=own1; path=/")

    def cookie_foreign(self):
        self.cookie_page("vxforeign=evil1; domain=.example.com; path=/")

    def auth_index(self):
        c = self.ctx
        if c.user is not None:
            want = "Basic " + base64.b64encode(f"{c.user}:{c.password}".encode()).decode()
            got = next((v for n, v in self.headers if n.lower() == "authorization"), None)
            if got != want:
                self.answer(401, html("Login", "<p>login</p>"), extra=['WWW-Authenticate: Basic realm="vexlane"'],
                            head=self.head_only)
                return
        self.answer(200, html("Logged in", '<a href="/record/after-login.html">after</a>'), head=self.head_only)


# Path -> (handler, what a client sees). Tests read the second column.
MODES = {
    "/": (Handler.hostile_index, "an index of the hostile modes"),
    "/index.html": (Handler.hostile_index, "an index of the hostile modes"),
    "/no-header-end": (Handler.no_header_end, "a status line and headers, never an empty line; held open"),
    "/endless-header": (Handler.endless_header, "header lines that never end, sent as fast as they are read"),
    "/huge-header": (Handler.huge_header, "1 MB of header lines, then a short page; closed"),
    "/length-larger": (Handler.length_larger, "Content-Length 100000, a short body; closed"),
    "/length-smaller": (Handler.length_smaller, "Content-Length 10, a body of about 6 KB; closed"),
    "/length-negative": (Handler.length_negative, "Content-Length -5; closed"),
    "/endless": (Handler.endless, "a 200 page without length that never ends"),
    "/drip": (Handler.drip, "the answer one byte per interval; never idle, never done"),
    "/early-close": (Handler.early_close, "headers promising more, 100 bytes of body, then a reset"),
    "/close-at-once": (Handler.close_at_once, "the request read, then a reset without an answer"),
    "/binary": (Handler.binary, "64 KB of random bytes as text/html"),
    "/nul": (Handler.nul_bytes, "a page with NUL bytes in tags, attributes and text"),
    "/links-10000": (Handler.many_links, "a page of 10,000 distinct links (each answers 404)"),
    "/long-url": (Handler.long_url, "a page linking to a 5,000-character URL, then to a normal one"),
    "/long-attribute": (Handler.long_attribute, "2,000-character title and alt attributes beside normal links"),
    "/record/index.html": (Handler.record_index, "links to this host, outside, another port, https, cookies"),
    "/cookie/own.html": (Handler.cookie_own, "Set-Cookie for the answering host"),
    "/cookie/foreign.html": (Handler.cookie_foreign, "Set-Cookie for domain .example.com"),
    "/auth/index.html": (Handler.auth_index, "401 unless the configured Basic login comes"),
}


def parse_listen(text):
    addr, _, port = text.rpartition(":")
    if not addr.startswith("127."):
        raise argparse.ArgumentTypeError("loopback addresses only")
    return addr, int(port)


def start(listen, log_path=None, user=None, password=None):
    """Starts a server per address; returns (context, servers)."""
    stopping.clear()
    ctx = Context(log_path, user, password)
    handler = type("BoundHandler", (Handler,), {"ctx": ctx})
    servers = []
    try:
        for addr, port in listen:
            s = Server((addr, port), handler)
            servers.append(s)
            ctx.listen.append(s.server_address)
    except BaseException:
        stop(servers)
        raise
    for s in servers:
        threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    return ctx, servers


def stop(servers):
    stopping.set()
    for s in servers:
        s.shutdown()
        s.server_close()


def main():
    if len(sys.argv) >= 3 and sys.argv[1] in ("start", "stop"):
        state = os.path.abspath(sys.argv[2])
        if sys.argv[1] == "stop":
            return detached.stop(state)
        return detached.start([sys.executable, os.path.abspath(__file__), "--ready", state] + sys.argv[3:], state,
                              state + ".log")
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--listen", type=parse_listen, action="append")
    ap.add_argument("--log")
    ap.add_argument("--ready")
    ap.add_argument("--user")
    ap.add_argument("--password", default="")
    ap.add_argument("--seconds", type=float)
    a = ap.parse_args()
    listen = a.listen or [("127.0.0.1", 0), ("127.0.0.2", 0), ("127.0.0.1", 0)]
    done = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: done.set())
    ctx, servers = start(listen, a.log, a.user, a.password)
    ready = json.dumps({"listen": [list(x) for x in ctx.listen], "pid": os.getpid()})
    if a.ready:
        with open(a.ready + ".tmp", "w") as f:
            f.write(ready)
        os.replace(a.ready + ".tmp", a.ready)
    print(ready, flush=True)
    detached.wait_until_stopped(done, a.seconds)
    stop(servers)
    return 0


if __name__ == "__main__":
    sys.exit(main())
