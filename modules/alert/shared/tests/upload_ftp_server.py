#!/usr/bin/env python3
"""An FTP server on 127.0.0.1 (pyftpdlib) that takes uploads: user
"reports" with password "up load!" may write into the folder "up" of a
temporary root. STATE_INI [servers] gets ftp_port and root (as Wine sees
it).
Hostile users, same password, same root: "readonly" may not store (550),
"cutter" has each upload's data connection cut after its first block (426),
"staller" never hears an answer to STOR.
usage: upload_ftp_server.py start STATE_INI | stop STATE_INI
"""
import os
import shutil
import sys
import tempfile
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests", "support"))
import detached  # noqa: E402


def serve(state_ini, json_state):
    root = tempfile.mkdtemp(prefix="vx_upload_")
    os.mkdir(os.path.join(root, "up"))
    authorizer = DummyAuthorizer()
    authorizer.add_user("reports", "up load!", root, perm="elradfmw")
    authorizer.add_user("readonly", "up load!", root, perm="elr")
    authorizer.add_user("cutter", "up load!", root, perm="elradfmw")
    authorizer.add_user("staller", "up load!", root, perm="elradfmw")

    class CuttingDTPHandler(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if self.cmd_channel.username == "cutter" and self.tot_bytes_received and not self._closed:
                self._resp = ("426 Connection cut for the test.", lambda *_: None)
                self.close()

        handle_read_event = handle_read

    class Handler(FTPHandler):
        dtp_handler = CuttingDTPHandler
        auth_failed_timeout = 0.1  # refused logins answer at once

        def ftp_STOR(self, file, mode="w"):
            if self.username == "staller":
                return None
            return super().ftp_STOR(file, mode)

    Handler.authorizer = authorizer
    ftp = ThreadedFTPServer(("127.0.0.1", detached.free_port()), Handler)
    threading.Thread(target=ftp.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    detached.publish_and_wait(state_ini, {"ftp_port": ftp.address[1], "root": "Z:" + root.replace("/", "\\")},
                              json_state, [])
    ftp.close_all()
    shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(detached.main(__file__, serve, __doc__))
