#!/usr/bin/env python3
"""Writes a combined-format access log of realistic lines in time order.

usage: gen_combined.py OUT LINES [SEED] [w3c]
30 days of traffic with varied clients, pages, referrers and agents; the
same seed gives the same file. With "w3c" the same traffic is written as a
W3C extended log (the directives, then one line per hit).
"""
import random
import sys
import calendar
import time

out_path, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20240611)
w3c = len(sys.argv) > 4 and sys.argv[4] == "w3c"

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
clients = [f"{rng.randint(1, 223)}.{rng.randint(0, 255)}.{rng.randint(0, 255)}.{rng.randint(1, 254)}"
           for _ in range(20000)]
clients += [f"host{n}.{d}" for n, d in zip(range(3000), rng.choices(
    ["example.com", "example.net", "example.org", "isp.example.co.uk", "dialup.example.de"], k=3000))]
sections = ["", "products", "support", "news", "about", "download", "docs/v2", "blog/2024", "shop/cart"]
names = ["index", "overview", "faq", "pricing", "contact", "release-notes", "install", "manual", "article"]
exts = [".html"] * 6 + [".htm", ".gif", ".jpg", ".png", ".css", ".js", ".pdf", ".zip", ".php", ".cgi"]
pages = []
for _ in range(2500):
    sec = rng.choice(sections)
    path = "/" + (sec + "/" if sec else "") + rng.choice(names) + (str(rng.randint(1, 400)) if rng.random() < .6 else "")
    path += rng.choice(exts)
    if path.endswith((".php", ".cgi")):
        path += f"?id={rng.randint(1, 9999)}&lang={rng.choice(['en', 'de', 'fr'])}"
    pages.append(path)
pages += ["/", "/favicon.ico", "/robots.txt", "/search?q=log+analysis%20tools"]
external = ["http://www.example.com/links.html", "http://search.example.net/query?q=web+statistics&start=10",
            "http://portal.example.org/directory/computers/internet/", "https://news.example.com/2024/05/review",
            "http://www.example.de/seite.html?ref=123"]
agents = [
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15",
    "Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)",
    "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)",
    "Mozilla/5.0 (compatible; ExampleBot/2.1; +http://www.example.com/bot.html)",
    "curl/8.5.0", "Wget/1.21.4", "Lynx/2.9.0dev.12 libwww-FM/2.14 SSL-MM/1.4.1",
]
statuses = [200] * 80 + [304] * 10 + [404] * 5 + [301, 302, 403, 500, 206]
methods = ["GET"] * 95 + ["POST"] * 4 + ["HEAD"]

start = calendar.timegm((2024, 5, 1, 0, 0, 0))
span = 30 * 86400
with open(out_path, "w", newline="\n") as out:
    if w3c:
        out.write("#Software: Example Web Server 10.0\n#Version: 1.0\n"
                  f"#Date: {time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(start))}\n"
                  "#Fields: date time c-ip cs-username cs-method cs-uri-stem cs-uri-query sc-status "
                  "sc-bytes cs-version cs(User-Agent) cs(Referer)\n")
    t = float(start)
    step = span / count
    for i in range(count):
        t += rng.expovariate(1 / step)
        tm = time.gmtime(min(t, start + span - 1))
        page = rng.choice(pages)
        ref = rng.choice(["-"] * 3 + external + ["http://www.example.com" + rng.choice(pages)] * 4)
        user = "-" if rng.random() < .97 else rng.choice(["alice", "bob", "carol"])
        status = rng.choice(statuses)
        size = "-" if status == 304 else str(int(rng.lognormvariate(8.5, 1.4)))
        # Drawn in this order so a seed gives the same traffic in both forms.
        client = rng.choice(clients)
        method = rng.choice(methods)
        version = rng.choice("01")
        agent = rng.choice(agents)
        if w3c:
            stem, _, query = page.partition("?")
            out.write(f'{tm.tm_year}-{tm.tm_mon:02d}-{tm.tm_mday:02d} {tm.tm_hour:02d}:{tm.tm_min:02d}:'
                      f'{tm.tm_sec:02d} {client} {user} {method} {stem} {query or "-"} {status} '
                      f'{"0" if size == "-" else size} HTTP/1.{version} {agent.replace(" ", "+")} {ref}\n')
            continue
        out.write(f'{client} - {user} [{tm.tm_mday:02d}/{MONTHS[tm.tm_mon - 1]}/{tm.tm_year}:'
                  f'{tm.tm_hour:02d}:{tm.tm_min:02d}:{tm.tm_sec:02d} +0000] "{method} {page} '
                  f'HTTP/1.{version}" {status} {size} "{ref}" "{agent}"\n')
