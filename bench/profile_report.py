#!/usr/bin/env python3
"""Sums the stacks written by a bench program (VX_PROFILE=FILE) by function.

usage: profile_report.py SAMPLES MODULE [TOP]
MODULE is the file of the module the samples name on their base line (its
symbols are read from the build's symbols/ folder when they lie there):
Quillan.dll for analysis_bench, the program itself for realtime_bench.
Prints self and inclusive shares of its functions; frames outside it count
as "(outside)".
"""
import collections
import re
import subprocess
import sys

samples_path, dll = sys.argv[1], sys.argv[2]
# Shipped images carry no debug sections; their symbols lie in the build's
# symbols/ folder.
import os
symbols = os.path.join(os.path.dirname(os.path.abspath(dll)), "..", "symbols", os.path.basename(dll) + ".debug")
if os.path.exists(symbols):
    dll = symbols
top = int(sys.argv[3]) if len(sys.argv) > 3 else 40
head = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", dll], capture_output=True, text=True).stdout
image_base = int(re.search(r"ImageBase\s+([0-9a-fA-F]+)", head).group(1), 16)
size = int(re.search(r"SizeOfImage\s+([0-9a-fA-F]+)", head).group(1), 16)

stacks = []
base = None
modules = {}
for line in open(samples_path):
    if line.startswith("base "):
        base = int(line.split()[2], 16)
        continue
    if line.startswith("leaf "):
        _, a, b, m = line.rstrip("\n").split(" ", 3)
        modules[int(a, 16)] = (m.replace("\\", "/").split("/")[-1], int(a, 16) - int(b, 16))
        continue
    stacks.append([int(a, 16) for a in line.split()])

# A caller's frame holds its return address, which may already lie in the
# next statement's inlined code: it is looked up one byte back, at the call.
# Each address names its chain of inlined functions, innermost first.
leaves = {s[0] for s in stacks if s}
addresses = sorted({a for s in stacks for a in s if base <= a < base + size})
names = {}
chains = {}
if addresses:
    where = [a if a in leaves else a - 1 for a in addresses]
    out = subprocess.run(["x86_64-w64-mingw32-addr2line", "-a", "-i", "-f", "-C", "-e", dll] +
                         [hex(w - base + image_base) for w in where], capture_output=True, text=True).stdout
    groups = re.split(r"^0x[0-9a-fA-F]+\n", out, flags=re.M)[1:]
    for a, group in zip(addresses, groups):
        lines = group.splitlines()
        chain = [lines[i] for i in range(0, len(lines), 2)] or ["?"]
        names[a] = chain[0]
        chains[a] = chain

def name(a):
    return names.get(a, "(outside)")

# Nearest preceding symbol of a system module's PE file, when it has any.
symbol_tables = {}
def outside_symbol(module, offset):
    if module not in symbol_tables:
        table = []
        import glob
        for path in glob.glob(f"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/{module.lower()}"):
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True).stdout
            b = int(re.search(r"ImageBase\s+([0-9a-fA-F]+)", dump).group(1), 16)
            for line in subprocess.run(["x86_64-w64-mingw32-nm", path], capture_output=True, text=True).stdout.splitlines():
                parts = line.split()
                if len(parts) == 3 and parts[1] in "tT":
                    table.append((int(parts[0], 16) - b, parts[2]))
            if not table:
                for m in re.finditer(r"\[\s*\d+\]\s+\+base\[\s*\d+\]\s+([0-9a-fA-F]+)\s+(\S+)", dump):
                    table.append((int(m.group(1), 16), m.group(2)))
        table.sort()
        symbol_tables[module] = table
    table = symbol_tables[module]
    import bisect
    i = bisect.bisect_right(table, (offset, "~")) - 1
    return f":{table[i][1]}" if i >= 0 else ""

self_count = collections.Counter()
incl = collections.Counter()
for s in stacks:
    if not s:
        continue
    leaf = name(s[0])
    if leaf == "(outside)":
        # Charged to the first engine frame, by module.
        caller = next((name(a) for a in s if names.get(a)), "?")
        module, offset = modules.get(s[0], ("?", 0))
        leaf = f"[{module}{outside_symbol(module, offset)}] from {caller}"
    self_count[leaf] += 1
    for n in {f for a in s for f in chains.get(a, [name(a)])}:
        incl[n] += 1
total = len(stacks)
print(f"{total} samples")
print("-- self")
for n, c in self_count.most_common(top):
    print(f"{100 * c / total:6.1f}%  {n}")
print("-- inclusive")
for n, c in incl.most_common(top):
    print(f"{100 * c / total:6.1f}%  {n}")
