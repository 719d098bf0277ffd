#!/usr/bin/env python3
"""Writes a log of varied and damaged lines for comparing two engine builds
with record_dump: every line format, odd dates and zones, escapes, dynamic
page URLs, long URLs, odd numbers, control bytes, and random byte damage.

usage: gen_varied.py OUT LINES [SEED] [w3c]
With "w3c" the lines are W3C extended ones: changing field lists, quoted and
doubled quotes, dashes, odd dates and times, missing and extra columns.
"""
import random
import sys

out_path, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 7)
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
DAYS = "Mon Tue Wed Thu Fri Sat Sun".split()


def num(lo, hi):
    return str(rng.randint(lo, hi))


def pick_number():
    return rng.choice([num(0, 999), num(0, 99999999), num(0, 10**12), "-", "+" + num(0, 99), "-" + num(0, 99),
                       " 12", "0x1f", "", "007", "4294967295", "2147483648", "999999999", "1000000000", "12a"])


def url():
    u = rng.choice(["/", "/index.html", "/a/b/c.gif", "/cgi-bin/dbml.exe?template=/shop/cart.dbm&id=7",
                    "/x/DBML.EXE?Template=/a/B.DBM&x=1&y=2", "/dbml.exe?template=/nodbm&a=1", "/q?x=%41%2541%4G",
                    "/%7euser/%20file%2", "/p?", "/long/" + "x" * rng.randint(250, 300) + "?q=1",
                    "/long/" + "y" * rng.randint(250, 300), "http://host.example.com/abs.html", "/a,b"])
    if rng.random() < .2:
        u += "?" + rng.choice(["a=1", "dbml.exe?template=z.dbm", "%3F", "&&"])
    return u


def date():
    d, m, y = num(1, 31).zfill(2), rng.choice(MONTHS + ["jan", "DEC", "Foo"]), rng.choice(
        ["2024", "1999", "98", "05", "1992", "2036", "2024"])
    h, mi, s = num(0, 24).zfill(2), num(0, 60).zfill(2), num(0, 60).zfill(2)
    zone = rng.choice(["+0000", "-0700", "+0100", "+0530", "-0000", "", "+00", "GMT"])
    form = rng.random()
    if form < .75:
        return f"{d}/{m}/{y}:{h}:{mi}:{s} {zone}".rstrip()
    if form < .9:
        return f"{rng.choice(DAYS)}, {d} {m} {y} {h}:{mi}:{s} {zone}".rstrip()
    return rng.choice(["", "x", "01/May/2024", "01/May/2024:1:2:3", "1/5/2024:10:00:00", "01//May//2024::10:00:00"])


def agent():
    return rng.choice(["Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "curl/8.5.0", "-", "",
                       'Quoted \\"inner\\" agent', "Lynx/2.9 (x; y)"])


def common():
    client = rng.choice(["10.0.0.1", "host.example.com", "a" * 70 + ".example.com",
                         ".".join("lab%d" % i for i in range(12)), "-", "x"])
    ident = rng.choice(["-", "-", "vhost.example.com", "a/b", ""])
    user = rng.choice(["-", "alice", "bob smith", ""])
    method = rng.choice(["GET", "POST", "HEAD", "PUT", "get", "OPTIONS", "", "GETX"])
    proto = rng.choice(["HTTP/1.0", "HTTP/1.1", "FTP", ""])
    status = rng.choice(["200", "304", "404", "0", "100", "500", "abc", "-"] + [pick_number()])
    line = f'{client} {ident} {user} [{date()}] "{method} {url()}{" " + proto if proto else ""}" {status} {pick_number()}'
    tail = rng.random()
    if tail < .5:
        line += f' "{rng.choice(["-", "http://r.example.com/x?a=%41", url()])}" "{agent()}"'
        if rng.random() < .3:
            line += f' "{rng.choice(["id=10.0.0.1-1.25", "a=b; id=10.0.0.1-1.2", "a=b", "10.0.0.1-1.2", "xyz", "-"])}"'
    elif tail < .6:
        line += " vhost.example.com"
    elif tail < .65:
        line += " [extra] [more]"
    elif tail < .7:
        line += " Mozilla/4.0 (x) | http://r.example.com/"
    elif tail < .75:
        line += "\n/path w2 w3 Mozilla/4.0 (compatible) http://ref.example.com/"
    return line


