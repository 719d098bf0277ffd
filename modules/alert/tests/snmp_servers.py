#!/usr/bin/env python3
"""Debian's snmpd on 127.0.0.1 and a free UDP port, for the SNMP monitor
tests: read-only community "vxtest", no configuration but its own. The
state file tells the port and the values the agent serves, read back with
snmpget, so the tests compare with what this agent really answers.

  snmp_servers.py start STATE   |   snmp_servers.py stop STATE
"""
import configparser
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

COMMUNITY = "vxtest"
DESCR = "Vexlane test agent"


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def snmpget(port, oid, env):
    out = subprocess.run(["snmpget", "-v1", "-c", COMMUNITY, "-t", "0.5", "-r", "0", "-On", "-Oq",
                          f"127.0.0.1:{port}", oid],
                         capture_output=True, text=True, timeout=10, env=env)
    if out.returncode != 0:
        return None
    parts = out.stdout.strip().split(" ", 1)
    return parts[1].strip().strip('"') if len(parts) == 2 else None


def start(state):
    folder = tempfile.mkdtemp(prefix="vx_snmpd_")
    conf = os.path.join(folder, "snmpd.conf")
    with open(conf, "w") as f:
        f.write(f"rocommunity {COMMUNITY} 127.0.0.1\nsysDescr {DESCR}\nsysLocation Test bench\n")
    env = dict(os.environ, SNMP_PERSISTENT_DIR=folder, MIBS="", MIBDIRS=folder)
    for _ in range(5):
        port = free_udp_port()
        log = open(os.path.join(folder, "snmpd.log"), "w")
        proc = subprocess.Popen(["/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", conf, "-p",
                                 os.path.join(folder, "snmpd.pid"), f"udp:127.0.0.1:{port}"],
                                stdout=log, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        for _ in range(60):
            if proc.poll() is not None or snmpget(port, ".1.3.6.1.2.1.1.3.0", env) is not None:
                break
            time.sleep(0.25)
        if proc.poll() is None and snmpget(port, ".1.3.6.1.2.1.1.3.0", env) is not None:
            break
        if proc.poll() is None:
            proc.kill()
    else:
        sys.exit("snmpd did not start")
    cfg = configparser.ConfigParser()
    cfg["agent"] = {
        "port": str(port),
        "pid": str(proc.pid),
        "folder": folder,
        "community": COMMUNITY,
        "descr": DESCR,
        "objectid": snmpget(port, ".1.3.6.1.2.1.1.2.0", env) or "",
        "ifnumber": snmpget(port, ".1.3.6.1.2.1.2.1.0", env) or "",
        "ipaddress": snmpget(port, ".1.3.6.1.2.1.4.20.1.1.127.0.0.1", env) or "",
    }
    with open(state, "w") as f:
        cfg.write(f)


def stop(state):
    cfg = configparser.ConfigParser()
    cfg.read(state)
    if "agent" in cfg:
        try:
            os.killpg(int(cfg["agent"]["pid"]), signal.SIGTERM)
        except (OSError, ValueError):
            pass
        shutil.rmtree(cfg["agent"].get("folder", ""), ignore_errors=True)
    try:
        os.remove(state)
    except OSError:
        pass


if __name__ == "__main__":
    {"start": start, "stop": stop}[sys.argv[1]](sys.argv[2])
