"""Starting a test server script in the background and stopping it again,
for ctest fixtures (a setup test starts it, a cleanup test stops it).

The server writes a JSON state file when it is ready, naming its own pid
("pid") and the pids of the programs it started ("children"); start waits
for that file, stop ends them all. Every wait is bounded. A server lives
until it is stopped or the process that ran its start (the ctest run) has
ended: a fixed lifetime would end it under tests that run late in a long
suite, and nothing at all would leave it behind an interrupted run.
"""
import configparser
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

START_WAIT = 60
STOP_WAIT = 15
OWNER_ENV = "VX_FIXTURE_OWNER"  # pid of the run that started the server
HAND_RUN_LIFETIME = 3600


def start(argv, state_path, log_path):
    """Runs argv in a session of its own; returns 0 once state_path exists,
    1 when the server ended or did not get ready in time."""
    if os.path.exists(state_path):
        os.remove(state_path)
    env = dict(os.environ, **{OWNER_ENV: str(fixture_owner())})
    with open(log_path, "ab") as log:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
                                env=env)
    deadline = time.monotonic() + START_WAIT
    while time.monotonic() < deadline:
        if os.path.exists(state_path):
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    print(f"{argv[1] if len(argv) > 1 else argv[0]} did not get ready; see {log_path}", file=sys.stderr)
    if proc.poll() is None:
        proc.kill()
    return 1


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A child of ours that has ended but was not reaped counts as ended.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ", 1)[1][:1] != "Z"
    except OSError:
        return False


def wait_gone(pids, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(alive(p) for p in pids):
            return True
        time.sleep(0.1)
    return not any(alive(p) for p in pids)


def stop(state_path):
    """Ends the server named in state_path (SIGTERM, then SIGKILL) and the
    programs it started; 0 when none is left."""
    try:
        with open(state_path) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return 0
    main = [state["pid"]] if state.get("pid") else []
    children = [p for p in state.get("children", []) if p]
    for pid in main:
        if alive(pid):
            os.kill(pid, signal.SIGTERM)
    if not wait_gone(main + children, STOP_WAIT):
        for pid in main + children:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        wait_gone(main + children, 5)
    os.remove(state_path)
    left = [p for p in main + children if alive(p)]
    if left:
        print(f"still running: {left}", file=sys.stderr)
    return 1 if left else 0


def free_port(kind=socket.SOCK_STREAM):
    """A port on 127.0.0.1 that was free a moment ago."""
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fixture_owner():
    """The pid of the ctest run above this process (a setup test may start
    it through a shell), or of the parent when no ctest is found."""
    pid = os.getppid()
    while pid > 1:
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            break
        if stat[stat.index("(") + 1:stat.rindex(")")] == "ctest":
            return pid
        pid = int(stat[stat.rindex(")") + 2:].split()[1])
    return os.getppid()


def wait_while_owner_lives(stop, owner):
    """Waits until the event `stop` is set or the process `owner` has ended
    (0: no owner, only the event counts)."""
    while not stop.wait(1):
        if owner and not alive(owner):
            return


def wait_until_stopped(stop, seconds=None):
    """Waits until the event `stop` is set, `seconds` have passed, or the run
    that started this server through start() has ended. Without seconds, a
    server run by hand waits an hour and one started through start() has no
    limit of its own."""
    owner = int(os.environ.get(OWNER_ENV, "0"))
    if seconds is None and not owner:
        seconds = HAND_RUN_LIFETIME
    deadline = None if seconds is None else time.monotonic() + seconds
    while not stop.wait(1 if deadline is None else max(0.0, min(1.0, deadline - time.monotonic()))):
        if owner and not alive(owner):
            return
        if deadline is not None and time.monotonic() >= deadline:
            return


def exit_with_owner(owner):
    """Ends this process once `owner` has ended; returns at once."""
    threading.Thread(target=lambda: (wait_while_owner_lives(threading.Event(), owner), os._exit(0)),
                     daemon=True).start()


def publish_and_wait(state_ini, servers, json_state, children):
    """Writes the [servers] section the tests read, then the state file that
    tells start the server is ready, and waits for SIGTERM or SIGINT, or for
    the end of the run that started it."""
    cfg = configparser.ConfigParser()
    cfg.optionxform = str
    cfg["servers"] = {k: str(v) for k, v in servers.items()}
    with open(state_ini + ".tmp", "w") as f:
        cfg.write(f)
    os.replace(state_ini + ".tmp", state_ini)
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    with open(json_state + ".tmp", "w") as f:
        json.dump({"pid": os.getpid(), "children": list(children)}, f)
    os.replace(json_state + ".tmp", json_state)
    wait_while_owner_lives(stop, int(os.environ.get(OWNER_ENV, "0")))


def main(script, serve, usage):
    """`script start STATE_INI`, `stop STATE_INI`, or `serve STATE_INI` (what
    start runs in the background): serve(state_ini, json_state) returns the
    exit code."""
    if len(sys.argv) != 3:
        print(usage, file=sys.stderr)
        return 2
    op, state_ini = sys.argv[1], os.path.abspath(sys.argv[2])
    json_state = state_ini + ".json"
    if op == "serve":
        return serve(state_ini, json_state)
    if op == "start":
        stop(json_state)
        if os.path.exists(state_ini):
            os.remove(state_ini)
        return start([sys.executable, os.path.abspath(script), "serve", state_ini], json_state, state_ini + ".log")
    if op == "stop":
        rc = stop(json_state)
        if os.path.exists(state_ini):
            os.remove(state_ini)
        return rc
    print(usage, file=sys.stderr)
    return 2
