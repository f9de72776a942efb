#!/usr/bin/env python3
"""Checks the starter kit of examples/ from outside: the item files that make_items.py
writes are imported into an empty folder, `tarvo run` checks the example pages, two
pages of hostile headlines and pages in eleven charsets (named by header, <meta>,
byte-order mark or nothing, one by the site for a page that lies) served on
127.0.0.1, and the three documents it writes are read with real parsers: news.xml and news.atom with feedparser and ElementTree
(well-formed, one item per headline with its plain title, the story's own link, the
headline as its description and the site as its source), news.html with the standard
HTML parser and, when chromium is installed, in headless Chromium at a phone's and a
desktop's width, where the text it shows holds every charset page's stories in their
own letters. The worked examples of docs/help give the headlines shown there.

    starter_kit_test.py TARVO"""
import html
import html.parser
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ET
import zlib

try:
    import feedparser
except ImportError:
    # Debian's python3-feedparser lives with Debian's interpreter, which may not be
    # the first python3 on the PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("FAIL: feedparser is missing (Debian package python3-feedparser; tools/setup installs it)")
    sys.exit(1)

TARVO = os.path.abspath(sys.argv[1])
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(SOURCE, "examples")
sys.path.insert(0, os.path.join(EXAMPLES, "items"))
import make_items  # noqa: E402

failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}".rstrip())


# Every line is one headline: markup, entities a page leaves (defined in HTML, not in
# XML), raw UTF-8, a bare "&", "]]&gt;" (which a page may hold), control bytes.
HOSTILE_ITEMS = [
    b'<a href="/h/1">Fish &amp; chips <b>tonight</b> <i>only</i></a>',
    b'<a href="/h/2">Caf&eacute; prices&nbsp;&hellip; up &mdash; &copy; 2026</a>',
    "<a href=\"/h/3\">Ünïcödé — “quotes”, 東京, emoji 🚀</a>".encode("utf-8"),
    b'<a href="/h/4">&lt;script&gt;alert(1)&lt;/script&gt; &#233; &#x1F680; & bare</a>',
    b'<a href="/h/5">Arrays a[b[0]]&gt; and CDATA&lt;![CDATA[ here</a>',
    b'<a href="/h/6">Tab\tvertical\x0bform\x0cfeed\x01one\x1fend\x7fdelete</a>',
    # Links that would escape their attribute or run a script from the document.
    b'<a href="/h/9" onmouseover="alert(1)">Nine</a>',
    b'<a href="javascript:alert(1)">Ten</a>',
    b'<a href=" data:text/html,&lt;script&gt;">Eleven</a>',
]
# The same for a site that copies its fields unreduced, with a link holding "&" and a
# headline holding "]]>", which once ended the feed's CDATA sections early.
RAW_ITEMS = HOSTILE_ITEMS + [
    b'<a href="/h/7?a=1&b=2">Query &amp; link <img src="x.png" alt="&quot;">"quoted"</a>',
    b'<a href="/h/8">Arrays a[b[0]]> end a CDATA section</a>',
    b'<a href="javascript:alert(1)">A link that runs code</a>',
]


def xml_chars(text):
    """What XML 1.0 can hold of |text|: the characters it forbids dropped."""
    return "".join(c for c in text if c in "\t\n\r" or (c >= " " and c not in "\ufffe\uffff"))


def plain_title(headline):
    """An independent model of the title a browser shows for a headline."""
    text = re.sub(r"<[^>]*>", "", headline)
    text = html.unescape(text)
    return re.sub(r"[ \t\n\r\f]+", " ", text).strip(" ")


def story_link(headline, site_link):
    """The headline's first link as a reader opens it; the site's link for one that runs code."""
    found = re.search(r'<a\s[^>]*href="([^"]*)"', headline)
    link = html.unescape(found.group(1)) if found else ""
    return link if re.match(r"https?:", link, re.I) else site_link


def page(items):
    return (b"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<ul>\n"
            + b"".join(b"<li>" + item + b"</li>\n" for item in items) + b"</ul>\n</body></html>\n")


