#!/usr/bin/env python3
"""A generated web site for the spider's tests and benchmark.

usage: link_site.py OUTDIR --site-port P --outside-port Q [--ftp-port F]
                    [--refused-port R] [--preset test|bench|bench20k]
                    [--pages N ...]

Writes, from a fixed seed:

  OUTDIR/site/      the pages served on 127.0.0.1:P (the spider names the
                    site "localhost")
  OUTDIR/outside/   the pages served on 127.0.0.2:Q, outside the site
  OUTDIR/ftp/       the files of the FTP server on 127.0.0.1:F
  OUTDIR/manifest.json
  OUTDIR/manifest_local.json (the same for a scan of OUTDIR/site as a
                    local folder)
                    every URL a scan should find, keyed as the spider
                    stores it: host and path ("localhost/index.html"), or
                    the whole URL of another scheme; with what the servers
                    answer and what
                    its record should hold: status, content class, side,
                    number of parents, title, tag flags, redirects,
                    Last-Modified; the links a scan must NOT record; the
                    redirect rules the web server is configured with;
                    which parsed page links to which URL, how many times
                    (page_links).

The ports are part of the pages (absolute links, redirects), so the servers'
ports are chosen first (link_servers.py does that) and the site is written
for them. File dates are fixed, so Last-Modified is the same on every run.

A followed redirect's record ends up holding the final path (its
"final_path"), with the key's path kept as the URL before the redirect.
Expected statuses follow the spider's rules: a redirect that is followed
ends with the final answer and its redirect count; a loop ends with 200
after RedirectCutoff redirects; a map file and a link with "#" are never
fetched (0 and 200); an ftp link or a valid mail address that is accepted
keeps 0, a malformed address gets 50007 and a refused connection 50002 (an
ftp link is checked on the port its URL names). Statuses are those of a
one-worker scan where the order matters (the first query-string variant).

A scan of the site folder on disk differs from the served site in three
ways only: outside links (other hosts, ftp, mail) are recorded but never
verified, since a folder scan switches OutsideLinks off; the redirect
rules are the web server's, so on disk a redirecting URL is a missing file
(404) and a page reached only through a redirect is never found; and the
pages behind redirects are not parsed, so their links have fewer parents.
"""
import argparse
import collections
import email.utils
import json
import os
import random
import sys

SITE_HOST = "localhost"
SITE_ADDR = "127.0.0.1"
OUTSIDE_HOST = "127.0.0.2"
SEED = 50
REDIRECT_CUTOFF = 20
# The file dates lie in 2023-2025, whole seconds, spread by the seed.
DATE_BASE = 1672531200
DATE_SPAN = 3 * 365 * 86400

# Content class by extension as the scan's default lists should classify
# them; a URL whose last segment has no listed extension is HTML (1), or a
# map (13) when that segment contains "map".
EXTENSION_CLASSES = {"html": 1, "htm": 1, "gif": 2, "jpg": 2, "png": 2, "txt": 3, "zip": 5, "exe": 7,
                     "pdf": 8, "swf": 14}
HTML, IMAGE, MAP = 1, 2, 13

# Tag flags: the tag lacks ALT (1), WIDTH (2), HEIGHT (4). Only IMG, BODY,
# INPUT and TABLE links carry them.
NO_ALT, NO_WIDTH, NO_HEIGHT = 1, 2, 4
FLAGGED_TAGS = ("img", "body", "input", "table")
# Tags whose link becomes an image even when its extension says HTML.
IMAGE_TAGS = ("img", "body", "input", "table")

GIF = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00"
       b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")

PRESETS = {
    # Every feature page, a small body of ordinary pages.
    "test": dict(pages=30, links_per_page=8, images=12, broken_internal=6, redirects=4, external=10,
                 external_broken=4, mailto=True, features=True),
    "bench": dict(pages=2000, links_per_page=15, images=200, broken_internal=100, redirects=80, external=200,
                  external_broken=67, mailto=False, features=False),
    "bench20k": dict(pages=20000, links_per_page=15, images=2000, broken_internal=1000, redirects=800,
                     external=2000, external_broken=670, mailto=False, features=False),
}


