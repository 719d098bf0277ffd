#!/usr/bin/env python3
"""Writes a proxy-server log of realistic lines in time order.

usage: gen_proxy_log.py [--format 2|3|7|11|12|mixed] [--lines N] [--clients N]
                        [--days N] [--damage] [--seed N] [--out FILE]
       gen_proxy_log.py --self-check

Formats, as the proxy engine tells them line by line:
   2  bracketed date and quoted request, with the extended fields up to the
      cache word (field 22) on most lines
   3  comma-separated, 23 fields (22 commas), month/day/year dates
   7  a leading time of seconds and milliseconds (the cache's native log)
  11  W3C extended: #Software/#Version/#Date/#Fields, then one line per hit,
      times in GMT, agents with "+" for blanks
  12  bracketed date without a quoted request, or a weekday date with one
 mixed 2, 3, 7 and 12 drawn line by line

The traffic: clients (some with authenticated users) and sites drawn by Zipf
weights, documents, downloads, uploads, FTP transfers, searches on the
engines of product_files/keywords.ini, the browsers, platforms and robots the
analysis tells apart, each server family's cache words and result codes, and
statuses with 304, 4xx, 5xx and the connection errors 1000, 10061, 10065 and
11001, over --days days in time order from 1 May 2024 (UTC). The same seed
and arguments give the same file.

--damage adds, among the good lines, truncated lines, dates in 1992 and
2036, bytes outside ASCII, lines over 16 KB, a "#Fields:" directive without
"time" (in a W3C log followed later by a good one again), and ends the file
with a line without a line feed. A summary of what was written goes to
standard error.

--self-check generates every format and reads each good line back with a
small reader of the line layouts (format detection, field positions, the
comma count, the W3C columns); it exits non-zero on the first mismatch.
"""
import argparse
import bisect
import calendar
import configparser
import itertools
import os
import random
import re
import sys
import time

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
WEEKDAYS = "Mon Tue Wed Thu Fri Sat Sun".split()
START = calendar.timegm((2024, 5, 1, 0, 0, 0))
KEYWORDS_INI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "product_files", "keywords.ini")

W3C_FIELDS = ("date time c-ip cs-username s-ip s-sitename cs-method cs-uri-stem cs-uri-query sc-status "
              "sc-bytes cs-bytes time-taken cs(User-Agent) cs(Cookie) cs(Referer)")

AGENTS = [
    # browsers and platforms of the analysis' tables, old and new
    "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)",
    "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)",
    "Mozilla/2.0 (compatible; MSIE 3.02; Win16)",
    "Mozilla/4.7 [en] (WinNT; I)",
    "Mozilla/4.61 [de] (Win95; I)",
    "Mozilla/4.75 [en] (X11; U; Linux 2.2.16 i686)",
    "Mozilla/4.0 (compatible; MSIE 5.0; Mac_PowerPC) Macintosh",
    "Mozilla/3.01 (X11; I; SunOS 5.5.1 sun4u)",
    "Mozilla/4.5 (X11; HP-UX B.10.20 9000/712)",
    "Mozilla/4.0 (compatible; MSIE 4.0; AOLBROWSER 3.0; Windows 95)",
    "Mozilla/3.0 WebTV/1.2 (compatible; MSIE 2.0)",
    "OmniWeb/3.0 (Macintosh)",
    "Lynx/2.8.3rel.1 libwww-FM/2.14",
    "IBM WebExplorer DLL /v1.1 (OS/2)",
    "NCSA Mosaic/2.0 (Windows x86)",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36",
    "Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15",
    "Wget/1.21.4",
    "Microsoft Internet Explorer/4.40.426 (Windows 95)",
]
ROBOTS = [
    "ExampleSpider/1.2 (+http://www.example.com/spider.html)",
    "Mozilla/5.0 (compatible; ExampleCrawler/2.1; +http://www.example.com/bot.html)",
    "SurfBot/3.0",
    "LinkBot 1.0",
    "WebFind Robot 0.9",
]