PAGES = {}
for name in os.listdir(os.path.join(EXAMPLES, "pages")):
    with open(os.path.join(EXAMPLES, "pages", name), "rb") as f:
        PAGES["/" + name] = f.read()
PAGES["/hostile.html"] = page(HOSTILE_ITEMS)
PAGES["/hostile-raw.html"] = page(RAW_ITEMS)

# Pages in the charsets of the web, each telling its stories in its own letters and
# naming its charset the way such pages do: (Python's codec, how the page says it, the
# site's own charset for a page that lies, the stories).
CHARSET_PAGES = {
    "windows-1252": ("cp1252", "header", "", ["Café prices — “up” again", "Naïve piñata for €5 &amp; more"]),
    "iso-8859-2": ("iso8859_2", "meta", "", ["Zażółć gęślą jaźń", "Příliš žluťoučký kůň úpěl"]),
    "windows-1251": ("cp1251", "lying header", "windows-1251", ["Новости дня", "Погода на завтра — №5"]),
    "koi8-r": ("koi8_r", "http-equiv", "", ["Привет, мир", "Спорт и культура"]),
    "shift_jis": ("shift_jis", "header", "", ["日本語のニュース", "東京の天気は晴れ"]),
    "euc-jp": ("euc_jp", "meta", "", ["大阪の天気", "ｶﾀｶﾅ の見出し"]),
    "gbk": ("gbk", "meta gb2312", "", ["中文新闻", "今日头条：天气"]),
    "big5": ("big5", "header", "", ["中文新聞", "今日頭條：天氣"]),
    "euc-kr": ("euc_kr", "meta", "", ["한국어 뉴스", "오늘의 날씨"]),
    "utf-8": ("utf-8", "nothing", "", ["Ünïcödé — 東京 🚀", "Ελληνικά νέα"]),
    "utf-8 with a mark": ("utf-8", "byte-order mark", "", ["Ещё одна — 中文 🚀", "Ǆemal’s café"]),
}
CONTENT_TYPES = {}
for charset, (codec, declared, _, stories) in CHARSET_PAGES.items():
    head = {"meta": f'<meta charset="{charset}">', "meta gb2312": '<meta charset="gb2312">',
            "http-equiv": f'<meta http-equiv="Content-Type" content="text/html; charset={charset}">'}.get(declared, "")
    body = "".join(f'<li><a href="/c/{n}">{story}</a></li>\n' for n, story in enumerate(stories))
    path = "/charset-" + charset.replace(" ", "-") + ".html"
    PAGES[path] = (b"\xef\xbb\xbf" if declared == "byte-order mark" else b"") + \
        f"<!DOCTYPE html>\n<html><head>{head}</head><body>\n<ul>\n{body}</ul>\n</body></html>\n".encode(codec)
    CONTENT_TYPES[path] = {"header": f"text/html; charset={charset}", "lying header": "text/html; charset=utf-8"}.get(
        declared, "text/html")


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = PAGES.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", CONTENT_TYPES.get(self.path, "text/html; charset=utf-8"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

EXPECTED_COUNTS = {
    "The Daily Ledger": 4,
    "Saltmarsh Harbour Weather": 4,
    "Quillpad releases": 3,
    "Brookfield Town Council": 3,
    "Q&A Corner «hostile»": len(HOSTILE_ITEMS),
    "Raw fields": len(RAW_ITEMS),
}
EXPECTED_COUNTS.update({f"Charset {charset}": len(stories) for charset, (_, _, _, stories) in CHARSET_PAGES.items()})


def hostile_sites():
    item = '<li><a href="%i">%i</a></li>%s'
    return [
        make_items.site_record("Q&A Corner «hostile»", base + "/hostile.html", base + "/hostile.html",
                               item * len(RAW_ITEMS), '<a href="%u1%">%n2%</a>', "%n2%"),
        make_items.site_record("Raw fields", base + "/hostile-raw.html", base + "/hostile-raw.html",
                               item * len(RAW_ITEMS), '<a href="%u1%">%2%</a>', "%2%"),
    ] + [make_items.site_record(f"Charset {charset}", base + path, base + path, item * 2, '<a href="%u1%">%n2%</a>',
                                "%n2%")
         for charset, path in ((c, "/" + SITE_PAGES[f"Charset {c}"]) for c in CHARSET_PAGES)]


