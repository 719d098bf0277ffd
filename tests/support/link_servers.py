#!/usr/bin/env python3
"""The spider's servers: the generated site behind a private nginx, an FTP
server and a private tinyproxy, all on loopback.

usage: link_servers.py serve OUTDIR [--preset test|bench|bench20k]
                       [--seconds N] [--access-log] [--rate-header] [--stdin]
       link_servers.py start OUTDIR [same options]   (in the background)
       link_servers.py stop OUTDIR

Chooses free ports, writes the site for them (link_site.py) into OUTDIR,
and starts:

  nginx      the site on 127.0.0.1 and the "outside" server on 127.0.0.2,
             each on its own free port, in the foreground, with its
             configuration, pid file, logs and temporary folders in
             OUTDIR/run (nothing under /etc or /var is written)
  ftp        pyftpdlib on 127.0.0.1, anonymous and read-only, over
             OUTDIR/ftp
  tinyproxy  "tinyproxy -d -c CONF" on 127.0.0.1 with BasicAuth

When all answer, OUTDIR/servers.json names every port, the proxy's user and
password and the manifest; the servers then run until standard input
closes (with --stdin), SIGTERM or SIGINT arrives, or --seconds pass
(default 3600; started through "start", until the ctest run that started
them ends), and are stopped with bounded waits. "start" runs "serve" in the background and
returns once servers.json is there (a ctest fixture's setup), "stop" ends
it and everything it started (the cleanup); servers.json then also names
their pids. Tests in Python use LinkServers directly.
"""
import argparse
import base64
import json
import logging
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

# pyftpdlib is Debian's package: when another Python runs this script,
# Debian's own takes over.
try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError:
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and \
            os.path.exists("/usr/bin/python3") and os.path.isfile(sys.argv[0]):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    FTPServer = None

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detached  # noqa: E402
import link_site  # noqa: E402

LOOPBACK = "127.0.0.1"
OUTSIDE = link_site.OUTSIDE_HOST
PROXY_USER, PROXY_PASSWORD = "vxproxy", "proxy-secret"
START_WAIT = 20
STOP_WAIT = 10
NGINX = shutil.which("nginx") or shutil.which("nginx", path="/usr/sbin:/sbin")
TINYPROXY = shutil.which("tinyproxy") or shutil.which("tinyproxy", path="/usr/sbin:/usr/bin")

MIME_TYPES = {"text/html": "html htm", "image/gif": "gif", "text/plain": "txt", "application/pdf": "pdf",
              "application/zip": "zip", "application/x-shockwave-flash": "swf"}


def free_port(host=LOOPBACK):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def wait_listening(host, port, proc, seconds):
    """True once a connection to host:port succeeds, False when the
    process ends or the time is up."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc is not None and proc.poll() is not None:
            return False
        try:
            with socket.create_connection((host, port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def stop_process(proc, sig=signal.SIGTERM):
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(sig)
    try:
        proc.wait(STOP_WAIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(5)


def worker_user():
    """The user and group the servers' workers run as when started by root."""
    return ("nobody", "nogroup") if os.geteuid() == 0 else None


def nginx_config(run, site_root, outside_root, site_port, outside_port, rules, access_log, rate_header=False):
    user = worker_user()
    # LinkChecker keeps to 10 requests a second per host unless the server
    # sends this header; the benchmark lifts that limit.
    header = "add_header LinkChecker unlimited always;" if rate_header else ""
    types = "".join(f"    {t} {exts};\n" for t, exts in MIME_TYPES.items())
    redirects = "".join(f"    location = {r['path']} {{ return {r['status']} {r['location']}; }}\n" for r in rules)
    log = f"access_log {run}/access.log;" if access_log else "access_log off;"
    return f"""{f'user {user[0]} {user[1]};' if user else ''}
daemon off;
master_process on;
worker_processes 2;
pid {run}/nginx.pid;
error_log {run}/error.log warn;
events {{ worker_connections 1024; }}
http {{
  {log}
  client_body_temp_path {run}/body;
  proxy_temp_path {run}/proxy;
  fastcgi_temp_path {run}/fastcgi;
  uwsgi_temp_path {run}/uwsgi;
  scgi_temp_path {run}/scgi;
  types {{
{types}  }}
  default_type application/octet-stream;
  server_tokens off;
  etag off;
  # Relative Location headers unless a rule names a full URL.
  absolute_redirect off;
  keepalive_timeout 5;
  {header}
  server {{
    listen {LOOPBACK}:{site_port};
    root {site_root};
    index index.html;
{redirects}  }}
  server {{
    listen {OUTSIDE}:{outside_port};
    root {outside_root};
  }}
}}
"""