DOC_EXT = [".html"] * 8 + [".htm", ".asp", ".php", ".jsp", ".pdf", ".doc", ".txt"]
IMG_EXT = [".gif", ".jpg", ".png", ".css", ".js", ".ico"]
DOWNLOAD_EXT = [".zip", ".exe", ".tar.gz", ".iso", ".msi", ".mp3"]
WORDS = ("proxy cache log analysis weather news football recipes train timetable holiday flights "
         "laptop review printer driver tax forms insurance cars jobs hotel music lyrics maps").split()


class Zipf:
    """Draws from items with weights 1/rank**s."""

    def __init__(self, rng, items, s=1.1):
        self.rng, self.items = rng, items
        self.cum = list(itertools.accumulate(1.0 / (r ** s) for r in range(1, len(items) + 1)))

    def __call__(self):
        return self.items[bisect.bisect_left(self.cum, self.rng.random() * self.cum[-1])]


def search_engines():
    """(host, path with the keyword indicator) per engine of keywords.ini."""
    cp = configparser.ConfigParser(interpolation=None, strict=False)
    cp.optionxform = str
    engines = []
    try:
        with open(KEYWORDS_INI, encoding="latin-1") as f:
            cp.read_file(f)
    except OSError:
        return [("www.google.com", "/search?q="), ("www.bing.com", "/search?q=")]
    for key, name in cp["SearchEngines"].items():
        if name == "NoMore" or name not in cp:
            continue
        ident = cp[name].get("ID1", "")
        indicator = cp[name].get("KeywordIndicator1", "")
        if not ident or ident == "NoMore" or not indicator.startswith("?"):
            continue
        host = ident.split("://")[-1].strip("/")
        if host.endswith("."):
            host += "com"
        if host.count(".") == 1:
            host = "www." + host
        engines.append((host, "/search" + indicator))
    return engines


class Traffic:
    """One request at a time, the same for every format."""

    def __init__(self, rng, clients, days):
        self.rng = rng
        self.sites = ["www.example.com", "news.example.net", "cdn.example.org", "mail.example.com",
                      "shop.example.de", "intranet.example.local"]
        self.sites += [f"{rng.choice(['www', 'web', 'static', 'img', 'api', 'blog'])}.site{n}."
                       f"{rng.choice(['com', 'net', 'org', 'de', 'co.uk', 'fr', 'nl'])}" for n in range(1500)]
        self.site = Zipf(rng, self.sites)
        self.ftp_sites = ["ftp.example.org", "ftp.example.com", "mirror.example.net"]
        ips = [f"10.{rng.randint(0, 3)}.{rng.randint(0, 255)}.{rng.randint(1, 254)}" for _ in range(clients)]
        self.clients = []
        for i, ip in enumerate(ips):
            user = ""
            if rng.random() < .4:
                user = rng.choice(["jsmith", "mlopez", "akumar", "bwong", "cmuller", "dnguyen", "eoconnor",
                                   "fgarcia", "gkim", "hsato"]) + str(i % 7 if i % 7 else "")
            agent = rng.choice(ROBOTS) if rng.random() < .03 else rng.choice(AGENTS)
            self.clients.append((ip, user, agent, f"{ip}-{START + rng.randint(0, 86400 * 20)}.{rng.randint(1, 99999)}"))
        self.client = Zipf(rng, self.clients, 0.9)
        self.engines = search_engines()
        self.t = float(START)
        self.span = days * 86400 - 1
        self.count, self.n = 1, 0

    def set_count(self, count):
        self.count, self.n = max(count, 1), 0

    def next(self):
        rng = self.rng
        # Each hit at a random moment of its own slice of the span: in time
        # order, spread over every day.
        self.t = START + self.span * (min(self.n, self.count - 1) + rng.random()) / self.count
        self.n += 1
        ip, user, agent, cookie = self.client()
        kind = rng.choices(["doc", "img", "download", "upload", "ftp", "ftpup", "search", "head"],
                           [30, 40, 6, 3, 3, 1, 10, 2])[0]
        method, proto, received = "GET", "HTTP/1.1", rng.randint(250, 900)
        site = self.site()
        if kind == "doc":
            url = f"http://{site}/{rng.choice(['', 'news/', 'docs/', 'products/'])}page{rng.randint(1, 300)}{rng.choice(DOC_EXT)}"
            size = int(rng.lognormvariate(9, 1.2))
        elif kind == "img":
            url = f"http://{site}/img/i{rng.randint(1, 900)}{rng.choice(IMG_EXT)}"
            size = int(rng.lognormvariate(8, 1.0))
        elif kind == "download":
            url = f"http://{site}/files/setup{rng.randint(1, 40)}{rng.choice(DOWNLOAD_EXT)}"
            size = int(rng.lognormvariate(15, 1.5))
        elif kind == "upload":
            method = rng.choice(["POST", "POST", "PUT"])
            url = f"http://{site}/upload/form{rng.randint(1, 20)}.cgi"
            size, received = rng.randint(200, 2000), int(rng.lognormvariate(11, 1.5))
        elif kind in ("ftp", "ftpup"):
            site = rng.choice(self.ftp_sites)
            url = f"ftp://{site}/pub/{rng.choice(['linux', 'tools', 'docs'])}/file{rng.randint(1, 80)}{rng.choice(DOWNLOAD_EXT)}"
            proto = "FTP"
            if kind == "ftpup":
                method, size, received = "PUT", 0, int(rng.lognormvariate(12, 1.2))
            else:
                size = int(rng.lognormvariate(13, 1.5))
        elif kind == "search":
            host, path = rng.choice(self.engines)
            site = host
            words = "+".join(rng.sample(WORDS, rng.randint(1, 3)))
            url = f"http://{host}{path}{words}"
            size = int(rng.lognormvariate(10, 0.6))
        else:
            method = "HEAD"
            url = f"http://{site}/"
            size = 0
        status = rng.choices([200, 304, 301, 302, 206, 403, 404, 407, 500, 502, 503, 504],
                             [70, 12, 2, 3, 1, 2, 5, 1, 1, 1, 1, 1])[0]
        if status == 304:
            size = 0
        return {"t": self.t, "ip": ip, "user": user, "agent": agent, "cookie": cookie, "kind": kind,
                "method": method, "url": url, "proto": proto, "status": status, "sent": size,
                "received": received, "site": site, "elapsed": rng.randint(1, 4000)}