def tarvo(folder, *args):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    return subprocess.run([TARVO, *args], cwd=folder, env=env, capture_output=True, timeout=120)


def stored_headlines(folder):
    """The headlines tarvo.cfg holds: {site name: [(text, is_read)]}, texts as str."""
    dump = json.loads(tarvo(folder, "dump", "tarvo.cfg", "--json").stdout)
    as_text = lambda s: s.encode("latin-1").decode("utf-8")  # bytes come out as \u00XX
    return {as_text(site["name"]): [(as_text(h["text"]), h["is_read"]) for h in site["headlines"]]
            for site in dump["sites"]}


SITE_PAGES = {"The Daily Ledger": "daily-news.html", "Saltmarsh Harbour Weather": "harbour-weather.html",
              "Quillpad releases": "release-notes.html", "Brookfield Town Council": "council-notes.html",
              "Q&A Corner «hostile»": "hostile.html", "Raw fields": "hostile-raw.html"}
SITE_PAGES.update({f"Charset {c}": "charset-" + c.replace(" ", "-") + ".html" for c in CHARSET_PAGES})


def expected_items(headlines):
    """(site, title, link, description) per headline, in the documents' order."""
    return [(site, xml_chars(plain_title(text)), story_link(text, f"{base}/{SITE_PAGES[site]}"), xml_chars(text))
            for site in sorted(headlines, key=str.lower) for text, _ in headlines[site]]


def parse_xml(data, what):
    try:
        return ET.fromstring(data)
    except ET.ParseError as e:
        check(f"{what} parses as XML", False, str(e))
        return None


def check_feed(folder, headlines, when):
    with open(os.path.join(folder, "news.xml"), "rb") as f:
        data = f.read()
    feed = feedparser.parse(data)
    check(f"{when}: feedparser reads news.xml as well-formed", feed.bozo == 0, repr(feed.get("bozo_exception")))
    check(f"{when}: feedparser sees RSS 2.0", feed.version == "rss20", feed.version)
    root = parse_xml(data, f"{when}: news.xml")
    if root is None:
        return
    check(f"{when}: the root is rss 2.0", root.tag == "rss" and root.get("version") == "2.0")
    channel = root.find("channel")
    check(f"{when}: the channel has its title, link, description and build date",
          channel is not None and all(channel.findtext(n) for n in ("title", "link", "description", "lastBuildDate")))
    items = root.findall("channel/item")
    got = [(i.findtext("source"), i.findtext("title"), i.findtext("link"), i.findtext("description")) for i in items]
    expected = expected_items(headlines)
    check(f"{when}: one item per headline: its site, plain title, story link and the headline itself", got == expected,
          "\n  got:      " + repr(got) + "\n  expected: " + repr(expected))
    check(f"{when}: every source points to its site's page",
          all(i.find("source").get("url") == f"{base}/{SITE_PAGES[i.findtext('source')]}" for i in items))
    guids = [i.findtext("guid") for i in items]
    check(f"{when}: guids are unique", len(set(guids)) == len(guids))
    check(f"{when}: every item has a date a reader understands",
          all(entry.get("published_parsed") for entry in feed.entries) and feed.feed.get("updated_parsed"))
    sources = {}
    for entry in feed.entries:
        sources[entry.source.title] = sources.get(entry.source.title, 0) + 1
    check(f"{when}: feedparser finds the items of each site", sources == EXPECTED_COUNTS, repr(sources))
    check(f"{when}: feedparser's titles and links are the items'",
          [(e.title, e.link) for e in feed.entries] == [(t, l) for _, t, l, _ in expected])

    with open(os.path.join(folder, "news.atom"), "rb") as f:
        data = f.read()
    atom = feedparser.parse(data)
    check(f"{when}: feedparser reads news.atom as well-formed Atom", atom.bozo == 0 and atom.version == "atom10",
          f"{atom.version} {atom.get('bozo_exception')!r}")
    root = parse_xml(data, f"{when}: news.atom")
    if root is None:
        return
    ns = {"a": "http://www.w3.org/2005/Atom"}
    entries = root.findall("a:entry", ns)
    got = [(e.findtext("a:source/a:title", namespaces=ns), e.findtext("a:title", namespaces=ns),
            e.find("a:link", ns).get("href"), e.findtext("a:summary", namespaces=ns)) for e in entries]
    check(f"{when}: one Atom entry per headline, as in the RSS feed", got == expected, repr(got))
    ids = [e.findtext("a:id", namespaces=ns) for e in entries]
    check(f"{when}: Atom ids are unique and the RSS guids'",
          len(set(ids)) == len(ids) and [i.rpartition(":")[2] for i in ids] == guids)
    check(f"{when}: every entry has its date", all(e.get("updated_parsed") for e in atom.entries))


