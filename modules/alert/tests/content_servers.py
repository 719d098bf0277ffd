#!/usr/bin/env python3
"""The file monitors' peers, all on 127.0.0.1, serving one folder:

  ftp    pyftpdlib, user "watcher" with password "secret" (read only);
         every finished download is noted in events.log as "RETR <name>"
  web    http.server with Last-Modified and Content-Length; every GET and
         HEAD is noted in events.log as "<verb> <path> <Authorization>";
         /moved.log answers 302 to the stranger, /stall.log says nothing
  other  a stranger that notes whatever reaches it in stranger.log

usage: content_servers.py start STATE_INI | stop STATE_INI
"""
import os
import sys
import tempfile
import threading
import time
from functools import partial
from http.server import BaseHTTPRequestHandler, SimpleHTTPRequestHandler, ThreadingHTTPServer

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
import detached  # noqa: E402

STALL_SECONDS = 60
LOCK = threading.Lock()


def note(path, line):
    with LOCK, open(path, "a") as f:
        f.write(line + "\n")


def serve(state_ini, json_state):
    root = tempfile.mkdtemp(prefix="vx_content_")
    events = os.path.join(root, "events.log")
    stranger_log = os.path.join(root, "stranger.log")

    class Stranger(BaseHTTPRequestHandler):
        def do_GET(self):
            note(stranger_log, f"{self.command} {self.path} {self.headers.get('Authorization', '-')}")
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"x\n")

        do_HEAD = do_GET

        def log_message(self, *args):
            pass

    stranger = ThreadingHTTPServer(("127.0.0.1", detached.free_port()), Stranger)
    stranger.daemon_threads = True

    class Web(SimpleHTTPRequestHandler):
        def note_request(self):
            note(events, f"{self.command} {self.path} {self.headers.get('Authorization', '-')}")

        def do_GET(self):
            self.note_request()
            if self.path == "/stall.log":
                time.sleep(STALL_SECONDS)
                return
            if self.path == "/moved.log":
                self.send_response(302)
                self.send_header("Location", f"http://127.0.0.1:{stranger.server_address[1]}/moved.log")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            super().do_GET()

        def do_HEAD(self):
            self.note_request()
            if self.path in ("/stall.log", "/moved.log"):
                return self.do_GET()
            super().do_HEAD()

        def log_message(self, *args):
            pass

    web = ThreadingHTTPServer(("127.0.0.1", detached.free_port()), partial(Web, directory=root))
    web.daemon_threads = True

    class Ftp(FTPHandler):
        def on_file_sent(self, file):
            note(events, "RETR " + os.path.basename(file))

    authorizer = DummyAuthorizer()
    authorizer.add_user("watcher", "secret", root, perm="elr")
    Ftp.authorizer = authorizer
    ftp = ThreadedFTPServer(("127.0.0.1", detached.free_port()), Ftp)
    ftp.max_cons = 64

    for server in (stranger, web):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Thread(target=ftp.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()

    detached.publish_and_wait(state_ini, {"web_port": web.server_address[1], "ftp_port": ftp.address[1],
                                          "stranger_port": stranger.server_address[1], "root": root},
                              json_state, [])
    ftp.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(detached.main(__file__, serve, __doc__))
