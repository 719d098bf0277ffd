"""Starting a test server script in the background and stopping it again,
for ctest fixtures (a setup test starts it, a cleanup test stops it).

The server writes a JSON state file when it is ready, naming its own pid
("pid") and the pids of the programs it started ("children"); start waits
for that file, stop ends them all. Every wait is bounded.
"""
import json
import os
import signal
import subprocess
import sys
import time

START_WAIT = 60
STOP_WAIT = 15


def start(argv, state_path, log_path):
    """Runs argv in a session of its own; returns 0 once state_path exists,
    1 when the server ended or did not get ready in time."""
    if os.path.exists(state_path):
        os.remove(state_path)
    with open(log_path, "ab") as log:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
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