class NewsPage(html.parser.HTMLParser):
    """The site headings and the headline rows of news.html, with the row's class."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.sites, self.meta, self.row, self.links = [], [], None, []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta":
            self.meta.append(attrs)
        elif tag == "h2":
            self.sites.append([None, []])
        elif tag == "a" and self.sites and self.sites[-1][0] is None and self.row is None:
            self.sites[-1][0] = attrs.get("href")
        elif tag == "li" and self.row is None:
            self.row = [attrs.get("class"), ""]
            self.sites[-1][1].append(self.row)
        if self.row is not None and tag == "a":
            self.links.append(attrs)
        if self.row is not None and tag != "li":
            self.row[1] += self.get_starttag_text()

    def handle_endtag(self, tag):
        if tag == "li" and self.row is not None:
            self.row = None
        elif self.row is not None:
            self.row[1] += f"</{tag}>"

    def handle_data(self, data):
        if self.row is not None:
            self.row[1] += data

    def handle_entityref(self, name):
        self.handle_data(f"&{name};")

    def handle_charref(self, name):
        self.handle_data(f"&#{name};")


def check_news_page(folder, headlines, when):
    with open(os.path.join(folder, "news.html"), "rb") as f:
        text = f.read().decode("utf-8")
    parser = NewsPage()
    parser.feed(text)
    check(f"{when}: news.html is UTF-8 and fits a phone",
          {"charset": "utf-8"} in parser.meta
          and any(m.get("name") == "viewport" and "width=device-width" in m.get("content", "") for m in parser.meta))
    names = sorted(headlines, key=str.lower)
    check(f"{when}: one section per site", len(parser.sites) == len(names), str(len(parser.sites)))
    for name, (link, rows) in zip(names, parser.sites):
        expected = ["new" if not is_read else None for _, is_read in headlines[name]]
        check(f"{when}: {name}: its headlines, new ones marked", [c for c, _ in rows] == expected, repr(rows))
        # The row's markup holds entities as written; its link and text are the story's.
        shown = [(re.match(r'<a href="([^"]*)">', row).group(1) if row.startswith("<a href=") else None,
                  html.unescape(re.sub(r"<[^>]*>", "", row))) for _, row in rows]
        stories = [(story_link(text, f"{base}/{SITE_PAGES[name]}"), plain_title(text)) for text, _ in headlines[name]]
        check(f"{when}: {name}: each title links to its story",
              [(html.unescape(l or ""), t) for l, t in shown] == stories, repr(shown))
        check(f"{when}: {name}: the heading links to the site", link and link.startswith(base + "/"), repr(link))
    # A headline's link is the page's address made whole, or nothing: never an attribute
    # of the page's making, never a script.
    check(f"{when}: every headline link is a whole address of the page's server, with no other attribute",
          all(set(a) == {"href"} and (a["href"] == "" or a["href"].startswith(base + "/")) for a in parser.links),
          repr([a for a in parser.links if set(a) != {"href"} or not (a["href"] or base).startswith(base)]))
    # A script link gives the headline no link of its own, so the page links its title to
    # the site's page instead.
    check(f"{when}: a script link is left for the site's page, the quote of the handler percent-encoded",
          sum(a == {"href": base + "/hostile.html"} for a in parser.links) == 2
          and sum(a == {"href": base + "/hostile-raw.html"} for a in parser.links) == 3
          and sum(a == {"href": base + '/h/9%22%20onmouseover=%22alert(1)'} for a in parser.links) == 2,
          repr(parser.links))
    return text


def png_colours(path):
    """The number of distinct colours of an 8-bit RGB or RGBA PNG (Chromium writes such)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return 0
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                return 0
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    previous, colours = bytearray(stride), set()
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        colours.update(bytes(line[x:x + 3]) for x in range(0, stride, channels))
        previous = line
    return len(colours)