def tinyproxy_config(run, port):
    user = worker_user()
    lines = [f"Listen {LOOPBACK}", f"Port {port}", "Timeout 30", "MaxClients 100", "LogLevel Info",
             f'PidFile "{run}/tinyproxy.pid"', "Allow 127.0.0.1", f"BasicAuth {PROXY_USER} {PROXY_PASSWORD}",
             "DisableViaHeader Yes"]
    if user:
        lines += [f"User {user[0]}", f"Group {user[1]}"]
    return "\n".join(lines) + "\n"


class FtpThread:
    """Anonymous read-only FTP over a folder, served by a thread."""

    def __init__(self, root, port):
        # A logger with a handler of its own keeps pyftpdlib from logging
        # every session (and each poll below) to standard error.
        log = logging.getLogger("pyftpdlib")
        log.setLevel(logging.WARNING)
        if not log.handlers:
            log.addHandler(logging.NullHandler())
        auth = DummyAuthorizer()
        auth.add_anonymous(root)
        handler = type("Handler", (FTPHandler,), {"authorizer": auth, "banner": "Vexlane test FTP",
                                                  "timeout": 30})
        handler.passive_ports = None
        self.server = FTPServer((LOOPBACK, port), handler)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stopping.is_set():
            self.server.serve_forever(timeout=0.2, blocking=False)

    def stop(self):
        self.stopping.set()
        self.thread.join(STOP_WAIT)
        self.server.close_all()


