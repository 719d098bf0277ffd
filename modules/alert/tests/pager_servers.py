#!/usr/bin/env python3
"""The pager tests' peers, all on this machine:

  modem   a Hayes modem with a TAP paging terminal behind it, on one end of a
          pseudo-terminal pair from socat; the other end is COM42 of the
          test's Wine prefix (a dosdevices link), and COM4 too, the last
          port that the modem settings dialog offers
  form    a paging service's web form (http.server) that records every
          request line, header and body
  silent  a server that accepts connections and never answers
  proxy   tinyproxy with BasicAuth in front of the form

usage: pager_servers.py start STATE_INI | stop STATE_INI

The tests talk to the modem and read the records through a control port:
one request line per connection, one answer back. Requests:
  reset KEY=VALUE...   forget the records, drop waiting input, set the
                       scenario (keys below), back to command mode
  record               the events so far, one per line, hex-encoded
  send HEX             write the bytes to the line
  flood N              write N bytes of "x" to the line
Scenario keys: init_ok_from (the first init attempt answered OK, 1),
dial (CONNECT, BUSY, NO DIALTONE, OK or silent), dial_delay (seconds),
prompt (oncr, withconnect or never), logon (accept, split, refuse),
block (ack, rs, nak).

Events: "cmd:<line>" for each command-mode line (a bare CR gives "cmd:"),
"data_cr", "logon:<rest>", "block:<bytes>", "checksum:ok|bad", "eot",
"data:<byte>", and "http:<request line>", "hdr:<line>", "body:<bytes>" for
each request the form got.
"""
import fcntl
import os
import select
import shutil
import socket
import socketserver
import struct
import subprocess
import sys
import termios
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
import detached  # noqa: E402

COM_PORT = "com42"
DIALOG_COM_PORT = "com4"
PROXY_USER, PROXY_PASSWORD = "pageproxy", "proxy-secret"
TINYPROXY = shutil.which("tinyproxy") or shutil.which("tinyproxy", path="/usr/sbin:/usr/bin")
SOCAT = shutil.which("socat") or shutil.which("socat", path="/usr/bin")

STX, ETX, EOT, ESC, CR = 2, 3, 4, 27, 13


def tap_checksum(data):
    total = 0
    for b in data:
        total += b - 256 if b >= 128 else b
    total &= 0xFFFF
    return bytes([48 + ((total >> 8) & 15), 48 + ((total >> 4) & 15), 48 + (total & 15)])