def check_charsets(folder, headlines):
    """Every page's stories, whatever its charset, as its own letters in the feed."""
    for charset, (_, declared, _, stories) in CHARSET_PAGES.items():
        shown = [plain_title(text) for text, _ in headlines[f"Charset {charset}"]]
        check(f"a page in {charset} ({declared}): the headlines hold the page's text", shown ==
              [html.unescape(s) for s in stories], repr(shown))
    feed = feedparser.parse(os.path.join(folder, "news.xml"))
    titles = {}
    for entry in feed.entries:
        titles.setdefault(entry.source.title, []).append((entry.title, entry.link))
    for charset, (_, _, _, stories) in CHARSET_PAGES.items():
        want = [(html.unescape(s), f"{base}/c/{n}") for n, s in enumerate(stories)]
        check(f"feedparser shows the stories of the page in {charset} as it tells them",
              titles.get(f"Charset {charset}") == want, repr(titles.get(f"Charset {charset}")))
    if os.environ.get("TARVO_SHOW_FEED"):
        for site in sorted(titles):
            if site.startswith("Charset "):
                for title, link in titles[site]:
                    print(f"{site:28} {title}  <{link}>")


def check_in_chromium(folder):
    chromium = shutil.which("chromium")
    if not chromium:
        print("skipped: the screenshots of news.html (chromium is not installed)")
        return
    for width, height in ((412, 900), (1280, 900)):
        shot = os.path.join(folder, f"news-{width}.png")
        with tempfile.TemporaryDirectory(prefix="tarvo-chromium-") as profile:
            command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       f"--user-data-dir={profile}", f"--window-size={width},{height}",
                       f"--screenshot={shot}", "--hide-scrollbars"]
            if os.geteuid() == 0:
                command.append("--no-sandbox")
            run = subprocess.run(command + ["file://" + os.path.join(folder, "news.html")],
                                 capture_output=True, timeout=180)
        colours = png_colours(shot) if os.path.exists(shot) else 0
        check(f"chromium draws news.html at {width}x{height}", run.returncode == 0 and colours > 20,
              f"(exit {run.returncode}, {colours} colours) {run.stderr.decode(errors='replace')[-500:]}")
        if os.environ.get("TARVO_KEEP_SCREENSHOTS"):
            shutil.copy(shot, os.environ["TARVO_KEEP_SCREENSHOTS"])
    # The text Chromium shows: the stories of every charset's page in their own letters.
    with tempfile.TemporaryDirectory(prefix="tarvo-chromium-") as profile:
        command = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}", "--dump-dom"]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        run = subprocess.run(command + ["file://" + os.path.join(folder, "news.html")], capture_output=True, timeout=180)

    class Text(html.parser.HTMLParser):
        shown = ""

        def handle_data(self, data):
            self.shown += data
    dom = Text()
    dom.feed(run.stdout.decode("utf-8", errors="replace"))
    missing = [story for _, _, _, stories in CHARSET_PAGES.values() for story in map(html.unescape, stories)
               if story not in dom.shown]
    check("chromium shows the stories of every charset's page as the pages tell them", run.returncode == 0 and not missing,
          repr(missing))