class LinkServers:
    """Generates the site for free ports and runs its servers; a context
    manager that stops everything it started."""

    def __init__(self, outdir, preset="test", access_log=True, proxy=True, ftp=True, rate_header=False,
                 **site_options):
        self.outdir = os.path.abspath(outdir)
        self.rate_header = rate_header
        self.preset, self.access_log = preset, access_log
        self.want_proxy, self.want_ftp = proxy, ftp
        self.site_options = site_options
        self.nginx = self.tinyproxy = self.ftp = None
        self.info = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        if not NGINX:
            raise RuntimeError("nginx is not installed")
        if self.want_proxy and not TINYPROXY:
            raise RuntimeError("tinyproxy is not installed")
        if self.want_ftp and FTPServer is None:
            raise RuntimeError("python3-pyftpdlib is not installed")
        os.makedirs(self.outdir, exist_ok=True)
        os.chmod(self.outdir, 0o755)
        self.run = os.path.join(self.outdir, "run")
        os.makedirs(self.run, exist_ok=True)
        # A port taken between choosing and binding: choose again.
        for attempt in range(3):
            ports = {"site": free_port(), "outside": free_port(OUTSIDE), "ftp": free_port(),
                     "proxy": free_port(), "refused": free_port()}
            self.manifest = link_site.generate(self.outdir, ports["site"], ports["outside"], ports["ftp"],
                                               ports["refused"], self.preset, **self.site_options)
            if self.start_nginx(ports):
                break
        else:
            raise RuntimeError("nginx did not start; see " + self.run)
        if self.want_ftp:
            self.ftp = FtpThread(os.path.join(self.outdir, "ftp"), ports["ftp"])
        if self.want_proxy:
            self.start_tinyproxy(ports["proxy"])
        self.info = {"site_host": link_site.SITE_HOST, "site_address": LOOPBACK, "site_port": ports["site"],
                     "outside_address": OUTSIDE, "outside_port": ports["outside"],
                     "ftp_port": ports["ftp"] if self.want_ftp else None,
                     "proxy_port": ports["proxy"] if self.want_proxy else None,
                     "proxy_user": PROXY_USER, "proxy_password": PROXY_PASSWORD,
                     "refused_port": ports["refused"], "site_root": os.path.join(self.outdir, "site"),
                     "manifest": os.path.join(self.outdir, "manifest.json"),
                     "access_log": os.path.join(self.run, "access.log") if self.access_log else None,
                     # tinyproxy logs every request it passes on here.
                     "proxy_log": os.path.join(self.run, "tinyproxy.log") if self.want_proxy else None,
                     "pid": os.getpid(), "children": [p.pid for p in self.processes()]}
        # The same paths as a program under Wine names them.
        for name in ("site_root", "manifest", "access_log", "proxy_log"):
            if self.info[name]:
                self.info[name + "_windows"] = "Z:" + self.info[name].replace("/", "\\")
        state = os.path.join(self.outdir, "servers.json")
        with open(state + ".tmp", "w") as f:
            json.dump(self.info, f, indent=1)
        os.replace(state + ".tmp", state)

    def start_nginx(self, ports):
        conf = os.path.join(self.run, "nginx.conf")
        with open(conf, "w") as f:
            f.write(nginx_config(self.run, os.path.join(self.outdir, "site"), os.path.join(self.outdir, "outside"),
                                 ports["site"], ports["outside"], self.manifest["redirect_rules"], self.access_log,
                                 self.rate_header))
        err = open(os.path.join(self.run, "nginx.stderr"), "ab")
        # -e: the error log before the configuration is read; -p: no
        # compiled-in prefix under /var.
        self.nginx = subprocess.Popen([NGINX, "-p", self.run, "-e", os.path.join(self.run, "error.log"), "-c", conf],
                                      stdout=err, stderr=err, stdin=subprocess.DEVNULL)
        err.close()
        if wait_listening(LOOPBACK, ports["site"], self.nginx, START_WAIT) and \
                wait_listening(OUTSIDE, ports["outside"], self.nginx, START_WAIT):
            return True
        stop_process(self.nginx, signal.SIGQUIT)
        self.nginx = None
        return False

    def start_tinyproxy(self, port):
        conf = os.path.join(self.run, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write(tinyproxy_config(self.run, port))
        err = open(os.path.join(self.run, "tinyproxy.log"), "ab")
        self.tinyproxy = subprocess.Popen([TINYPROXY, "-d", "-c", conf], stdout=err, stderr=err,
                                          stdin=subprocess.DEVNULL)
        err.close()
        if not wait_listening(LOOPBACK, port, self.tinyproxy, START_WAIT):
            raise RuntimeError("tinyproxy did not start; see " + self.run)

    def stop(self):
        # nginx ends its workers on SIGQUIT after the open requests.
        stop_process(self.nginx, signal.SIGQUIT)
        stop_process(self.tinyproxy)
        if self.ftp:
            self.ftp.stop()
            self.ftp = None

    def processes(self):
        return [p for p in (self.nginx, self.tinyproxy) if p is not None]


def proxy_authorization():
    return "Basic " + base64.b64encode(f"{PROXY_USER}:{PROXY_PASSWORD}".encode()).decode()


def serve(args):
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    with LinkServers(args.outdir, args.preset, access_log=args.access_log, rate_header=args.rate_header):
        print(json.dumps({"ready": os.path.join(os.path.abspath(args.outdir), "servers.json")}), flush=True)

        def watch_stdin():
            try:
                while sys.stdin.read(4096):
                    pass
            except (OSError, ValueError):
                pass
            stop.set()
        if args.stdin:
            threading.Thread(target=watch_stdin, daemon=True).start()
        detached.wait_until_stopped(stop, args.seconds)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    for name in ("serve", "start"):
        s = sub.add_parser(name)
        s.add_argument("outdir")
        s.add_argument("--preset", choices=sorted(link_site.PRESETS), default="test")
        s.add_argument("--seconds", type=float)
        s.add_argument("--access-log", action="store_true")
        s.add_argument("--rate-header", action="store_true",
                       help="send the header that lifts LinkChecker's rate limit")
        if name == "serve":
            s.add_argument("--stdin", action="store_true", help="also stop when standard input closes")
    sub.add_parser("stop").add_argument("outdir")
    args = ap.parse_args()
    if args.command == "serve":
        return serve(args)
    state = os.path.join(os.path.abspath(args.outdir), "servers.json")
    if args.command == "stop":
        return detached.stop(state)
    os.makedirs(args.outdir, exist_ok=True)
    argv = [sys.executable, os.path.abspath(__file__), "serve", os.path.abspath(args.outdir), "--preset", args.preset]
    argv += ["--seconds", str(args.seconds)] if args.seconds is not None else []
    argv += ["--access-log"] * args.access_log + ["--rate-header"] * args.rate_header
    return detached.start(argv, state, os.path.join(os.path.abspath(args.outdir), "serve.log"))


if __name__ == "__main__":
    sys.exit(main())
