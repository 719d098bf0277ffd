"""An SMTP server on 127.0.0.1 for the mail tests (Debian's aiosmtpd).

start STATE: starts it in the background; every message it receives is kept
whole as message_N.eml in a temporary folder, and each attachment is decoded
into that folder under its own file name. Every RCPT command is appended to
rcpt.log there as "address<TAB>accepted" or "address<TAB>refused": a
recipient whose name begins with "refuse" is refused with 550. A message
to a recipient whose name begins with "nodata" is refused after its text
(554), and one to "hangup..." is met by the connection closing without a
reply; neither is kept. STATE, an
INI file, gets the port, the folder (as Wine sees it) and the pid. The
server lives until stop, or until the process that ran start (the ctest
run) has ended.
stop STATE: ends the server and removes the folder.
"""
import configparser
import email
import email.policy
import os
import shutil
import signal
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detached  # noqa: E402


def serve(state_path, folder, owner):
    from aiosmtpd.controller import Controller

    count = [0]
    lock = threading.Lock()

    def log_rcpt(address, verdict):
        with lock, open(os.path.join(folder, "rcpt.log"), "a") as f:
            f.write("%s\t%s\n" % (address, verdict))

    class Keeper:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower().startswith("refuse"):
                log_rcpt(address, "refused")
                return "550 No such user here"
            log_rcpt(address, "accepted")
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            names = [a.lower() for a in envelope.rcpt_tos]
            if any(a.startswith("nodata") for a in names):
                return "554 Transaction failed for the test"
            if any(a.startswith("hangup") for a in names):
                server.transport.close()
                return "421 Closing"
            with lock:
                count[0] += 1
                n = count[0]
            data = envelope.original_content or envelope.content
            # Readers poll for message_N.eml: it appears only when whole.
            tmp = os.path.join(folder, "message_%d.tmp" % n)
            with open(tmp, "wb") as f:
                f.write(data)
            os.replace(tmp, os.path.join(folder, "message_%d.eml" % n))
            message = email.message_from_bytes(data, policy=email.policy.default)
            for part in message.iter_attachments():
                name = os.path.basename(part.get_filename() or "attachment.bin")
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(part.get_payload(decode=True) or b"")
            return "250 Message accepted"

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Keeper(), hostname="127.0.0.1", port=port)
    controller.start()
    detached.exit_with_owner(owner)
    cfg = configparser.ConfigParser()
    cfg["server"] = {"port": str(port), "folder": "Z:" + folder.replace("/", "\\"), "pid": str(os.getpid())}
    tmp = state_path + ".tmp"
    with open(tmp, "w") as f:
        cfg.write(f)
    os.replace(tmp, state_path)
    signal.sigwait([signal.SIGTERM])
    controller.stop()


def start(state_path):
    if os.path.exists(state_path):
        stop(state_path)
    folder = tempfile.mkdtemp(prefix="vx_smtp_")
    owner = detached.fixture_owner()
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])
            try:
                serve(state_path, folder, owner)
            finally:
                os._exit(0)
        os._exit(0)
    for _ in range(100):
        if os.path.exists(state_path):
            return 0
        time.sleep(0.1)
    print("SMTP test server did not start", file=sys.stderr)
    return 1


def stop(state_path):
    cfg = configparser.ConfigParser()
    cfg.read(state_path)
    if cfg.has_section("server"):
        try:
            os.kill(int(cfg["server"]["pid"]), signal.SIGTERM)
        except (ProcessLookupError, ValueError):
            pass
        folder = cfg["server"]["folder"][2:].replace("\\", "/")
        if os.path.basename(folder).startswith("vx_smtp_"):
            shutil.rmtree(folder, ignore_errors=True)
    if os.path.exists(state_path):
        os.remove(state_path)
    return 0


if __name__ == "__main__":
    sys.exit({"start": start, "stop": stop}[sys.argv[1]](*sys.argv[2:3]))
