#!/usr/bin/env python3
"""The SNMP side end to end under Wine, with net-snmp's tools on 127.0.0.1.

Our SNMP service (vx_snmp_service.exe) is installed in the prefix's service
manager as "SNMP" on a free UDP port, with VXAgent.dll registered the way
the options register it and traps going to an snmptrapd of the test's own
(foreground, its own configuration, a free port). The program runs from a
copy of the product tree with the recorder module beside it. Then:
snmpget of 2.0 to 5.0, snmpwalk in v1 and v2c, snmpset of 4.0 to 1, 2 and 7
(the web server checked with curl), hostile datagrams at the service, and
traps 102 to 106 at snmptrapd. The service and its keys are removed at the
end, whatever happened.
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

OID = "1.3.6.1.4.1.32473.4"
AGENT_KEY = r"SOFTWARE\Zerizizu Vuzuzevedur\Product\VXAgent"
PARAMETERS = r"SYSTEM\CurrentControlSet\Services\SNMP\Parameters"
FAILURES = []
PANEL = {"title": ""}
HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "scripts", "wine-run")


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)
    return condition


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wine(args, timeout=120):
    return subprocess.run([WINE_RUN] + args, capture_output=True, timeout=timeout)


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def reg_text(path):
    return path.replace("\\", "\\\\")


def snmp(tool, args, timeout=60):
    """A net-snmp tool with numeric output, no MIB files, bounded retries."""
    run = subprocess.run([tool, "-On", "-M", "/dev/null", "-m", "", "-r", "1", "-t", "5"] + args,
                         capture_output=True, timeout=timeout, env=dict(os.environ, MIBS=""))
    return run.returncode, (run.stdout + run.stderr).decode("latin-1")


def web_answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=3) as s:
            s.sendall(b"GET /logon.htm HTTP/1.0\r\n\r\n")
            s.settimeout(10)
            return s.recv(64).startswith(b"HTTP/")
    except OSError:
        return False


def curl_answers(port):
    run = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10",
                          "http://127.0.0.1:%d/logon.htm" % port], capture_output=True, timeout=30)
    return run.stdout.decode() not in ("", "000")


def wait_for(condition, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return False


class TrapReceiver:
    """snmptrapd in the foreground with a configuration of its own."""

    def __init__(self, work):
        self.port = free_port(socket.SOCK_DGRAM)
        self.log = os.path.join(work, "traps.log")
        conf = os.path.join(work, "snmptrapd.conf")
        with open(conf, "w") as f:
            f.write("disableAuthorization yes\ndoNotRetainNotificationLogs yes\n")
        env = dict(os.environ, SNMP_PERSISTENT_DIR=work, SNMPCONFPATH=work, MIBS="")
        self.process = subprocess.Popen(
            ["snmptrapd", "-f", "-C", "-c", conf, "-On", "-M", "/dev/null", "-m", "", "-Lf", self.log,
             "udp:127.0.0.1:%d" % self.port], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def text(self):
        try:
            return open(self.log, encoding="latin-1").read()
        except OSError:
            return ""

    def wait_trap(self, specific, text=None, seconds=60):
        pattern = re.compile(r"Enterprise Specific Trap \(%d\)" % specific)

        def seen():
            log = self.text()
            return bool(pattern.search(log)) and (text is None or text in log)
        return wait_for(seen, seconds)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()


def install_service(root, work, snmp_port, trap_port):
    check(wine([os.path.join(root, "vx_snmp_service.exe"), "/install"]).returncode == 0,
          "vx_snmp_service /install adds the service \"SNMP\"")
    reg = os.path.join(work, "snmp.reg")
    with open(reg, "w", encoding="utf-16", newline="\r\n") as f:
        f.write("Windows Registry Editor Version 5.00\n\n")
        f.write("[HKEY_LOCAL_MACHINE\\%s]\n\"Pathname\"=\"%s\"\n\n"
                % (AGENT_KEY, reg_text(win_path(os.path.join(root, "VXAgent.dll")))))
        f.write("[HKEY_LOCAL_MACHINE\\%s]\n\"Port\"=dword:%08x\n\n" % (PARAMETERS, snmp_port))
        f.write("[HKEY_LOCAL_MACHINE\\%s\\ExtensionAgents]\n\"1\"=\"%s\"\n\n" % (PARAMETERS, reg_text(AGENT_KEY)))
        f.write("[HKEY_LOCAL_MACHINE\\%s\\ValidCommunities]\n\"public\"=dword:00000004\n"
                "\"private\"=dword:00000008\n\n" % PARAMETERS)
        f.write("[HKEY_LOCAL_MACHINE\\%s\\TrapConfiguration\\public]\n\"1\"=\"127.0.0.1:%d\"\n\n"
                % (PARAMETERS, trap_port))
    check(wine(["regedit", "/S", win_path(reg)]).returncode == 0, "the service's settings are in the registry")
    # On a busy machine the service manager may give up on a start it is
    # still making, or still be ending an earlier run's service: a few
    # bounded tries, each failure shown.
    for attempt in range(3):
        run = wine(["net", "start", "SNMP"])
        said = (run.stdout + run.stderr).decode("latin-1").strip()
        if run.returncode == 0 or "already" in said.lower():
            break
        print("net start SNMP, try %d: %d %s" % (attempt + 1, run.returncode, said), flush=True)
        time.sleep(3)
    check(run.returncode == 0 or "already" in said.lower(), "net start SNMP (%s)" % said)


def remove_service(root):
    wine(["net", "stop", "SNMP"])
    wine([os.path.join(root, "vx_snmp_service.exe"), "/remove"])
    for key in (PARAMETERS.rsplit("\\", 1)[0], AGENT_KEY.rsplit("\\", 2)[0]):
        wine(["reg", "delete", "HKLM\\" + key, "/f"])


class Program:
    def __init__(self, root, args):
        self.process = subprocess.Popen([WINE_RUN, os.path.join(root, "VEXLANE.exe")] + args, cwd=root,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self, build, title):
        """As a user closes it: the panel's close box."""
        wine([os.path.join(build, "test-bin", "close_window.exe"), title])
        try:
            self.process.wait(60)
            return True
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
            return False


