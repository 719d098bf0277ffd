#!/usr/bin/env python3
"""Compares two phases of one realtime_bench run by where the processor went.

usage: phase_compare.py SAMPLES STAMPS [PHASE_A PHASE_B] [TOP]

Record the run system-wide with its phase stamps, then print the samples:
  VX_PHASE_STAMPS=1 perf record -k monotonic_raw -e cpu-clock -F 4000 -o p.data -- \\
      wine build/bench-bin/realtime_bench.exe ... 2>stamps.txt
  perf script -i p.data -F comm,tid,time,ip,sym,dso > samples.txt
PHASE_A and PHASE_B name stamps (default: analysis and update; also idle);
a phase runs from its stamp to its "-end" stamp. Samples of the bench's own
process are named by function (the program's symbols, through addr2line),
by kernel symbol or by library; other processes count by name. Prints each
phase's totals and the functions whose samples differ most.
"""
import collections
import os
import re
import subprocess
import sys

samples_path, stamps_path = sys.argv[1], sys.argv[2]
phase_a = sys.argv[3] if len(sys.argv) > 3 else "analysis"
phase_b = sys.argv[4] if len(sys.argv) > 4 else "update"
top = int(sys.argv[5]) if len(sys.argv) > 5 else 40

# Wine's performance counter counts 100 ns ticks of the raw monotonic clock.
stamps = {}
for line in open(stamps_path):
    if line.startswith("phase "):
        _, name, ticks = line.split()
        stamps[name] = int(ticks) / 1e7
phases = {p: (stamps[p], stamps[p + "-end"]) for p in (phase_a, phase_b)}

here = os.path.dirname(os.path.abspath(__file__))
program = os.path.join(here, "..", "build", "symbols", "realtime_bench.exe.debug")
if not os.path.exists(program):
    program = os.path.join(here, "..", "build", "bench-bin", "realtime_bench.exe")

rows = []
for line in open(samples_path):
    m = re.match(r"\s*(\S+)\s+\d+\s+([\d.]+):\s+([0-9a-f]+)\s+(.*?)\s+\((.*)\)$", line)
    if m:
        rows.append((m.group(1), float(m.group(2)), int(m.group(3), 16), m.group(4), m.group(5)))

# The program's image sits at its preferred base under Wine.
addresses = sorted({r[2] for r in rows if 0x140000000 <= r[2] < 0x150000000})
names = {}
if addresses:
    out = subprocess.run(["x86_64-w64-mingw32-addr2line", "-f", "-C", "-e", program] + [hex(a) for a in addresses],
                         capture_output=True, text=True).stdout.splitlines()
    names = {a: out[2 * i].split("(")[0][:70] for i, a in enumerate(addresses)}

counts = {p: collections.Counter() for p in phases}
kinds = {p: collections.Counter() for p in phases}
for comm, t, ip, sym, dso in rows:
    for p, (begin, end) in phases.items():
        if not begin <= t < end:
            continue
        if not comm.startswith("realtime"):
            kinds[p]["other " + comm] += 1
            continue
        if ip in names:
            key, kind = names[ip], "program"
        elif "kernel" in dso:
            key, kind = "kernel " + sym, "kernel"
        else:
            library = dso.split("/")[-1]
            key, kind = library + " " + (sym if sym != "[unknown]" else hex(ip)), library
        kinds[p][kind] += 1
        counts[p][key] += 1

for p, (begin, end) in phases.items():
    print(f"{p}: {end - begin:.3f} s, {sum(counts[p].values())} samples of its process;",
          ", ".join(f"{k} {v}" for k, v in kinds[p].most_common(8)))
a, b = counts[phase_a], counts[phase_b]
keys = set(a) | set(b)
print(f"-- most samples more in {phase_b} than in {phase_a}")
for key in sorted(keys, key=lambda k: a[k] - b[k])[:top]:
    print(f"{b[key]:7d} {a[key]:7d} {b[key] - a[key]:+7d}  {key}")
print(f"-- most samples fewer")
for key in sorted(keys, key=lambda k: b[k] - a[k])[:top // 3]:
    print(f"{b[key]:7d} {a[key]:7d} {b[key] - a[key]:+7d}  {key}")