def content_class(path):
    """The class the scan gives a URL path (query strings block a match)."""
    last = path.rsplit("/", 1)[-1]
    ext = last.rsplit(".", 1)[-1] if "." in last else ""
    if ext:
        for listed, cls in EXTENSION_CLASSES.items():
            if listed.startswith(ext.lower()):
                return cls
    return MAP if "map" in last else HTML


def site_key(server_name):
    """The site name key: the second label of a name with two or more
    dots, the label before the only dot, or the whole name."""
    labels = server_name.split(".")
    if len(labels) >= 3:
        return labels[1]
    return labels[0]


def is_outside(url, key):
    """The spider's side test for an absolute http URL (scheme, credentials
    and port already removed): inside when the text starts with the key or
    continues with it after any dot. Other schemes are always outside."""
    low, k = url.lower(), key.lower()
    if low.startswith(k):
        return False
    return not any(low[i + 1:].startswith(k) for i, c in enumerate(low) if c == ".")


def http_date(epoch):
    return email.utils.formatdate(epoch, usegmt=True)


class Site:
    """The model of the site: files, redirect rules and links per page."""

    def __init__(self, outdir, site_port, outside_port, ftp_port, refused_port, opts):
        self.outdir = outdir
        self.site_port, self.outside_port = site_port, outside_port
        self.ftp_port, self.refused_port = ftp_port, refused_port
        self.opts = opts
        self.rng = random.Random(SEED)
        self.key = site_key(SITE_HOST)
        self.files = {}          # (root, path) -> bytes
        self.titles = {}         # (root, path) -> title of an HTML file
        self.metas = {}          # (root, path) -> text of its first META tag
        self.rules = []          # nginx redirect rules
        self.rule_index = {}
        self.link_keys = {}      # link text -> manifest key, once recorded
        self.pages = {}          # site path -> its links (tag, url, attributes)
        self.hidden = []         # links a scan must not record
        self.notes = {}          # key -> extra manifest fields
        self.family = None
        self.local = False       # the manifest of a scan of the folder

    # URLs ------------------------------------------------------------
    def site_url(self, path):
        return f"http://{SITE_HOST}:{self.site_port}{path}"

    def outside_url(self, path, port=None):
        return f"http://{OUTSIDE_HOST}:{port or self.outside_port}{path}"

    # Writing ---------------------------------------------------------
    def html(self, root, path, title, body, head_extra="", body_tag="<body>"):
        self.titles[(root, path)] = title
        text = (f"<html>\n<head>\n<title>{title}</title>\n{head_extra}</head>\n{body_tag}\n{body}\n"
                f"</body>\n</html>\n")
        self.files[(root, path)] = text.encode("latin-1")

    def page(self, path, title, links, extra="", head_extra="", body_tag="<body>", tail=""):
        """A page of the site that the scan parses; links are (tag, url,
        attributes) and are written in order as anchors or tags."""
        body = [extra]
        for link in links:
            body.append(render(link))
        body.append(tail)
        self.html("site", path, title, "\n".join(body), head_extra, body_tag)
        self.pages[path] = list(links)

    def leaf(self, path, title):
        self.html("site", path, title, f"<p>{title}.</p>")
        self.pages[path] = []

    def redirect(self, path, status, location):
        self.rules.append({"path": path, "status": status, "location": location})

    # The site --------------------------------------------------------
    def build(self):
        o = self.opts
        rng = self.rng
        n = o["pages"]
        page_paths = [f"/pages/p{i:05d}.html" for i in range(n)]
        images = [f"/img/i{i:04d}.gif" for i in range(o["images"])]
        # Each image keeps one attribute set wherever it is used, so its
        # record's tag flags do not depend on which page is parsed first.
        image_attrs = [rng.choice(((), ("alt",), ("width", "height"), ("alt", "width", "height")))
                       for _ in images]
        broken = [f"/missing/m{i:04d}.html" for i in range(o["broken_internal"])]
        redirects = [f"/r/s{i:04d}.html" for i in range(o["redirects"])]
        ext_ok = o["external"] - o["external_broken"]
        externals = [(f"/ext/e{i:04d}.html", i < ext_ok) for i in range(o["external"])]
        rng.shuffle(externals)

        for i, path in enumerate(images):
            self.files[("site", path)] = GIF
        for path, ok in externals:
            if ok:
                self.html("outside", path, "Outside " + path.rsplit("/", 1)[-1], "<p>Outside page.</p>")
        for i, path in enumerate(redirects):
            target = page_paths[rng.randrange(n)]
            status = 301 if i % 2 == 0 else 302
            self.redirect(path, status, target)
            self.notes[path] = {"redirect_target": target}

        # Every extra link lands on one page chosen by the seed; every page
        # links to the next so the whole site is reachable from the start.
        extra = {p: [] for p in page_paths}
        for j, path in enumerate(images):
            extra[page_paths[rng.randrange(n)]].append(("img", path, image_attrs[j]))
        for path in broken:
            extra[page_paths[rng.randrange(n)]].append(("a", path, ()))
        for path in redirects:
            extra[page_paths[rng.randrange(n)]].append(("a", path, ()))
        for path, _ in externals:
            extra[page_paths[rng.randrange(n)]].append(("a", self.outside_url(path), ()))
        if o["mailto"]:
            for k in range(max(1, n // 10)):
                extra[page_paths[rng.randrange(n)]].append(("a", f"mailto:staff{k}@example.com", ()))

        for i, path in enumerate(page_paths):
            links = [("a", "/index.html", ())]
            if i + 1 < n:
                # Every third page names the next one absolutely.
                nxt = page_paths[i + 1]
                links.append(("a", self.site_url(nxt) if i % 3 == 0 else nxt, ()))
            links += extra[path]
            while len(links) < o["links_per_page"]:
                links.append(("a", page_paths[rng.randrange(n)], ()))
            rng.shuffle(links)
            self.page(path, f"Page {i}", links)

        start = [("a", page_paths[0], ()), ("a", "/index.html", ())]
        if o["features"]:
            start += [("a", p, ()) for p in self.features()]
        self.page("/index.html", "Home", start,
                  head_extra='<meta name="description" content="Generated test site">\n')

    def features(self):
        """The pages that hold one kind of tag or link each; returns their
        paths, linked from the start page."""
        F = "/features"
        self.page(F + "/tags.html", "Tag sampler", [
            ("img", "/img/alt-all.gif", ("alt", "width", "height")),
            ("img", "/img/no-alt.gif", ("width", "height")),
            ("img", "/img/bare.gif", ()),
            ("img", "/img/alt-only.gif", ("alt",)),
            ("table", "/img/table-bg.gif", ("width",)),
            ("input", "/img/go.gif", ("alt",)),
            ("embed", "/media/clip.swf", ()),
            ("form", F + "/form-result.html", ()),
            ("area", F + "/area-target.html", ()),
            ("a", F + "/anchor-target.html", ()),
        ], head_extra='<meta http-equiv="refresh" content="300; URL=/features/refresh-target.html">\n',
            body_tag='<body background="/img/body-bg.gif">')
        # The BODY link is the page's own tag; note it as a link.
        self.pages[F + "/tags.html"].insert(0, ("body", "/img/body-bg.gif", ()))
        self.pages[F + "/tags.html"].append(("meta", F + "/refresh-target.html", ()))
        self.metas[("site", F + "/tags.html")] = 'meta http-equiv="refresh" content="300; URL=/features/refresh-target.html"'
        self.metas[("site", "/index.html")] = 'meta name="description" content="Generated test site"'
        for p in ("/img/alt-all.gif", "/img/no-alt.gif", "/img/bare.gif", "/img/alt-only.gif",
                  "/img/table-bg.gif", "/img/go.gif", "/img/body-bg.gif"):
            self.files[("site", p)] = GIF
        self.files[("site", "/media/clip.swf")] = b"FWS\x05" + bytes(60)
        for p, t in (("form-result", "Form result"), ("area-target", "Area target"),
                     ("anchor-target", "Anchor target"), ("refresh-target", "Refresh target"),
                     ("frame-left", "Left frame"), ("frame-right", "Right frame"),
                     ("visible", "Visible link"), ("redirect-target", "Redirect target"),
                     ("base-one", "Base one")):
            self.leaf(f"{F}/{p}.html", t)
        self.leaf("/sub/base-target.html", "Base target")

        frames = (f'<frameset cols="30%,70%">\n<frame src="{F}/frame-left.html">\n'
                  f'<frame src="{F}/frame-right.html">\n</frameset>\n')
        self.titles[("site", F + "/frames.html")] = "Frames"
        self.files[("site", F + "/frames.html")] = (
            f"<html>\n<head>\n<title>Frames</title>\n</head>\n{frames}</html>\n").encode()
        self.pages[F + "/frames.html"] = [("frame", F + "/frame-left.html", ()),
                                          ("frame", F + "/frame-right.html", ())]

        # Links inside a comment or a SCRIPT block, and an anchor with no
        # "</a" after it, are not links to the scan. Their targets do not
        # exist, so a scan that follows them shows a broken link.
        hidden_comment, hidden_script, no_close = F + "/in-comment.html", F + "/in-script.html", F + "/no-close.html"
        self.page(F + "/hidden.html", "Hidden links", [("a", F + "/visible.html", ())],
                  extra=(f'<!-- <a href="{hidden_comment}">old</a> -->\n'
                         f'<script type="text/javascript">\ndocument.write(\'<a href="{hidden_script}">js</a>\');\n'
                         "</script>\n"),
                  tail=f'<p>End: <a href="{no_close}">never closed</p>')
        self.hidden += [{"path": hidden_comment, "why": "inside a comment"},
                        {"path": hidden_script, "why": "inside a SCRIPT block"},
                        {"path": no_close, "why": "anchor without a closing </a after it"}]

        # A base href names a page (its folder is the base); the scan also
        # sees it as an anchor link. The other links are root-relative, so
        # they resolve the same against the page and against the base.
        base = self.site_url("/sub/base-target.html")
        self.page(F + "/base.html", "Base href", [("a", F + "/base-one.html", ())],
                  head_extra=f'<base href="{base}">\n')
        self.pages[F + "/base.html"].append(("base", base, ()))
        self.notes[F + "/base.html"] = {"base_folder": "/sub/"}

        # Redirects: a 301/302/301 chain through an absolute Location, a
        # two-step loop, and a redirect to a missing page.
        self.redirect("/r/chain-1.html", 301, self.site_url("/r/chain-2.html"))
        self.redirect("/r/chain-2.html", 302, "/r/chain-3.html")
        self.redirect("/r/chain-3.html", 301, F + "/redirect-target.html")
        self.redirect("/r/loop-a.html", 302, "/r/loop-b.html")
        self.redirect("/r/loop-b.html", 302, "/r/loop-a.html")
        self.redirect("/r/to-missing.html", 301, F + "/gone.html")
        self.page(F + "/redirects.html", "Redirects", [
            ("a", "/r/chain-1.html", ()), ("a", "/r/loop-a.html", ()), ("a", "/r/to-missing.html", ())])

        # Broken internal and external links, and an outside server that
        # refuses connections.
        self.html("outside", "/ext/ok.html", "Outside page", "<p>Outside.</p>")
        self.page(F + "/broken.html", "Broken links", [
            ("a", F + "/does-not-exist.html", ()),
            ("a", self.outside_url("/ext/ok.html"), ()),
            ("a", self.outside_url("/ext/gone.html"), ()),
            ("a", self.outside_url("/ext/refused.html", self.refused_port), ())])

        # Mail addresses: valid ones, and ones the scan calls malformed.
        self.page(F + "/mail.html", "Mail", [
            ("a", "mailto:webmaster@example.com", ()),
            ("a", "mailto:info@example.com?subject=Hello", ()),
            ("a", "mailto:nobody@localhost", ()),
            ("a", "mailto:@example.com", ()),
            ("a", "mailto:user@example.", ())])

        # FTP: a file, a missing file (the server accepts the connection all
        # the same) and a port nothing listens on.
        self.files[("ftp", "/pub/readme.txt")] = b"Read me.\r\n"
        self.page(F + "/ftp.html", "FTP", [
            ("a", f"ftp://{SITE_ADDR}:{self.ftp_port}/pub/readme.txt", ()),
            ("a", f"ftp://{SITE_ADDR}:{self.ftp_port}/pub/absent.txt", ()),
            ("a", f"ftp://{SITE_ADDR}:{self.refused_port}/pub/readme.txt", ())])

        # Content classes, a map file (never fetched) and a fragment link
        # (200 without a fetch).
        self.files[("site", "/files/doc.pdf")] = b"%PDF-1.4\n%%EOF\n"
        self.files[("site", "/files/notes.txt")] = b"notes\n"
        self.files[("site", "/files/pack.zip")] = b"PK\x05\x06" + bytes(18)
        self.files[("site", "/files/sitemap")] = b"sitemap\n"
        self.page(F + "/types.html", "Types", [
            ("a", "/files/doc.pdf", ()), ("a", "/files/notes.txt", ()), ("a", "/files/pack.zip", ()),
            ("a", "/files/sitemap", ()), ("a", F + "/anchor-target.html#part", ())])

        # More query-string variants of one page than RedirectCutoff allows.
        count = REDIRECT_CUTOFF + 10
        self.leaf("/dyn/list.html", "Dynamic list")
        del self.pages["/dyn/list.html"]
        self.page("/dyn/index.html", "Dynamic", [("a", f"/dyn/list.html?id={k}", ()) for k in range(1, count + 1)])
        records = REDIRECT_CUTOFF + 2
        self.family = {"path": "/dyn/list.html", "links": count, "records": records,
                       "variant_number": records - 1, "first": "/dyn/list.html?id=1",
                       "first_status_after_cutoff": 50009}
        return [F + "/tags.html", F + "/frames.html", F + "/hidden.html", F + "/base.html", F + "/redirects.html",
                F + "/broken.html", F + "/mail.html", F + "/ftp.html", F + "/types.html", "/dyn/index.html"]

    # Output ----------------------------------------------------------
    def write(self):
        dates = {}
        for (root, path), data in sorted(self.files.items()):
            full = os.path.join(self.outdir, root, path.lstrip("/"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
            when = DATE_BASE + self.rng.randrange(DATE_SPAN)
            os.utime(full, (when, when))
            dates[(root, path)] = when
        for root in ("site", "outside", "ftp"):
            os.makedirs(os.path.join(self.outdir, root), exist_ok=True)
        manifest = self.manifest(dates)
        with open(os.path.join(self.outdir, "manifest.json"), "w") as f:
            json.dump(manifest, f, indent=1, sort_keys=True)
        self.link_keys = {}
        with open(os.path.join(self.outdir, "manifest_local.json"), "w") as f:
            json.dump(self.manifest(dates, local=True), f, indent=1, sort_keys=True)
        return manifest

    def answer(self, root, path):
        """What the server first answers for a path, and for a redirect the
        rules followed (at most RedirectCutoff) with the path they end on:
        (status, None) or (status, (rules, final path)). On disk there are
        no redirects."""
        if len(self.rule_index) != len(self.rules):
            self.rule_index = {r["path"]: r for r in self.rules}
        rules = self.rule_index if root == "site" and not self.local else {}
        plain = path.split("?", 1)[0]
        r = rules.get(plain)
        if not r:
            return (200 if (root, plain) in self.files else 404), None
        hops = []
        cur = plain
        while cur in rules and len(hops) < REDIRECT_CUTOFF:
            rule = rules[cur]
            hops.append(rule)
            loc = rule["location"]
            cur = loc.split(f":{self.site_port}", 1)[1] if loc.startswith("http://") else loc
        return hops[0]["status"], (hops, cur)

    def manifest(self, dates, local=False):
        self.local = local
        entries = {}

        def entry(key, **fields):
            e = entries.setdefault(key, {"key": key})
            e.update(fields)
            return e

        # Walks the site as the scan does: every record whose content is an
        # inside HTML page is parsed, a followed redirect with the content
        # of its final page. The start page is its own parent.
        start = f"{SITE_HOST}/index.html"
        parents = {start: {start}}
        self.record("/index.html", "a", (), dates, entry)
        queue, parsed, order = collections.deque([start]), {start}, []
        page_links = {}  # parsed page -> {child: occurrences}
        while queue:
            key = queue.popleft()
            order.append(key)
            for tag, url, attrs in self.pages[entries[key]["content"]]:
                child = self.record(url, tag, attrs, dates, entry)
                parents.setdefault(child, set()).add(key)
                counts = page_links.setdefault(key, {})
                counts[child] = counts.get(child, 0) + 1
                if entries[child].get("content") and child not in parsed:
                    parsed.add(child)
                    queue.append(child)
        for key, e in entries.items():
            e["parents"] = len(parents.get(key, ()))
            e.pop("content", None)
        if self.family:
            # The first variant's status is 50009 only when it was fetched
            # before the later variants were found; fetched after, it is 200.
            first = entries.get(f"{SITE_HOST}{self.family['first']}")
            if first:
                first["status_alternatives"] = [50009]
            for k in range(self.family["records"] + 1, self.family["links"] + 1):
                entries.pop(f"{SITE_HOST}/dyn/list.html?id={k}", None)
        return {
            "seed": SEED,
            "site_host": SITE_HOST, "site_address": SITE_ADDR, "site_port": self.site_port,
            "site_key": self.key, "start_url": self.site_url("/index.html"), "starting_page": "/index.html",
            "outside_host": OUTSIDE_HOST, "outside_port": self.outside_port,
            "ftp_port": self.ftp_port, "refused_port": self.refused_port,
            "redirect_cutoff": REDIRECT_CUTOFF, "extension_classes": EXTENSION_CLASSES,
            "options": self.opts, "redirect_rules": self.rules, "hidden_links": self.hidden,
            "query_family": self.family, "parse_order": order,
            "page_links": {k: v for k, v in page_links.items() if k in entries},
            "local_folder": local,
            "urls": [entries[k] for k in sorted(entries)],
            "broken": sorted(k for k, e in entries.items() if is_broken(e["status"])),
        }

    def record(self, url, tag, attrs, dates, entry):
        """Adds the manifest entry of one link; returns its key. The first
        link to a URL decides its tag flags and class."""
        if url in self.link_keys:
            return self.link_keys[url]
        key = self.link_keys[url] = self.new_record(url, tag, attrs, dates, entry)
        return key

    def new_record(self, url, tag, attrs, dates, entry):
        flags = 0
        if tag in FLAGGED_TAGS:
            flags = (0 if "alt" in attrs else NO_ALT) | (0 if "width" in attrs else NO_WIDTH) | \
                    (0 if "height" in attrs else NO_HEIGHT)
        if url.startswith("mailto:"):
            addr = url[7:].split("?", 1)[0]
            return entry_key(entry, url, scheme="mailto", url=url, path=url, host=SITE_HOST,
                             outside=True, status=0 if valid_mailto(addr) or self.local else 50007, answer=None,
                             content_class=content_class(url), title=None, tag=tag, tag_flags=flags)
        if url.startswith("ftp://"):
            port = int(url.split("/")[2].split(":")[1])
            status = 0 if port == self.ftp_port or self.local else 50002
            return entry_key(entry, url, scheme="ftp", url=url, path=url, host=SITE_HOST, port=port,
                             outside=True, status=status, answer=None, content_class=content_class(url),
                             title=None, tag=tag, tag_flags=flags)
        if url.startswith("http://"):
            hostport, _, rest = url[7:].partition("/")
            host, port = hostport.split(":")
            port, path = int(port), "/" + rest
        else:
            host, port, path = SITE_HOST, self.site_port, url
        outside = is_outside(host + path, self.key)
        root = "outside" if host == OUTSIDE_HOST else "site"
        cls = content_class(path)
        if tag in IMAGE_TAGS and cls == HTML:
            cls = IMAGE
        key = f"{host}{path}"
        e = dict(scheme="http", url=f"http://{host}:{port}{path}", host=host, port=port, path=path,
                 outside=outside, content_class=cls, tag=tag, tag_flags=flags, title=None)
        if "#" in path:
            e.update(status=200, answer=None)
        elif cls == MAP:
            e.update(status=0, answer=None)
        elif port == self.refused_port:
            e.update(status=50002, answer=None)
        else:
            first, redirected = self.answer(root, path)
            final_path = path.split("?", 1)[0]
            e["answer"] = first
            if redirected:
                hops, final_path = redirected
                final, _ = self.answer(root, final_path)
                looped = len(hops) >= REDIRECT_CUTOFF
                e.update(redirect_status=hops[0]["status"], redirect_count=len(hops),
                         redirect_chain=[h["location"] for h in hops], final_path=None if looped else final_path,
                         status=200 if looped else final)
                if looped:
                    final = None
            else:
                final = first
                e["status"] = first
            if final == 200:
                f = (root, final_path)
                e["last_modified"] = dates.get(f)
                e["last_modified_http"] = http_date(dates[f]) if f in dates else None
                e["size"] = len(self.files[f])
                if cls == HTML:
                    e["title"] = self.titles.get(f)
                    if f in self.metas:
                        e["meta"] = self.metas[f]
                    if not outside and root == "site" and final_path in self.pages:
                        e["content"] = final_path
        e.update(self.notes.get(path, {}))
        if self.local and outside:
            e.update(status=0, answer=None, title=None)
            for k in ("last_modified", "last_modified_http", "size", "meta", "content"):
                e.pop(k, None)
        return entry_key(entry, key, **e)


def entry_key(entry, key, **fields):
    """The first link to a URL makes its entry (its tag decides the tag
    flags and class); later links only add parents."""
    e = entry(key)
    if len(e) == 1:
        e.update(fields)
    return key


def valid_mailto(addr):
    at = addr.find("@")
    dot = addr.rfind(".")
    return at > 0 and dot > at + 1 and dot < len(addr) - 1


def is_broken(status):
    return status == 404 or status >= 50000 and status != 50009


def render(link):
    tag, url, attrs = link
    values = {"alt": 'alt="picture"', "width": 'width="10"', "height": 'height="10"'}
    # SRC comes first: the scan looks for ALT, WIDTH and HEIGHT after it.
    extra = "".join(" " + values[a] for a in attrs)
    if tag == "a":
        return f'<p><a href="{url}">{url.rsplit("/", 1)[-1] or "link"}</a></p>'
    if tag == "img":
        return f'<img src="{url}"{extra}>'
    if tag == "table":
        return f'<table background="{url}"{extra}><tr><td>cell</td></tr></table>'
    if tag == "input":
        return f'<form action="/features/form-result.html"><input type="image" src="{url}"{extra}></form>'
    if tag == "embed":
        return f'<embed src="{url}" type="application/x-shockwave-flash">'
    if tag == "form":
        return f'<form action="{url}" method="get"><input type="text" name="q"></form>'
    if tag == "area":
        return (f'<img src="/img/alt-all.gif" alt="map" width="10" height="10" usemap="#m">\n'
                f'<map name="m"><area shape="rect" coords="0,0,5,5" href="{url}" alt="area"></map>')
    raise ValueError(tag)


def generate(outdir, site_port, outside_port, ftp_port=0, refused_port=0, preset="test", **overrides):
    opts = dict(PRESETS[preset])
    opts.update({k: v for k, v in overrides.items() if v is not None})
    if opts["external_broken"] > opts["external"]:
        raise ValueError("more broken external links than external links")
    site = Site(outdir, site_port, outside_port, ftp_port, refused_port, opts)
    site.build()
    return site.write()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--site-port", type=int, required=True)
    ap.add_argument("--outside-port", type=int, required=True)
    ap.add_argument("--ftp-port", type=int, default=0)
    ap.add_argument("--refused-port", type=int, default=0)
    ap.add_argument("--preset", choices=sorted(PRESETS), default="test")
    for name in ("pages", "links_per_page", "images", "broken_internal", "redirects", "external",
                 "external_broken"):
        ap.add_argument("--" + name.replace("_", "-"), type=int, dest=name)
    a = ap.parse_args()
    m = generate(a.outdir, a.site_port, a.outside_port, a.ftp_port, a.refused_port, a.preset,
                 **{k: getattr(a, k) for k in ("pages", "links_per_page", "images", "broken_internal", "redirects",
                                               "external", "external_broken")})
    print(f"{len(m['urls'])} URLs, {len(m['broken'])} broken")
    return 0


if __name__ == "__main__":
    sys.exit(main())