# One writer per format: a hit in, a line (bytes, no line end) out. Each
# also gives what a reader should take from the line, for --self-check.

def clf_date(t):
    tm = time.gmtime(t)
    return f"{tm.tm_mday:02d}/{MONTHS[tm.tm_mon - 1]}/{tm.tm_year}:{tm.tm_hour:02d}:{tm.tm_min:02d}:{tm.tm_sec:02d}"


def weekday_date(t):
    tm = time.gmtime(t)
    return (f"{WEEKDAYS[tm.tm_wday]}, {tm.tm_mday:02d} {MONTHS[tm.tm_mon - 1]} {tm.tm_year} "
            f"{tm.tm_hour:02d}:{tm.tm_min:02d}:{tm.tm_sec:02d}")


NETSCAPE_WORDS = {200: ["WRITTEN", "WRITTEN", "REFRESHED", "UP-TO-DATE", "NO-CHECK", "CREATED", "-"],
                  304: ["UP-TO-DATE", "NO-CHECK", "-"], "error": ["-", "ERROR", "HOST-NOT-AVAILABLE", "CL-MISMATCH"]}


def line_fmt2(rng, h):
    user = h["user"] or "-"
    status = h["status"]
    req = f'"{h["method"]} {h["url"]} {h["proto"] if h["proto"] == "FTP" else "HTTP/1.0"}"'
    head = f'{h["ip"]} - {user} [{clf_date(h["t"])} +0000] {req} {status} {h["sent"]}'
    if rng.random() < .15:
        return head, dict(fmt=2, status=status, sent=h["sent"], word=None)
    words = NETSCAPE_WORDS.get(status, NETSCAPE_WORDS["error"] if status >= 400 else NETSCAPE_WORDS[200])
    word = rng.choice(words)
    # fields 10-21: remote status, remote length, content length, bytes
    # from the client, four header lengths, transfer time, route, and the
    # client and server ends of the transfer
    ext = [str(status if word != "-" else "-"), str(h["sent"]), str(h["sent"]), str(h["received"]),
           str(rng.randint(200, 600)), str(rng.randint(150, 400)), str(rng.randint(200, 600)),
           str(rng.randint(150, 400)), str(h["elapsed"] // 1000), rng.choice(["DIRECT", "PROXY(parent:8080)"]),
           "FIN", "FIN", word]
    return head + " " + " ".join(ext), dict(fmt=2, status=status, sent=h["sent"], received=h["received"], word=word)


MS_WORDS = {200: ["Inet", "Inet", "Cache", "VFInet", "Vcache", "NVCache", "Member", "Upstream"],
            304: ["NotModified", "Vcache", "-"]}
MS_ERRORS = [1000, 10061, 10065, 11001]


def line_fmt3(rng, h):
    tm = time.gmtime(h["t"])
    status = h["status"]
    word = rng.choice(MS_WORDS.get(status, ["-"]))
    if rng.random() < .02:
        status, word = rng.choice(MS_ERRORS), "-"
    if h["proto"] == "FTP" and status == 200:
        status = 0  # the FTP service reports no HTTP status
    client = h["ip"] if rng.random() > .01 else "-"
    user = ("EXAMPLE\\" + h["user"]) if h["user"] else "-"
    agent = h["agent"].replace(",", "")  # a comma would start a field of its own
    host = h["url"].split("/")[2]
    fields = [client, user, agent, "Y" if h["user"] else "N",
              f"{tm.tm_mon}/{tm.tm_mday}/{tm.tm_year % 100:02d}", f"{tm.tm_hour:02d}:{tm.tm_min:02d}:{tm.tm_sec:02d}",
              "w3proxy" if h["proto"] != "FTP" else "ftpproxy", "PROXY01", "-", host,
              f"192.0.2.{rng.randint(1, 254)}", "80" if h["proto"] != "FTP" else "21", str(h["elapsed"]),
              str(h["received"]), str(h["sent"]), h["proto"].split("/")[0].lower(), "TCP", h["method"], h["url"],
              rng.choice(["text/html", "image/gif", "application/octet-stream", "-"]), "-", word, str(status)]
    assert len(fields) == 23
    return ", ".join(fields), dict(fmt=3, status=status, sent=h["sent"], received=h["received"],
                                   word="" if word == "-" else word, client=client, url=h["url"])


SQUID_WORDS = {200: ["TCP_MISS", "TCP_MISS", "TCP_MISS", "TCP_HIT", "TCP_MEM_HIT", "TCP_REFRESH_MISS",
                     "TCP_REFRESH_HIT", "TCP_CLIENT_REFRESH_MISS"],
               304: ["TCP_IMS_HIT", "TCP_REFRESH_UNMODIFIED", "TCP_MISS"],
               403: ["TCP_DENIED"], 407: ["TCP_DENIED"]}


def line_fmt7(rng, h):
    status = h["status"]
    word = rng.choice(SQUID_WORDS.get(status, ["TCP_MISS"]))
    if rng.random() < .005:
        word, status = "NONE", 400
    user = h["user"] or "-"
    hier = "DIRECT/192.0.2.%d" % rng.randint(1, 254) if word.endswith("MISS") else "HIER_NONE/-"
    mime = rng.choice(["text/html", "image/png", "application/octet-stream", "-"])
    sent = h["sent"] + rng.randint(180, 400)  # with the reply's headers
    line = (f"{h['t']:.3f} {h['elapsed']:6d} {h['ip']} {word}/{status:03d} {sent} {h['method']} {h['url']} "
            f"{user} {hier} {mime}")
    return line, dict(fmt=7, status=status, sent=sent, word=word, client=h["ip"], url=h["url"])


def plus(text):
    return text.replace(" ", "+")


def line_fmt11(rng, h):
    tm = time.gmtime(h["t"])
    method = h["method"]
    if h["proto"] == "FTP":
        method = "CREATED" if method == "PUT" else "SENT"
    stem, _, query = h["url"].partition("?")
    cookie = h["cookie"] if rng.random() < .7 else rng.choice(["-", "session=ab12cd34", "-"])
    referer = "-" if rng.random() < .6 else f"http://{h['site']}/"
    fields = [f"{tm.tm_year}-{tm.tm_mon:02d}-{tm.tm_mday:02d}", f"{tm.tm_hour:02d}:{tm.tm_min:02d}:{tm.tm_sec:02d}",
              h["ip"], h["user"] or "-", "192.0.2.10", "ProxySvc", method, stem, query or "-", str(h["status"]),
              str(h["sent"]), str(h["received"]), str(h["elapsed"]), plus(h["agent"]), cookie, referer]
    return " ".join(fields), dict(fmt=11, status=h["status"], sent=h["sent"], received=h["received"],
                                  client=h["ip"], method=method, url=h["url"])


BM_WORDS = ["CACHE_HIT", "CACHE_MISS", "CACHE_MISS", "0", "13301", "20000", "20001"]


def line_fmt12(rng, h):
    user = f"- {h['user']}" if h["user"] else "- -"
    r = rng.random()
    if r < .4:
        # the weekday form with a quoted request and a status
        line = f'{h["ip"]} {user} [{weekday_date(h["t"])} +0000] "{h["method"]} {h["url"]}" {h["status"]} {h["sent"]}'
        return line, dict(fmt=12, status=h["status"], sent=h["sent"], client=h["ip"], url=h["url"])
    word = rng.choice(BM_WORDS)
    url = ("CACHE_MISS:/" + h["url"]) if word == "CACHE_MISS" and rng.random() < .5 else h["url"]
    line = f'{h["ip"]} {user} [{clf_date(h["t"])} +0000] {h["method"]} {url} {word} {h["sent"]}'
    return line, dict(fmt=12, status=200, sent=h["sent"], word=word, client=h["ip"], url=h["url"])


WRITERS = {"2": line_fmt2, "3": line_fmt3, "7": line_fmt7, "11": line_fmt11, "12": line_fmt12}
CRLF = {"3", "11"}  # the Windows servers' logs


def w3c_header(t, fields=W3C_FIELDS):
    return [b"#Software: Example Proxy Server 2.0", b"#Version: 1.0",
            ("#Date: " + time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(t))).encode(),
            ("#Fields: " + fields).encode()]


