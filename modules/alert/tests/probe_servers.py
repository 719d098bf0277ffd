#!/usr/bin/env python3
"""The probe tests' peers, all on 127.0.0.1:

  web   http.server: /ok 200, /empty 204, /missing 404, /broken 500,
        /stall accepts and answers nothing for a long time
  dns   Debian's dnsmasq, answering on a port of its own with no upstream,
        so the probe's empty query gets an error code back

usage: probe_servers.py start STATE_INI | stop STATE_INI
"""
import os
import shutil
import socket
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
import detached  # noqa: E402

STALL_SECONDS = 60
DNSMASQ = shutil.which("dnsmasq") or shutil.which("dnsmasq", path="/usr/sbin:/usr/bin:/sbin")


class WebHandler(BaseHTTPRequestHandler):
    codes = {"/ok": 200, "/empty": 204, "/missing": 404, "/broken": 500}

    def do_GET(self):
        if self.path == "/stall":
            time.sleep(STALL_SECONDS)
            return
        code = self.codes.get(self.path, 404)
        body = b"" if code == 204 else f"<html><body>{code}</body></html>".encode()
        self.send_response(code)
        if code != 204:
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def dns_answers(port):
    """True once the server answers the empty query."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(0.5)
        try:
            s.sendto(bytes(12), ("127.0.0.1", port))
            s.recvfrom(512)
            return True
        except OSError:
            return False


def serve(state_ini, json_state):
    if not DNSMASQ:
        raise RuntimeError("dnsmasq is missing: install dnsmasq-base")
    web = ThreadingHTTPServer(("127.0.0.1", detached.free_port()), WebHandler)
    web.daemon_threads = True
    threading.Thread(target=web.serve_forever, daemon=True).start()

    dns_port = detached.free_port(socket.SOCK_DGRAM)
    log = open(state_ini + ".dnsmasq.log", "ab")
    dns = subprocess.Popen([DNSMASQ, "--no-daemon", f"--port={dns_port}", "--listen-address=127.0.0.1",
                            "--bind-interfaces", "--no-resolv", "--no-hosts", "--pid-file="],
                           stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while not dns_answers(dns_port):
        if time.monotonic() > deadline or dns.poll() is not None:
            raise RuntimeError("dnsmasq never answered")
        time.sleep(0.1)

    detached.publish_and_wait(state_ini, {"web_port": web.server_address[1], "dns_port": dns_port}, json_state,
                              [dns.pid])
    dns.terminate()
    try:
        dns.wait(5)
    except subprocess.TimeoutExpired:
        dns.kill()
    return 0


if __name__ == "__main__":
    sys.exit(detached.main(__file__, serve, __doc__))