def hostile_datagrams(snmp_port):
    """Malformed and foreign datagrams: no answer, and the service goes on."""
    good = bytes.fromhex("302c02010004067075626c6963a01f02045da20d24020100020100301130"
                         "0f060b2b06010401 81fd5904020005 00".replace(" ", ""))
    cases = [b"", b"\x30", b"\x30\x84\xff\xff\xff\xff", b"\x30\x80\x02\x01\x00\x00\x00", good[:20],
             good.replace(b"public", b"wrong!"), b"\xff" * 1400, bytes(range(256)) * 4]
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(1.0)
        answers = 0
        for data in cases:
            s.sendto(data, ("127.0.0.1", snmp_port))
            try:
                s.recvfrom(65536)
                answers += 1
            except socket.timeout:
                pass
        check(answers == 0, "malformed datagrams and a wrong community get no answer")
        s.sendto(good, ("127.0.0.1", snmp_port))
        try:
            data, _ = s.recvfrom(65536)
            check(data[:1] == b"\x30" and b"\xa2" in data, "the service still answers a good request afterwards")
        except socket.timeout:
            check(False, "the service still answers a good request afterwards")


def run_clients(root, traps, snmp_port, web_port):
    agent = "127.0.0.1:%d" % snmp_port
    code, out = snmp("snmpget", ["-v1", "-c", "public", agent] + ["%s.%d.0" % (OID, n) for n in (2, 3, 4, 5)])
    print(out)
    check(code == 0 and ".%s.2.0 = STRING: \"2\"" % OID in out, "snmpget 2.0 answers the string 2")
    title = re.search(r"\.%s\.3\.0 = STRING: \"([^\"]*)\"" % re.escape(OID), out)
    check(title is not None and "Vexlane" in title.group(1), "snmpget 3.0 answers the panel's title")
    PANEL["title"] = title.group(1) if title else ""
    check(".%s.4.0 = INTEGER: 2" % OID in out, "snmpget 4.0 answers 2 while the web server is on")
    check(".%s.5.0 = INTEGER: %d" % (OID, web_port) in out, "snmpget 5.0 answers the web server's port")

    for version in ("-v1", "-v2c"):
        code, out = snmp("snmpwalk", [version, "-c", "public", agent, OID])
        # v2c's GETBULK ends with an endOfMibView ("No more variables"): not a variable.
        walked = re.findall(r"\.%s\.(\d+\.\d+) = (?!No more)" % re.escape(OID), out)
        check(code == 0 and walked == ["2.0", "3.0", "4.0", "5.0"], "snmpwalk %s walks 2.0 to 5.0 in order (%s)"
              % (version, walked))
    code, out = snmp("snmpget", ["-v2c", "-c", "public", agent, OID + ".9.0"])
    check("No Such Object" in out, "a v2c get of a missing variable answers noSuchObject")

    ini_path = os.path.join(root, "VEXLANE.INI")
    code, out = snmp("snmpset", ["-v1", "-c", "public", agent, OID + ".4.0", "i", "1"])
    check(code != 0 and web_answers(web_port), "a read-only community cannot switch the server off")
    code, out = snmp("snmpset", ["-v1", "-c", "private", agent, OID + ".4.0", "i", "1"])
    check(code == 0 and "INTEGER: 1" in out, "snmpset 4.0 to 1 answers without error")
    check(wait_for(lambda: not curl_answers(web_port)), "after the set to 1 curl finds the web server off")
    check(traps.wait_trap(105), "the server's stop sends trap 105")
    check("WebEnable=FALSE" in open(ini_path, newline="").read(), "WebEnable=FALSE is saved")
    code, out = snmp("snmpset", ["-v1", "-c", "private", agent, OID + ".4.0", "i", "2"])
    check(code == 0, "snmpset 4.0 to 2 answers without error")
    check(wait_for(lambda: curl_answers(web_port)), "after the set to 2 curl reaches the web server again")
    check(traps.wait_trap(104), "the server's start sends trap 104")
    before = open(ini_path, newline="").read()
    code, out = snmp("snmpset", ["-v1", "-c", "private", agent, OID + ".4.0", "i", "7"])
    print(out)
    check(code != 0 and "badValue" in out, "snmpset 4.0 to 7 answers badValue")
    check(open(ini_path, newline="").read() == before and curl_answers(web_port),
          "the set to 7 changed neither the settings nor the server")
    code, out = snmp("snmpset", ["-v2c", "-c", "private", agent, OID + ".5.0", "i", "80"])
    check(code != 0 and "notWritable" in out, "a v2c set of the port answers notWritable")
    hostile_datagrams(snmp_port)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    build = os.path.abspath(parser.parse_args().build)
    work = tempfile.mkdtemp(prefix="vx_snmp_")
    root = os.path.join(work, "Vexlane")
    shutil.copytree(os.path.join(build, "Vexlane"), root, ignore=shutil.ignore_patterns("wineprefix"))
    # The host under test, with the recorder module in place of the product's.
    os.remove(os.path.join(root, "vxm_log.dll"))
    shutil.copy(os.path.join(build, "test-bin", "vxm_testrec.dll"), root)
    web_port = free_port()
    snmp_port = free_port(socket.SOCK_DGRAM)
    with open(os.path.join(root, "VEXLANE.INI"), "w", newline="") as f:
        f.write("[Defaults]\r\nWebEnable=TRUE\r\nWebAddress=127.0.0.1:%d\r\nSNMP_Root=%s\r\n" % (web_port, OID))
    traps = TrapReceiver(work)
    program = None
    try:
        install_service(root, work, snmp_port, traps.port)
        program = Program(root, ["alert", "disk", "C:", "below", "5%"])
        if check(wait_for(lambda: web_answers(web_port), 120), "the program's web server listens"):
            check(traps.wait_trap(102), "the panel's start sends trap 102")
            check(traps.wait_trap(106, "106 Alert: disk C: below 5%"), "callback 17 sends trap 106 with the alert text")
            run_clients(root, traps, snmp_port, web_port)
        # With the web server on, the close box sends the panel to the
        # notification area: switched off, it ends the program.
        snmp("snmpset", ["-v1", "-c", "private", "127.0.0.1:%d" % snmp_port, OID + ".4.0", "i", "1"])
        wait_for(lambda: not web_answers(web_port))
        check(program.close(build, PANEL["title"]), "the program ends when its panel is closed")
        program = None
        log = os.path.join(root, "vxm_testrec.log")
        if not check(traps.wait_trap(103), "the panel's end sends trap 103") and os.path.exists(log):
            print("the recorder saw:\n" + open(log).read()[-2000:])
        check(os.path.exists(log) and "trap 1" in open(log).read().splitlines(),
              "callback 17 reported the trap delivered")
    finally:
        if program:
            program.process.kill()
        remove_service(root)
        traps.stop()
        print(traps.text())
    shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