class Modem:
    def __init__(self, fd):
        self.fd = fd
        self.lock = threading.Lock()  # the events
        self.state = threading.RLock()  # the scenario and the line's state
        self.events = []
        self.scenario = {}
        self.reset({})

    def reset(self, scenario):
        with self.state, self.lock:
            termios.tcflush(self.fd, termios.TCIFLUSH)
            self.events = []
            self.scenario = {"init_ok_from": "1", "dial": "CONNECT", "dial_delay": "0", "prompt": "oncr",
                             "logon": "accept", "block": "ack"}
            self.scenario.update(scenario)
            self.mode = "command"
            self.buf = b""
            self.inits = 0
            self.prompted = False

    def event(self, text):
        with self.lock:
            self.events.append(text if isinstance(text, bytes) else text.encode("latin-1"))

    def write(self, data):
        os.write(self.fd, data)

    def feed(self, data):
        self.buf += data
        while self.buf:
            before = (len(self.buf), self.mode)
            if self.mode == "command":
                self.command_step()
            else:
                self.data_step()
            if (len(self.buf), self.mode) == before:
                break

    def command_step(self):
        end = self.buf.find(b"\r")
        if end < 0:
            return
        line, self.buf = self.buf[:end], self.buf[end + 1:]
        line = line.strip(b"\n")
        self.event(b"cmd:" + line)
        upper = line.upper()
        s = self.scenario
        if upper.startswith(b"ATD"):
            time.sleep(float(s["dial_delay"]))
            reply = s["dial"]
            if reply == "silent":
                return
            if reply == "CONNECT":
                extra = b"ID=" if s["prompt"] == "withconnect" else b""
                self.write(b"\r\nCONNECT 9600\r\n" + extra)
                self.mode = "data"
                self.prompted = bool(extra)
            else:
                self.write(b"\r\n" + reply.encode() + b"\r\n")
        elif upper.startswith(b"ATH"):
            self.write(b"\r\nOK\r\n")
        elif upper.startswith(b"AT"):
            self.inits += 1
            if self.inits >= int(s["init_ok_from"]):
                self.write(b"\r\nOK\r\n")

    def data_step(self):
        b = self.buf
        s = self.scenario
        if b.startswith(b"+++") or (len(b) < 3 and b"+++".startswith(b)):
            if len(b) >= 3:
                self.mode = "command"
            return
        first = b[0]
        if first == CR:
            self.buf = b[1:]
            self.event("data_cr")
            if s["prompt"] == "oncr" and not self.prompted:
                self.prompted = True
                self.write(b"ID=")
        elif first == ESC:
            end = b.find(b"\r")
            if end < 0:
                return
            body, self.buf = b[1:end], b[end + 1:]
            if body.startswith(b"PG1"):
                self.event(b"logon:" + body[3:])
                if s["logon"] == "accept":
                    self.write(b"\x06\r\x1b[p\r")
                elif s["logon"] == "split":
                    self.write(b"\x06\r\x1b[")
                    time.sleep(0.3)
                    self.write(b"p\r")
                else:
                    self.write(b"\x1b\x04\r")
            else:
                self.event(b"data:" + b[:end + 1])
        elif first == STX:
            etx = b.find(bytes([ETX]))
            if etx < 0 or len(b) < etx + 5:
                return
            block, self.buf = b[:etx + 5], b[etx + 5:]
            self.event(b"block:" + block)
            ok = block[etx + 1:etx + 4] == tap_checksum(block[:etx + 1]) and block[-1] == CR
            self.event("checksum:" + ("ok" if ok else "bad"))
            self.write({"ack": b"\x06\r", "rs": b"\x1e\r", "nak": b"\x15\r"}[s["block"]])
        elif first == EOT:
            if len(b) < 2:
                return
            self.buf = b[2:] if b[1] == CR else b[1:]
            self.event("eot")
            self.write(b"\x1b\x04\r")
            self.mode = "command"
        else:
            self.buf = b[1:]
            self.event(b"data:" + bytes([first]))

    def loop(self):
        while True:
            try:
                readable, _, _ = select.select([self.fd], [], [], 0.05)
            except OSError:
                time.sleep(0.05)
                continue
            if not readable:
                continue
            # Read and feed under the line's state: bytes read just before a
            # reset would otherwise be fed after it, as the next test's input.
            with self.state:
                try:
                    waiting = struct.unpack("i", fcntl.ioctl(self.fd, termios.FIONREAD, b"\0\0\0\0"))[0]
                    data = os.read(self.fd, min(waiting, 4096)) if waiting > 0 else b""
                except OSError:
                    data = b""
                if data:
                    self.feed(data)
                    continue
            time.sleep(0.01)


class FormHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    modem = None

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        events = [b"http:" + self.requestline.encode("latin-1")]
        events += [f"hdr:{k}: {v}".encode("latin-1") for k, v in self.headers.items()]
        events.append(b"body:" + body)
        for e in events:
            self.modem.event(e)
        path = self.path.split("://", 1)[-1]
        if "/moved" in path:
            self.send_response(302)
            self.send_header("Location", "/elsewhere")
        elif "/missing" in path:
            self.send_response(404)
        else:
            self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        self.wfile.write(b"page taken\n")

    do_GET = handle_any
    do_POST = handle_any


def silent_server(sock):
    held = []
    while True:
        conn, _ = sock.accept()
        held.append(conn)  # never read, never answered, never closed