def other():
    k = rng.random()
    if k < .2:
        return ", ".join(["10.0.0.1", "-", "5/1/24", "10:00:00", "W3SVC1", "SRV", "10.0.0.2", "10", "100", "200",
                          "200", "0", "GET", url(), "-,"])
    if k < .35:
        return "\t".join(["5/1/24", "10:00:00", "10.0.0.1", "-", "GET", url(), "200", "123", "x", "y", "z", "w", "v"])
    if k < .45:
        return "|".join(["240501 100000", "10.0.0.1", "-", "GET", url(), "200", "123", "r", "a", "b"])
    if k < .55:
        return f"{rng.choice(['http://a.example.com/', '-'])} -> {url()}"
    if k < .65:
        return f"[{date()}] \"{rng.choice(['http://a.example.com/', 'Mozilla/4.0 (x; y)'])}\""
    if k < .7:
        return "format=%h %l %u %t"
    if k < .8:
        return f"{num(100000000, 9999999999)}.{num(100, 999)} 10.0.0.1 GET {url()} 200 123"
    if k < .85:
        return "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)"
    return f"{rng.choice(DAYS)} {rng.choice(MONTHS)} {num(1, 28)} {num(0, 23)}:{num(0, 59)}:{num(0, 59)} 1998 a b c d e f"


def damage(line):
    b = bytearray(line, "latin-1", "replace")
    for _ in range(rng.randint(1, 3)):
        op = rng.random()
        at = rng.randint(0, len(b))
        if op < .4 and b:
            del b[min(at, len(b) - 1)]
        elif op < .8:
            b[at:at] = bytes([rng.choice([0, 9, 13, 32, 34, 37, 44, 47, 58, 91, 93, 124, 200, 255])])
        else:
            b[at:at] = bytes([rng.randint(0, 255)])
    return bytes(b)


W3C_LISTS = ["date time c-ip cs-username cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-version "
             "cs(User-Agent) cs(Referer)",
             "time c-ip cs-method cs-uri-stem sc-status",
             "date time s-ip s-computername c-ip cs-method cs-uri-stem cs-uri-query sc-status cs-bytes cs(Cookie)",
             "time date c-ip cs-method cs-uri-stem sc-status x-unknown"]


def w3c_value(name):
    return {"date": rng.choice(["2024-05-01", "1998-1-2", "2036-01-01", "24-05-01", "2024/05/01", "-"]),
            "time": rng.choice([f"{num(0, 24).zfill(2)}:{num(0, 60).zfill(2)}:{num(0, 60).zfill(2)}", "10:00",
                                "2024-05-01", "x"]),
            "cs-uri-stem": url().split("?")[0], "cs-uri-query": rng.choice(["-", "a=1", "x=%41&y", "template=/a.dbm"]),
            "cs(User-Agent)": rng.choice(["Mozilla/4.0+(compatible;+MSIE+6.0)", '"Quoted ""inner"" agent"', "-"]),
            "cs(Cookie)": rng.choice(["id=10.0.0.1-1.25", "-", '"a=b;+c"']),
            "cs-method": rng.choice(["GET", "POST", "-", "[FTP]", "get"]),
            "sc-status": rng.choice(["200", "404", "-", pick_number()])}.get(name, rng.choice(
                ["10.0.0.1", "-", "host.example.com", pick_number(), '"quoted field"', '""']))


def w3c(out):
    names = rng.choice(W3C_LISTS).split()
    out.write(f"#Date: 2024-05-0{num(1, 9)} 00:00:00\n#Fields: {' '.join(names)}\n".encode())
    for _ in range(rng.randint(1, 40)):
        cols = [w3c_value(n) for n in names]
        r = rng.random()
        if r < .05: cols = cols[:-2]
        elif r < .1: cols += ["extra", "more"]
        line = rng.choice([" ", " ", "\t"]).join(cols)
        data = damage(line) if rng.random() < .1 else line.encode("latin-1", "replace")
        out.write(data + rng.choice([b"\n"] * 8 + [b"\r\n"]))


with open(out_path, "wb") as out:
    if len(sys.argv) > 4 and sys.argv[4] == "w3c":
        out.write(b"#Software: x\n#Version: 1.0\n")
        while out.tell() < count * 80:
            w3c(out)
        sys.exit(0)
    for i in range(count):
        line = common() if rng.random() < .75 else other()
        data = damage(line) if rng.random() < .15 else line.encode("latin-1", "replace")
        if rng.random() < .03:
            data = bytes([rng.choice([1, 9, 200])]) * rng.randint(1, 3) + data
        out.write(data + rng.choice([b"\n"] * 8 + [b"\r\n", b"\r\r\n"]))