def damaged_lines(rng, fmt, h, line):
    """A few damaged variants of a good line, each a (kind, bytes) pair."""
    raw = line.encode("latin-1")
    cut = raw[:rng.randint(5, max(6, len(raw) // 2))]
    out = [("truncated", cut)]
    for year in (1992, 2036):
        t = calendar.timegm((year,) + time.gmtime(h["t"])[1:6])
        moved = dict(h, t=t)
        text, _ = WRITERS[fmt](random.Random(1), moved)
        out.append((f"year {year}", text.encode("latin-1")))
    pos = rng.randint(0, len(raw))
    out.append(("non-ASCII", raw[:pos] + bytes([0xE9, 0xFF, 0x80, 0x00, 0x9D]) + raw[pos:]))
    long_url = h["url"] + "?" + "x" * 17000
    text, _ = WRITERS[fmt](random.Random(1), dict(h, url=long_url))
    out.append(("over 16 KB", text.encode("latin-1")))
    return out


def generate(fmt, lines, clients, days, damage, seed, sink):
    """Writes the log through sink(bytes); returns counts and the expected
    reading of every good line (fmt, expectation, line)."""
    rng = random.Random(seed)
    traffic = Traffic(rng, clients, days)
    traffic.set_count(lines)
    formats = ["2", "3", "7", "12"] if fmt == "mixed" else [fmt]
    eol = b"\r\n" if fmt in CRLF else b"\n"
    counts = {"good": 0}
    expected = []
    damage_every = 50
    if fmt == "11":
        for d in w3c_header(traffic.t):
            sink(d + eol)
    kinds_done = set()
    for i in range(lines):
        h = traffic.next()
        f = rng.choice(formats)
        line, expect = WRITERS[f](rng, h)
        sink(line.encode("latin-1") + eol)
        counts["good"] += 1
        expected.append((f, expect, line))
        if damage and i % damage_every == damage_every // 2:
            variants = damaged_lines(rng, f, h, line)
            kind, raw = variants[(i // damage_every) % len(variants)]
            sink(raw + eol)
            counts[kind] = counts.get(kind, 0) + 1
            kinds_done.add(kind)
        if damage and i == lines // 2:
            # A directive without "time": a W3C log reads no lines until the
            # next usable one.
            sink(b"#Fields: date c-ip cs-method cs-uri-stem sc-status" + eol)
            counts["#Fields: without time"] = 1
            if fmt == "11":
                bad = [traffic.next() for _ in range(3)]
                for b in bad:
                    sink(line_fmt11(rng, b)[0].encode("latin-1") + eol)
                counts["lines under the bad directive"] = len(bad)
                for d in w3c_header(traffic.t):
                    sink(d + eol)
    if damage:
        h = traffic.next()
        sink(WRITERS[formats[0]](rng, h)[0].encode("latin-1"))
        counts["last line without line feed"] = 1
    return counts, expected


# --- the self-check: a small reader of the layouts ---------------------------

DIGIT_TIME = re.compile(r"^(\d+)(?:\.(\d*))?")


def detect(line):
    """The format code of a line by the engine's detection rules."""
    if line.startswith("format="):
        return 1
    if line.startswith(("#Version: ", "#Date: ", "#Fields: ")):
        return 11
    if len(line) > 15:
        m = DIGIT_TIME.match(line[:15])
        if m and len(m.group(1)) in (9, 10) and m.group(2) is not None and len(m.group(2)) == 3:
            return 7
    code, commas, quote = 1, 0, False
    for i, c in enumerate(line):
        if c in "\r\n":
            break
        if c == ",":
            if commas == 20:
                code = 3
                break
            commas += 1
            continue
        if c == '"':
            quote = True
        if c in '"[]':
            if line[i:i + 5] in ("[Mon,", "[Tue,", "[Wed,", "[Thu,", "[Fri,", "[Sat,", "[Sun,"):
                return 12
            code = 2
    if not quote and code == 2:
        code = 12
    return code


def check_line(fmt, expect, line):
    """Reads the fields the engine reads and compares them with what was
    written; returns an error text or None."""
    # A W3C log's lines are its format by the "#Fields:" of its first 4096
    # bytes, which self_check looks for.
    got = 11 if fmt == "11" else detect(line)
    if got != expect["fmt"]:
        return f"detected as format {got}, written as {expect['fmt']}"
    if fmt == "2":
        m = re.match(r'^(\S+) (\S+) (.*?) \[([^\]]*)\] "(\S+) (\S+) ([^"]*)" (\d+) (\d+)(.*)$', line)
        if not m:
            return "not the bracketed-date, quoted-request layout"
        if int(m.group(8)) != expect["status"] or int(m.group(9)) != expect["sent"]:
            return "status or bytes not in fields 8 and 9"
        rest = m.group(10).split()
        if expect["word"] is None:
            return None if not rest else "fields after the bytes"
        if len(rest) != 13 or rest[12] != expect["word"] or int(rest[3]) != expect["received"]:
            return f"extended fields: {rest}"
    elif fmt == "3":
        fields = [f.lstrip(" ") for f in line.split(",")]
        if len(fields) != 23:
            return f"{len(fields)} fields"
        if fields[0] != expect["client"] or int(fields[22]) != expect["status"]:
            return "client or status out of place"
        if int(fields[13]) != expect["received"] or int(fields[14]) != expect["sent"]:
            return "bytes out of place"
        url = next((f for f in fields[18:20] if f.lower().startswith(("http://", "ftp://"))), None)
        if url != expect["url"]:
            return "no URL in field 19 or 20"
        if (fields[21] if fields[21] != "-" else "") != expect["word"]:
            return "cache word not in field 22"
        mo, dd, yy = fields[4].split("/")
        if not (1 <= int(mo) <= 12 and 1 <= int(dd) <= 31):
            return "date not month/day/year"
    elif fmt == "7":
        f = line.split()
        if len(f) < 8 or "/" not in f[3]:
            return "too few fields or no result/status"
        word, status = f[3].split("/", 1)
        if (f[2], word, int(status), int(f[4]), f[6]) != (expect["client"], expect["word"], expect["status"],
                                                           expect["sent"], expect["url"]):
            return f"fields out of place: {f[:7]}"
    elif fmt == "11":
        names = W3C_FIELDS.split()
        f = line.split(" ")
        if len(f) != len(names):
            return f"{len(f)} columns for {len(names)} names"
        col = dict(zip(names, f))
        url = col["cs-uri-stem"] + ("?" + col["cs-uri-query"] if col["cs-uri-query"] != "-" else "")
        if (col["c-ip"], col["cs-method"], int(col["sc-status"]), int(col["sc-bytes"]), url) != (
                expect["client"], expect["method"], expect["status"], expect["sent"], expect["url"]):
            return f"columns out of place: {col}"
        if not re.match(r"^\d{4}-\d\d-\d\d$", col["date"]) or not re.match(r"^\d\d:\d\d:\d\d$", col["time"]):
            return "date or time not in W3C form"
    elif fmt == "12":
        m = re.match(r"^(\S+) -( -| .+?) \[([^\]]*)\] \"?(\S+) (\S+?)(\"?) (\S+) (\d+)$", line)
        if not m:
            return "not the bracketed layout"
        url = re.sub(r"^(?i:cache_miss:/)", "", m.group(5))
        if m.group(1) != expect["client"] or url != expect["url"] or int(m.group(8)) != expect["sent"]:
            return "client, URL or bytes out of place"
        if m.group(6):
            if int(m.group(7)) != expect["status"]:
                return "status after a quoted request"
        elif m.group(7) != expect["word"]:
            return "cache word after an unquoted URL"
    return None


def self_check():
    for fmt in ["2", "3", "7", "11", "12", "mixed"]:
        chunks = []
        counts, expected = generate(fmt, 3000, 200, 30, fmt == "mixed", 7, chunks.append)
        seen = set()
        for f, expect, line in expected:
            err = check_line(f, expect, line)
            if err:
                print(f"format {fmt}: {err}\n  {line}", file=sys.stderr)
                return 1
            seen.add(f)
        data = b"".join(chunks)
        if fmt == "11" and b"\n#Fields: " not in data[:4096]:
            print("format 11: no #Fields: directive in the first 4096 bytes", file=sys.stderr)
            return 1
        times = []
        for f, expect, line in expected:
            if f == "7":
                times.append(float(line.split()[0]))
        if times != sorted(times):
            print(f"format {fmt}: times out of order", file=sys.stderr)
            return 1
        if fmt == "mixed" and seen != {"2", "3", "7", "12"}:
            print(f"mixed log holds only {sorted(seen)}", file=sys.stderr)
            return 1
        if fmt == "mixed":
            if data.endswith(b"\n") or max(len(l) for l in data.split(b"\n")) <= 16384:
                print("damage: no unfinished last line or no line over 16 KB", file=sys.stderr)
                return 1
        print(f"format {fmt}: {len(expected)} lines read back as written ({len(data)} bytes)")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--format", default="mixed", choices=["2", "3", "7", "11", "12", "mixed"])
    ap.add_argument("--lines", type=int, default=100000)
    ap.add_argument("--clients", type=int, default=500)
    ap.add_argument("--days", type=int, default=30)
    ap.add_argument("--damage", action="store_true")
    ap.add_argument("--seed", type=int, default=20240501)
    ap.add_argument("--out", default="-")
    ap.add_argument("--self-check", action="store_true")
    a = ap.parse_args()
    if a.self_check:
        return self_check()
    if a.lines < 1 or a.clients < 1 or a.days < 1:
        ap.error("--lines, --clients and --days must be positive")
    out = sys.stdout.buffer if a.out == "-" else open(a.out, "wb")
    buf = []

    def sink(b):
        buf.append(b)
        if len(buf) >= 4096:
            out.write(b"".join(buf))
            buf.clear()

    counts, _ = generate(a.format, a.lines, a.clients, a.days, a.damage, a.seed, sink)
    out.write(b"".join(buf))
    if out is not sys.stdout.buffer:
        out.close()
    print(", ".join(f"{k}: {v}" for k, v in counts.items()), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