def control_server(port, modem):
    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            words = self.rfile.readline().decode("latin-1").split()
            if not words:
                return
            op, args = words[0], words[1:]
            if op == "reset":
                # "_" stands for a blank in a value ("dial=NO_DIALTONE").
                modem.reset({k: v.replace("_", " ") for k, v in (a.split("=", 1) for a in args)})
                self.wfile.write(b"ok\n")
            elif op == "record":
                with modem.lock:
                    lines = [e.hex() for e in modem.events]
                self.wfile.write(("\n".join(lines) + "\n.\n").encode())
            elif op == "send":
                modem.write(bytes.fromhex(args[0]))
                self.wfile.write(b"ok\n")
            elif op == "flood":
                modem.write(b"x" * int(args[0]))
                self.wfile.write(b"ok\n")

    class Server(socketserver.ThreadingTCPServer):
        allow_reuse_address = True
        daemon_threads = True

    Server(("127.0.0.1", port), Handler).serve_forever()


def wait_for(path, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def serve(state_ini, json_state):
    run = os.path.join(os.path.dirname(os.path.abspath(state_ini)), "pager_run")
    shutil.rmtree(run, ignore_errors=True)
    os.makedirs(run)
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    com_links = [os.path.join(prefix, "dosdevices", name) for name in (COM_PORT, DIALOG_COM_PORT)]

    children = []
    socat = subprocess.Popen([SOCAT, "-d", "-d", f"pty,raw,echo=0,link={run}/com",
                              f"pty,raw,echo=0,link={run}/modem"],
                             stdout=subprocess.DEVNULL, stderr=open(os.path.join(run, "socat.log"), "ab"))
    children.append(socat.pid)
    if not (wait_for(f"{run}/com", 10) and wait_for(f"{run}/modem", 10)):
        raise RuntimeError("socat made no pseudo-terminals")
    modem_fd = os.open(f"{run}/modem", os.O_RDWR | os.O_NOCTTY)
    # Held open so that the program closing its end never leaves socat
    # without a reader there (it would end on the error).
    keep_com = os.open(f"{run}/com", os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    for com_link in com_links:
        if os.path.lexists(com_link):
            os.remove(com_link)
        os.symlink(os.path.realpath(f"{run}/com"), com_link)

    modem = Modem(modem_fd)
    FormHandler.modem = modem
    form = ThreadingHTTPServer(("127.0.0.1", detached.free_port()), FormHandler)
    form.daemon_threads = True
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    control_port = detached.free_port()

    proxy_port = detached.free_port()
    conf = os.path.join(run, "tinyproxy.conf")
    with open(conf, "w") as f:
        lines = ["Listen 127.0.0.1", f"Port {proxy_port}", "Timeout 30", "MaxClients 20", "LogLevel Info",
                 f'PidFile "{run}/tinyproxy.pid"', "Allow 127.0.0.1", f"BasicAuth {PROXY_USER} {PROXY_PASSWORD}",
                 "DisableViaHeader Yes"]
        if os.geteuid() == 0:
            lines += ["User nobody", "Group nogroup"]
        f.write("\n".join(lines) + "\n")
    log = open(os.path.join(run, "tinyproxy.log"), "ab")
    proxy = subprocess.Popen([TINYPROXY, "-d", "-c", conf], stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    children.append(proxy.pid)

    for target, args in ((modem.loop, ()), (form.serve_forever, ()), (silent_server, (silent,)),
                         (control_server, (control_port, modem))):
        threading.Thread(target=target, args=args, daemon=True).start()
    deadline = time.monotonic() + 20
    for port in (proxy_port, control_port):
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or proxy.poll() is not None:
                    raise RuntimeError(f"port {port} never answered")
                time.sleep(0.1)

    detached.publish_and_wait(state_ini, {"com_port": COM_PORT.upper(), "dialog_com_port": DIALOG_COM_PORT.upper(),
                                          "control_port": control_port,
                                          "form_port": form.server_address[1],
                                          "silent_port": silent.getsockname()[1], "proxy_port": proxy_port,
                                          "proxy_user": PROXY_USER, "proxy_password": PROXY_PASSWORD},
                              json_state, children)
    for p in (proxy, socat):
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
    os.close(keep_com)
    for com_link in com_links:
        if os.path.islink(com_link):
            os.remove(com_link)
    return 0


if __name__ == "__main__":
    sys.exit(detached.main(__file__, serve, __doc__))
