#!/usr/bin/env python3
"""Writes a generated proxy log and our own count of it, for the engine's
totals to be checked against.

usage: count_proxy_log.py FOLDER

FOLDER/access.log: the benchmark generator's native-format log (fixed seed).
FOLDER/counts.txt: counted here from the lines alone, one figure a line:
  lines N            every line
  bytes N            the byte fields summed
  bytes-304-put N    of them, those of lines with status 304 or method PUT
  other-methods N    lines whose method is none of GET, HEAD, POST and PUT
  client ADDR HITS BYTES BYTES-304-PUT   the ten clients with the most lines
                     (the last as above)
  site HOST HITS           the ten hosts with the most lines
Ties stand in ascending order of the address or host, and the tenth place
is left out when it ties with the eleventh (no order between them).
Then what Calamaris' plain-text report (calamaris -a -n -U K) says of the
same file, its byte figures in kilobytes rounded to the nearest:
  calamaris total REQUESTS KBYTES
  calamaris client ADDR REQUESTS KBYTES   for the clients above
"""
import collections
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "..", "bench", "gen_proxy_log.py")
ARGS = ["--format", "7", "--lines", "20000", "--clients", "300", "--days", "3", "--seed", "46"]


def site_of(url):
    """The host a URL names, as written: the part after "scheme://" up to the
    first '/', '?' or ':'; a URL without a scheme (CONNECT) up to its ':'."""
    rest = url.split("://", 1)[1] if "://" in url else url
    for stop in "/?:":
        rest = rest.split(stop, 1)[0]
    return rest.lower()


def top(counts, hits, n=10):
    """The n keys with the most hits, ties in key order, less the n-th
    place's ties when they reach past it."""
    ranked = sorted(counts, key=lambda k: (-hits(counts[k]), k))
    kept = ranked[:n]
    if len(ranked) > n and hits(counts[ranked[n - 1]]) == hits(counts[ranked[n]]):
        kept = [k for k in kept if hits(counts[k]) != hits(counts[ranked[n]])]
    return kept


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    log = os.path.join(folder, "access.log")
    subprocess.run([sys.executable, GENERATOR, *ARGS, "--out", log], check=True, stderr=subprocess.DEVNULL)
    lines = total_bytes = bytes_304 = other = 0
    clients = collections.defaultdict(lambda: [0, 0, 0])
    sites = collections.Counter()
    with open(log, "rb") as f:
        for raw in f:
            fields = raw.decode("latin-1").split()
            if len(fields) < 7:
                continue
            _, _, client, result, size, method, url = fields[:7]
            unmodified = int(size) if result.endswith("/304") or method == "PUT" else 0
            lines += 1
            total_bytes += int(size)
            bytes_304 += unmodified
            other += method not in ("GET", "HEAD", "POST", "PUT")
            clients[client][0] += 1
            clients[client][1] += int(size)
            clients[client][2] += unmodified
            sites[site_of(url)] += 1
    with open(os.path.join(folder, "counts.txt"), "w") as out:
        out.write(f"lines {lines}\nbytes {total_bytes}\nbytes-304-put {bytes_304}\nother-methods {other}\n")
        for addr in top(clients, lambda c: c[0]):
            out.write(f"client {addr} {' '.join(str(v) for v in clients[addr])}\n")
        for host in top(sites, lambda h: h):
            out.write(f"site {host} {sites[host]}\n")
        calamaris(log, top(clients, lambda c: c[0]), out)


def calamaris(log, clients, out):
    if not shutil.which("calamaris"):
        return
    with open(log, "rb") as f:
        report = subprocess.run(["calamaris", "-a", "-n", "-U", "K"], stdin=f, capture_output=True, check=True,
                                text=True, encoding="latin-1").stdout
    requests = re.search(r"^Total amount:\s+requests\s+(\d+)", report, re.M)
    kbytes = re.search(r"^Total Bandwidth:\s+Byte\s+(\d+)K", report, re.M)
    if requests and kbytes:
        out.write(f"calamaris total {requests.group(1)} {kbytes.group(1)}\n")
    hosts = report.split("# Incoming TCP-requests by host", 1)[-1].split("\n\n", 1)[0]
    for row in hosts.splitlines():
        fields = row.split()
        if len(fields) >= 5 and fields[0] in clients and fields[4].endswith("K"):
            out.write(f"calamaris client {fields[0]} {fields[1]} {fields[4][:-1]}\n")


if __name__ == "__main__":
    main()