# The worked examples of the help pages, as they show them: page, the address it is
# read from, headline template, the number of headlines and the first one.
WORKED_EXAMPLES = [
    ("links", "https://fernhill.example/news/", '<a href="%u1%">%n2%</a> (%n3%)', 3,
     '<a href="https://fernhill.example/news/boathouse-roof.html">Boathouse roof repaired before the frost</a> (19 Dec)'),
    ("table", "https://library.example/events/", '%n1%: <a href="%u2%">%n3%</a>, %n4%', 3,
     'Sat 3 Jan: <a href="https://library.example/events/story-time.html">Story time for the under-fives</a>, Children\'s corner'),
    ("lines", "https://ferries.example/", "%n1%", 3, "09:40 The 10:15 sailing to Holm is delayed by 20 minutes"),
    ("spanning", "https://orchard.example/", '<a href="%u1%">%n2%</a>: %n3%', 2,
     '<a href="https://orchard.example/posts/seed-swap.html">Seed swap in the polytunnel</a>: Posted by Maren on 14 December'),
]
for name, base_url, headline_template, count, first in WORKED_EXAMPLES:
    try_dir = os.path.join(EXAMPLES, "try")
    result = subprocess.run([TARVO, "try", "--page", os.path.join(try_dir, name + ".html"), "--base-url", base_url,
                             "--template", os.path.join(try_dir, name + ".template"),
                             "--headline-template", headline_template, "--json"], capture_output=True, timeout=60)
    found = json.loads(result.stdout)["headlines"] if result.returncode == 0 else []
    check(f"worked example {name}", len(found) == count and found[:1] == [first], repr(found))

with tempfile.TemporaryDirectory(prefix="tarvo-kit-") as folder:
    items = os.path.join(folder, "items")
    subprocess.run([sys.executable, os.path.join(EXAMPLES, "items", "make_items.py"),
                    "--base-url", base, "--out", items], check=True)
    with open(os.path.join(items, "hostile-sites.tvo"), "wb") as f:
        f.write(make_items.item_file(make_items.SITES, hostile_sites()))
    for name in ("document-templates.tvo", "output-files.tvo", "example-sites.tvo", "hostile-sites.tvo"):
        result = tarvo(folder, "import", os.path.join(items, name))
        check(f"import {name}", result.returncode == 0, result.stderr.decode(errors="replace"))

    for charset, (_, _, named, _) in CHARSET_PAGES.items():
        if named:
            result = tarvo(folder, "site", "set", f"Charset {charset}", "--charset", named)
            check(f"the charset of a lying page is named for its site", result.returncode == 0, result.stderr)

    result = tarvo(folder, "run", "--quiet")
    check("the first run", result.returncode == 0, result.stderr.decode(errors="replace"))
    headlines = stored_headlines(folder)
    check_charsets(folder, headlines)
    check("every site found its headlines", {k: len(v) for k, v in headlines.items()} == EXPECTED_COUNTS,
          repr({k: len(v) for k, v in headlines.items()}))
    check_feed(folder, headlines, "new headlines")
    check_news_page(folder, headlines, "new headlines")
    check_in_chromium(folder)

    # Read headlines come from the Old Headline sections, which must hold as well.
    result = tarvo(folder, "run", "--quiet", "--mark-read")
    check("the run with --mark-read", result.returncode == 0, result.stderr.decode(errors="replace"))
    headlines = stored_headlines(folder)
    check("every headline is read", all(r for site in headlines.values() for _, r in site))
    check_feed(folder, headlines, "read headlines")
    check_news_page(folder, headlines, "read headlines")

    # A page that changes: a new story is new in all three documents, and its date is
    # when it was first seen, kept at the next check.
    PAGES["/hostile.html"] = page(HOSTILE_ITEMS + [b'<a href="/h/9">Late &amp; breaking</a>'])
    result = tarvo(folder, "run", "--quiet")
    check("the run with a new story", result.returncode == 0, result.stderr.decode(errors="replace"))
    headlines = stored_headlines(folder)
    EXPECTED_COUNTS["Q&A Corner «hostile»"] += 1
    check_feed(folder, headlines, "a new story")
    check_news_page(folder, headlines, "a new story")

server.shutdown()
if failures:
    print(f"{failures} check(s) failed")
    sys.exit(1)
print("ok")
