"""FTP servers on 127.0.0.1 for the FTP4W32.DLL tests.

start STATE [ROOT]: starts in the background, over one temporary root
folder (or ROOT, which stop then leaves in place),
  - a normal server (pyftpdlib);
  - a slow one (same root, data throttled) so a transfer can be caught running;
  - a silent one that greets and then never answers;
  - a trickling one (same root) whose data connections carry one byte a
    second: listings and files that never stall long enough to time out;
and writes their ports, the root (as Wine sees it) and its pid to STATE, an
INI file. "stall.bin" is announced by RETR and then never sent. A file NAME
beside a marker NAME.cut is sent only half, once (the marker goes), with a
success reply: a transfer cut off that the client is not told about. Beside
NAME.refuse, RETR of NAME is refused (550) while the marker is there; beside
NAME.stall it is announced and never sent.
The servers live until stop, or until the process that ran start (the
ctest run) has ended.
stop STATE: ends that process and removes a temporary root.
"""
import configparser
import os
import shutil
import signal
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
import detached  # noqa: E402

USER, PASSWORD = "vexlane", "s3cret-pass"


def serve(state_path, root, owner):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    scratch = tempfile.mkdtemp(prefix="ftp4w32_cut_")
    auth = DummyAuthorizer()
    auth.add_user(USER, PASSWORD, root, perm="elradfmwMT")

    class Handler(FTPHandler):
        authorizer = auth
        auth_failed_timeout = 0.1  # refused logins answer at once

        def ftp_RETR(self, file):
            if file.endswith("stall.bin") or os.path.exists(file + ".stall"):
                self.respond("150 Opening data connection.")
                return
            if os.path.exists(file + ".refuse"):
                self.respond("550 Refused for the test.")
                return
            marker = file + ".cut"
            if os.path.exists(marker):
                os.remove(marker)
                with open(file, "rb") as f:
                    data = f.read()
                half = os.path.join(scratch, os.path.basename(file))
                with open(half, "wb") as f:
                    f.write(data[: len(data) // 2])
                return super().ftp_RETR(half)
            return super().ftp_RETR(file)

    class Slow(ThrottledDTPHandler):
        read_limit = 256 * 1024
        write_limit = 256 * 1024

    class SlowHandler(Handler):
        dtp_handler = Slow

    class Trickle(ThrottledDTPHandler):
        read_limit = 1
        write_limit = 1

    class TrickleHandler(Handler):
        dtp_handler = Trickle

    normal = FTPServer(("127.0.0.1", 0), Handler)
    slow = FTPServer(("127.0.0.1", 0), SlowHandler)
    trickle = FTPServer(("127.0.0.1", 0), TrickleHandler)

    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(8)
    held = []

    def greet_and_hush():
        while True:
            c, _ = silent.accept()
            c.sendall(b"220 hello\r\n")
            held.append(c)

    threading.Thread(target=greet_and_hush, daemon=True).start()
    detached.exit_with_owner(owner)

    cfg = configparser.ConfigParser()
    cfg["server"] = {
        "port": str(normal.address[1]),
        "slow_port": str(slow.address[1]),
        "silent_port": str(silent.getsockname()[1]),
        "trickle_port": str(trickle.address[1]),
        "root": "Z:" + root.replace("/", "\\"),
        "user": USER,
        "password": PASSWORD,
        "pid": str(os.getpid()),
        "scratch": scratch,
    }
    tmp = state_path + ".tmp"
    with open(tmp, "w") as f:
        cfg.write(f)
    os.replace(tmp, state_path)
    normal.serve_forever()  # one loop serves both pyftpdlib servers


def start(state_path, root=None):
    if os.path.exists(state_path):
        stop(state_path)
    root = os.path.abspath(root) if root else tempfile.mkdtemp(prefix="ftp4w32_root_")
    owner = detached.fixture_owner()
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            try:
                serve(state_path, root, owner)
            finally:
                os._exit(0)
        os._exit(0)
    for _ in range(100):
        if os.path.exists(state_path):
            return 0
        time.sleep(0.1)
    print("FTP test servers did not start", file=sys.stderr)
    return 1


def stop(state_path):
    cfg = configparser.ConfigParser()
    cfg.read(state_path)
    if cfg.has_section("server"):
        try:
            os.kill(int(cfg["server"]["pid"]), signal.SIGTERM)
        except (ProcessLookupError, ValueError):
            pass
        root = cfg["server"]["root"][2:].replace("\\", "/")
        if os.path.basename(root).startswith("ftp4w32_root_"):
            shutil.rmtree(root, ignore_errors=True)
        scratch = cfg["server"].get("scratch", "")
        if os.path.basename(scratch).startswith("ftp4w32_cut_"):
            shutil.rmtree(scratch, ignore_errors=True)
    if os.path.exists(state_path):
        os.remove(state_path)
    return 0


if __name__ == "__main__":
    sys.exit({"start": start, "stop": stop}[sys.argv[1]](*sys.argv[2:4]))
