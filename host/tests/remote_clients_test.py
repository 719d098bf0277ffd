#!/usr/bin/env python3
"""The remote-administration server of the running program, with real
clients on 127.0.0.1: curl, Python's urllib and headless Chromium.

The tests' build of the program (it knows two test accounts) runs from a
copy of the product tree; then the product's own build, which must refuse
every logon under Wine and say why. Screenshots of the pages go to
<build>/screenshots/remote_*.png.
"""
import argparse
import hashlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

MARKER = "<!-- Vexlanes Script -->"
FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)
    return condition


def read_accounts(path):
    text = open(path).read()
    values = dict(re.findall(r'#define (\w+) "([^"]*)"', text))
    return (values["VX_TEST_ADMIN_USER"], values["VX_TEST_ADMIN_PASSWORD"],
            values["VX_TEST_PLAIN_USER"], values["VX_TEST_PLAIN_PASSWORD"])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def raw(port, data, timeout=20.0):
    """Sends bytes and reads until the server closes (bounded)."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.settimeout(timeout)
        try:
            s.sendall(data)
        except OSError:
            pass
        chunks, deadline = [], time.time() + timeout
        while time.time() < deadline:
            try:
                chunk = s.recv(65536)
            except (socket.timeout, OSError):
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks).decode("latin-1")


def wait_until(condition, seconds=60):
    """Polls a condition (a refused connection counts as not yet) until it holds, bounded."""
    deadline = time.time() + seconds
    while True:
        try:
            if condition():
                return True
        except OSError:
            pass
        if time.time() >= deadline:
            return False
        time.sleep(0.25)


def get(port, target):
    return raw(port, ("GET %s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % (target, port)).encode("latin-1"))


def body(answer):
    part = answer.split("\r\n\r\n", 1)
    return part[1] if len(part) == 2 else answer


def curl(args, timeout=30):
    run = subprocess.run(["curl", "-s", "-S", "--max-time", "20", "--path-as-is"] + args,
                         capture_output=True, timeout=timeout)
    return run.stdout.decode("latin-1")


class Program:
    def __init__(self, root, exe, display):
        self.root = root
        env = dict(os.environ)
        env.setdefault("DISPLAY", display)
        wine_run = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "wine-run")
        self.process = subprocess.Popen([wine_run, exe], cwd=root, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_port(self, port, seconds=120):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    return True
            except OSError:
                time.sleep(0.5)
            if self.process.poll() is not None:
                return False
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


def chromium(args, timeout=90):
    profile = tempfile.mkdtemp(prefix="vx_chromium_")
    try:
        run = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                              "--no-first-run", "--disable-background-networking", "--disable-component-update",
                              "--disable-sync", "--user-data-dir=" + profile] + args,
                             capture_output=True, timeout=timeout)
        return run.stdout.decode("utf-8", "replace")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def tree_digest(root):
    """What an attack must not change: settings, pages and reports."""
    digest = hashlib.sha256()
    for folder, _, files in sorted(os.walk(root)):
        if "wineprefix" in folder:
            continue
        for name in sorted(files):
            if name in ("Remote.log",) or name.lower().endswith((".log", ".tmp")):
                continue
            if not name.lower().endswith((".ini", ".htm", ".rep", ".txt")):
                continue
            path = os.path.join(folder, name)
            digest.update(path.encode())
            with open(path, "rb") as f:
                digest.update(f.read())
    return digest.hexdigest()


def write_status(users, user, number, status, fmt="0", message=""):
    folder = os.path.join(users, user, str(number))
    os.makedirs(folder, exist_ok=True)
    record = bytearray(1971)
    desc = ("Report %d of %s\r\n" % (number, user)).encode()
    record[0:len(desc)] = desc
    record[100] = ord("R")
    record[101:103] = status.to_bytes(2, "little")
    record[103:103 + len(message)] = message.encode()
    record[403:407] = number.to_bytes(4, "little")
    # Submitted now (local time as a FILETIME), so the age limit keeps it.
    local = time.time() - time.timezone + (3600 if time.localtime().tm_isdst > 0 else 0)
    record[407:415] = int(local * 10000000 + 116444736000000000).to_bytes(8, "little")
    record[415:415 + len(fmt)] = fmt.encode()
    open(os.path.join(folder, "status.rep"), "wb").write(record)
    ext = ["htm", "doc", "xls", "cvs", "txt"][int(fmt)]
    open(os.path.join(folder, "rep." + ext), "w").write("<html><body>Report %d of %s</body></html>" % (number, user))


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def make_profile(build, root):
    """A web-log profile over the bundled sample log, as the demo makes it."""
    sample = os.path.join(os.path.dirname(__file__), "..", "..", "samples")
    logs = [f for f in sorted(os.listdir(sample)) if not f.startswith(".")]
    env = dict(os.environ, WINEPATH=wine_path(root))
    wine_run = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "wine-run")
    subprocess.run([wine_run, os.path.join(build, "tools-bin", "vxdemo_profile.exe"),
                    wine_path(os.path.abspath(os.path.join(sample, logs[0]))), "Sample site", "Weekly",
                    wine_path(os.path.join(root, "sample.htm"))],
                   env=env, cwd=root, capture_output=True, timeout=120)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--accounts", required=True)
    options = parser.parse_args()
    admin, admin_pw, plain, plain_pw = read_accounts(options.accounts)
    build = os.path.abspath(options.build)
    shots = os.path.join(build, "screenshots")
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vx_remote_")
    root = os.path.join(work, "Vexlane")
    shutil.copytree(os.path.join(build, "Vexlane"), root)
    shutil.copy(os.path.join(build, "test-bin", "VEXLANE_remote_test.exe"), os.path.join(root, "VEXLANE.exe"))
    port = free_port()
    ini = os.path.join(root, "VEXLANE.INI")
    with open(ini, "w", newline="") as f:
        # AutoDetectLogFiles: the first-start offer to look for web servers'
        # logs was answered on an earlier start.
        f.write("[Defaults]\r\nAutoDetectLogFiles=1\r\nWebEnable=TRUE\r\nWebAddress=127.0.0.1:%d\r\nWebAdmin=u%s\r\nWebLogging=1\r\n"
                "WebAllowReport=1\r\nWebNoReports=10\r\nWebNoDays=0\r\n"
                "HTTPProxy=proxy.example.com:8080\r\nHTTPProxyAuth=joe:proxysecret\r\n"
                "[eMail]\r\nSMTPServer=mail.example.com\r\n" % (port, admin))
    make_profile(build, root)
    users = os.path.join(root, "Reports", "Remote Reports", "users")
    write_status(users, plain, 1001, 0)
    write_status(users, plain, 1002, 40)
    write_status(users, plain, 1003, 110, message="The log <b>cannot</b> be read")
    write_status(users, plain, 1004, 100, fmt="3")
    write_status(users, "zed", 777, 100)
    program = Program(root, os.path.join(root, "VEXLANE.exe"), os.environ.get("DISPLAY", ":99"))
    try:
        if not check(program.wait_port(port), "the test build listens on 127.0.0.1:%d" % port):
            return 1
        run_clients(port, root, users, shots, admin, admin_pw, plain, plain_pw)
    finally:
        program.stop()

    # The product's own build under Wine: every logon refused, and why.
    shutil.copy(os.path.join(build, "Vexlane", "VEXLANE.exe"), os.path.join(root, "VEXLANE.exe"))
    port = free_port()
    text = open(ini, newline="").read()
    open(ini, "w", newline="").write(re.sub(r"WebAddress=[^\r]*", "WebAddress=127.0.0.1:%d" % port, text))
    program = Program(root, os.path.join(root, "VEXLANE.exe"), os.environ.get("DISPLAY", ":99"))
    try:
        if check(program.wait_port(port), "the product build listens"):
            answer = body(get(port, "/logon.htm?Username=%s&Password=%s" % (admin, admin_pw)))
            check("this system accepts any password" in answer and "menu.htm" not in answer,
                  "the product build under Wine refuses the logon and says why")
            chromium(["--screenshot=" + os.path.join(shots, "remote_refused.png"), "--window-size=900,500",
                      "http://127.0.0.1:%d/logon.htm?Username=x&Password=y" % port])
    finally:
        program.stop()
    shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(FAILURES))
    return 1 if FAILURES else 0


def logon(port, user, password):
    """A token, or None: the logon page redirects to the menu with it."""
    data = urllib.parse.urlencode({"Username": user, "Password": password}).encode()
    request = urllib.request.Request("http://127.0.0.1:%d/logon.htm" % port, data=data)
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            url = answer.geturl()
    except urllib.error.URLError:
        return None
    found = re.search(r"User=(\d{40})", url)
    return found.group(1) if found else None


def run_clients(port, root, users, shots, admin, admin_pw, plain, plain_pw):
    # Logons: the form (POST, urllib following the redirect) and the query (curl).
    admin_token = logon(port, admin, admin_pw)
    check(admin_token is not None, "the administrator logs on through the form")
    answer = curl(["-i", "http://127.0.0.1:%d/logon.htm?Username=%s&Password=%s" % (port, plain, plain_pw)])
    found = re.search(r"Location: http://127\.0\.0\.1:%d/menu\.htm\?User=(\d{40})" % port, answer)
    check(found is not None, "the plain user logs on through the query (301 to the menu)")
    plain_token = found.group(1) if found else "0"
    check(logon(port, plain, "wrong") is None, "a wrong password is refused")
    check(logon(port, "nobody", plain_pw) is None, "an unknown user is refused")

    def page(name, token, extra=""):
        return body(get(port, "/%s?User=%s%s" % (name, token, extra)))

    menu = page("menu.htm", admin_token)
    check("Welcome, " + admin in menu and "settings.htm" in menu, "the administrator's menu")
    menu = page("menu.htm", plain_token)
    check("Welcome, " + plain in menu and "settings.htm" not in menu, "the plain user's menu has no settings")

    mine = page("myreports.htm", plain_token)
    check("Report 1001 of " + plain in mine and "40 %" in mine and "zed" not in mine,
          "a plain user lists only their own reports, with progress")
    check("The log &lt;b&gt;cannot&lt;/b&gt; be read" in mine, "a failed report's message, escaped")
    everyone = page("allreports.htm", admin_token)
    check("Report 777 of zed" in everyone and "Report 1001" in everyone, "the administrator lists every report")

    # A finished report: view redirects to its file, which the session reaches.
    answer = get(port, "/view.htm?User=%s&Item=%s%%5C1004" % (plain_token, plain))
    location = re.search(r"Location: http://[^/]+(/\S+)", answer)
    check(location is not None and location.group(1) == "/%s/%s/1004/rep.cvs" % (plain_token, plain),
          "view of a finished report redirects to rep.cvs")
    if location:
        check("Report 1004 of " + plain in body(get(port, location.group(1))), "the report file is served")
    running = page("view.htm", plain_token, "&Item=%s%%5C1002" % plain)
    check("has not finished" in running and "(40 %)" in running, "view of a running report shows its progress")

    # Settings round trip: passwords never on the page, kept when left empty.
    settings = page("settings.htm", admin_token)
    check('value="proxy.example.com"' in settings and 'value="8080"' in settings and "proxysecret" not in settings,
          "the settings page shows the proxy without its password")
    form = re.findall(r'name="(\w+)" value="([^"]*)"', settings)
    data = dict(form)
    data.update({"RemoteReport": "on", "RemoteNo": "7", "RemoteDelete": "on", "RemoteDays": "3",
                 "RemoteLogging": "on", "RemoteAllow": "on", "HTTPProxy": "on", "MailSubject": "Weekly"})
    request = urllib.request.Request("http://127.0.0.1:%d/savesettings.htm?User=%s" % (port, admin_token),
                                     data=urllib.parse.urlencode(data).encode())
    with urllib.request.urlopen(request, timeout=30) as saved:
        check("settings were saved" in saved.read().decode("latin-1"), "the administrator saves the settings")
    ini = open(os.path.join(root, "VEXLANE.INI"), newline="").read()
    check("WebNoReports=7" in ini and "WebNoDays=3" in ini and "Subject=Weekly" in ini, "the saved values are in VEXLANE.INI")
    check("proxysecret" not in ini and "HTTPProxyAuth=" in ini, "the proxy password is kept, not in the clear")
    def saved_values_shown():
        again = page("settings.htm", admin_token)
        return 'name="RemoteNo" value="7"' in again and 'name="HTTPProxyUsername" value="joe"' in again

    # The server re-reads its settings after a save, later on a busy machine.
    check(wait_until(saved_values_shown), "the settings page reads the saved values back")

    listed = page("profiles.htm", plain_token)
    check("Sample site" in listed and "report.htm?User=" in listed, "the profile list shows the profile")

    submit_and_follow(port, users, listed, plain_token, plain)
    screenshots(port, shots, admin_token, plain_token, plain)
    attacks(port, root, users, admin_token, plain_token, plain, plain_pw)


def submit_and_follow(port, users, listed, token, user):
    """The whole road: submit, status file, progress to the end, the report
    through the redirect, deletion."""
    item = re.search(r"report\.htm\?User=\d+&amp;Item=([^\"&]+)\"", listed)
    if not check(item is not None, "the profile list names the profile's item"):
        return
    before = set(os.listdir(os.path.join(users, user)))
    page = body(get(port, "/submit.htm?User=%s&Item=%s&Format=3&EMail=&Range=0&Template=" % (token, item.group(1))))
    if not check("was submitted" in page, "the plain user submits a report"):
        print(page[-400:])
        return
    added = sorted(set(os.listdir(os.path.join(users, user))) - before)
    if not check(len(added) == 1 and added[0].isdigit(), "the report has a numbered folder"):
        return
    number = added[0]
    record = open(os.path.join(users, user, number, "status.rep"), "rb").read()
    output = record[615:875].split(b"\0", 1)[0].decode("latin-1")
    check(len(record) == 1971 and record[100:101] == b"R" and int.from_bytes(record[403:407], "little") == int(number)
          and record[415:417] == b"3\0" and output.lower().endswith("\\%s\\rep.cvs" % number)
          and record[911:] == bytes(1060), "status.rep holds the submission's fields, its password field zero")
    deadline, finished = time.time() + 240, None
    while time.time() < deadline:
        answer = get(port, "/view.htm?User=%s&Item=%s%%5C%s" % (token, user, number))
        if "Location:" in answer or "failed" in body(answer):
            finished = answer
            break
        time.sleep(2)
    if not check(finished is not None and "Location:" in finished, "the report runs to its end"):
        print((finished or "")[-600:])
        status = open(os.path.join(users, user, number, "status.rep"), "rb").read()
        print("status", int.from_bytes(status[101:103], "little"), status[103:403].split(b"\0")[0])
        return
    location = re.search(r"Location: http://[^/]+(/\S+)", finished).group(1)
    check(location.endswith("/%s/%s/rep.cvs" % (user, number)), "the redirect names rep.cvs")
    report = get(port, location)
    check(report.startswith("HTTP/1.0 200") and len(body(report)) > 0, "the report's file is served")
    page = body(get(port, "/delete.htm?User=%s&Item=%s%%5C%s" % (token, user, number)))
    check("was deleted" in page and not os.path.exists(os.path.join(users, user, number)), "the report is deleted")

    # Deleted before it ran: its scheduled event and memorized report go too.
    before = set(os.listdir(os.path.join(users, user)))
    body(get(port, "/submit.htm?User=%s&Item=%s&Format=0" % (token, item.group(1))))
    added = sorted(set(os.listdir(os.path.join(users, user))) - before)
    if not check(len(added) == 1, "a second report is submitted"):
        return
    page = body(get(port, "/delete.htm?User=%s&Item=%s%%5C%s" % (token, user, added[0])))
    if "was deleted" not in page:
        print("note: the report started before its deletion; the pending-event case was not reached")
        return
    time.sleep(6)
    datfiles = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(users))), "vxm_log", "datfiles")
    tag = "Description=~%s/%s" % (user, added[0])
    leftover = [f for f in os.listdir(datfiles)
                if tag.lower() in open(os.path.join(datfiles, f), encoding="latin-1").read().lower()]
    check(not os.path.exists(os.path.join(users, user, added[0])) and not leftover,
          "a report deleted before it ran never runs and leaves no memorized report")


def screenshots(port, shots, admin_token, plain_token, plain):
    base = "http://127.0.0.1:%d/" % port
    pages = [("logon", "default.htm", 600), ("logon_failed", "logon.htm?Username=nobody&Password=x", 600),
             ("menu", "menu.htm?User=" + admin_token, 500),
             ("profiles", "profiles.htm?User=" + admin_token, 500),
             ("myreports", "myreports.htm?User=" + plain_token, 500),
             ("allreports", "allreports.htm?User=" + admin_token, 500),
             ("report", "report.htm?User=%s&Item=sample.prf" % plain_token, 600),
             ("view_running", "view.htm?User=%s&Item=%s%%5C1002" % (plain_token, plain), 400),
             ("settings", "settings.htm?User=" + admin_token, 1300),
             ("session_ended", "menu.htm?User=1", 400)]
    for name, target, height in pages:
        path = os.path.join(shots, "remote_%s.png" % name)
        chromium(["--screenshot=" + path, "--window-size=1000,%d" % height, base + target])
        check(os.path.exists(path), "screenshot " + name)


def attacks(port, root, users, admin_token, plain_token, plain, plain_pw):
    before = tree_digest(root)
    ini_before = open(os.path.join(root, "VEXLANE.INI"), newline="").read()

    def good():
        return "Welcome, " + plain in body(get(port, "/menu.htm?User=" + plain_token))

    def refused_404(target):
        return lambda: get(port, target).startswith("HTTP/1.0 404")

    def status_400(data):
        return lambda: raw(port, data).startswith("HTTP/1.0 400")

    def ended(target):
        return lambda: "session has ended" in body(get(port, target))

    forged = plain_token[:10] + ("0" if plain_token[10] != "0" else "1") + plain_token[11:]
    script = "%3Cscript%3Ealert(1)%3C%2Fscript%3E"

    def dom_holds_text(target):
        def run():
            dom = chromium(["--dump-dom", "http://127.0.0.1:%d/%s" % (port, target)])
            return "<script>alert(1)</script>" not in dom and "&lt;script&gt;alert(1)&lt;/script&gt;" in dom
        return run

    def trickle():
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.settimeout(2)
            request = b"GET /default.htm HTTP/1.0\r\nHost: h\r\n\r\n"
            start = time.time()
            for i in range(len(request)):
                try:
                    s.sendall(request[i:i + 1])
                except OSError:
                    break
                time.sleep(1)
                if time.time() - start > 15:
                    break
            try:
                rest = s.recv(100)
            except OSError:
                rest = b""
            return time.time() - start < 16 and not rest.startswith(b"HTTP/1.0 200")

    def half_open():
        idle = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(40)]
        try:
            return good()
        finally:
            for s in idle:
                s.close()

    def delete_running():
        page = body(get(port, "/delete.htm?User=%s&Item=%s%%5C1002" % (plain_token, plain)))
        return "has not finished" in page and os.path.exists(os.path.join(users, plain, "1002", "status.rep"))

    def delete_outside():
        page = body(get(port, "/delete.htm?User=%s&Item=..%%5C..%%5Cwwwroot" % admin_token))
        return "deleted" not in page and os.path.exists(os.path.join(root, "wwwroot", "default.htm"))

    def crlf():
        answer = get(port, "/logon.htm?Username=x%0D%0ASet-Cookie:%20a=b&Password=y")
        head = answer.split("\r\n\r\n", 1)[0]
        return "Set-Cookie" not in head

    def wrong_then_right():
        for _ in range(20):
            logon(port, plain, "wrong")
        return logon(port, plain, plain_pw) is None

    def log_has_no_password():
        data = "Username=%s&Password=bodysecret" % plain
        raw(port, ("POST /logon.htm?Password=firstsecret&x=1&Password=secondsecret HTTP/1.0\r\nHost: h\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s"
                   % (len(data), data)).encode())
        path = os.path.join(root, "Remote.log")
        # The line is written after the answer has gone.
        wait_until(lambda: "logon.htm?Password=" in open(path, encoding="latin-1").read(), 30)
        log = open(path, encoding="latin-1").read()
        return ("logon.htm?Password=&x=1&Password= " in log and
                not any(s in log for s in ("firstsecret", "secondsecret", "bodysecret", plain_pw, "wrong",
                                           plain_token, admin_token)))

    table = [
        ("../", refused_404("/../VEXLANE.INI")),
        ("..%2F", refused_404("/..%2FVEXLANE.INI")),
        ("%2e%2e%5c", refused_404("/%2e%2e%5cVEXLANE.INI")),
        ("..\\", refused_404("/..\\VEXLANE.INI")),
        ("/users/..", refused_404("/users/../VEXLANE.INI")),
        ("C:\\", refused_404("/C:\\windows\\win.ini")),
        ("C: encoded", refused_404("/C%3A/windows/win.ini")),
        ("\\\\host\\share", refused_404("/\\\\127.0.0.1\\c$\\windows\\win.ini")),
        ("//host/share", refused_404("//127.0.0.1/c$/windows/win.ini")),
        ("CON", refused_404("/CON")),
        ("aux.htm", refused_404("/aux.htm")),
        ("x.htm::$DATA", refused_404("/default.htm::$DATA")),
        ("trailing dot", refused_404("/default.htm.")),
        ("trailing blank", refused_404("/default.htm%20")),
        ("session path climbing", refused_404("/%s/../../VEXLANE.INI" % plain_token)),
        ("forged session", ended("/menu.htm?User=" + forged)),
        ("guessed session", ended("/menu.htm?User=12345")),
        ("other's report by path", lambda: "Report 777 of zed" not in get(port, "/%s/zed/777/rep.htm" % plain_token)),
        ("other's report by item", lambda: "Location:" not in get(port, "/view.htm?User=%s&Item=zed%%5C777" % plain_token)),
        ("other's report deleted by item",
         lambda: "deleted" not in body(get(port, "/delete.htm?User=%s&Item=zed%%5C777" % plain_token))
         and os.path.exists(os.path.join(users, "zed", "777"))),
        ("settings as a plain user", lambda: "proxy.example.com" not in body(get(port, "/settings.htm?User=" + plain_token))),
        ("settings saved by a plain user",
         lambda: (get(port, "/savesettings.htm?User=%s&RemoteNo=1&RemoteReport=on" % plain_token) or True)
         and open(os.path.join(root, "VEXLANE.INI"), newline="").read() == ini_before),
        ("all reports as a plain user", lambda: "zed" not in body(get(port, "/allreports.htm?User=" + plain_token))),
        ("deletereport of a running report", delete_running),
        ("deletereport outside the users root", delete_outside),
        ("script in Item", dom_holds_text("report.htm?User=%s&Item=%s" % (plain_token, script))),
        ("script in a failed logon", lambda: "<script>" not in get(port, "/logon.htm?Username=%s&Password=x" % script)),
        ("script in a view item", dom_holds_text("view.htm?User=%s&Item=%s" % (plain_token, script))),
        ("script in Host", lambda: "<script>" not in raw(port, b"GET /menu.htm HTTP/1.0\r\nHost: <script>\r\n\r\n")),
        ("CR LF in a parameter", crlf),
        ("over-long request line", status_400(b"GET /" + b"a" * 5000 + b" HTTP/1.0\r\nHost: h\r\n\r\n")),
        ("over-long headers", status_400(b"GET / HTTP/1.0\r\nHost: h\r\nX: " + b"x" * 9000 + b"\r\n\r\n")),
        ("body over the limit", status_400(b"POST /logon.htm HTTP/1.0\r\nHost: h\r\nContent-Length: 999999\r\n\r\nx")),
        ("a byte a second", trickle),
        ("many half-open connections", half_open),
        ("passwords in the access log", log_has_no_password),
        ("twenty wrong passwords, then the right one", wrong_then_right),
    ]
    for name, attack in table:
        try:
            refused = attack()
        except Exception as error:  # a crash of the client side is a failure too
            refused = False
            name += " (%s)" % error
        check(refused, "attack refused: " + name)
        check(good(), "  and a good request is answered after: " + name)
    check(tree_digest(root) == before, "no attack changed a setting, page or report")


if __name__ == "__main__":
    sys.exit(main())
