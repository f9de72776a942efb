#!/usr/bin/env python3
"""Checks from outside what `tarvo write` and `tarvo export --opml` make of the output
files: one document per site for a File holding %{site} (names safe on every file
system, clashes told apart), `write --check` saying which document is not valid and
which headline made it so, and an OPML list of the feeds that a parser reads back.

    documents_test.py TARVO"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import file_url  # noqa: E402

TARVO = os.path.abspath(sys.argv[1])
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}".rstrip())


def tarvo(folder, *args):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    return subprocess.run([TARVO, *args], cwd=folder, env=env, capture_output=True, timeout=60)


def site(name, headlines, link="https://site.example/"):
    return {"name": name, "data_url": "https://site.example/page", "link_url": link, "template": "",
            "last_checked": "12/24/2026 9:15:00 AM", "headline_template": "", "news": "",
            "internal_news_template": "",
            "headlines": [{"text": text, "is_new": True, "is_read": False} for text in headlines]}


FEED = {"name": "Per-site feed", "heading": "<rss version=\"2.0\"><channel><title>%{site:xml}</title>\n",
        "site_heading": "", "new_headline": "<item><title>%{title:xml}</title><link>%{url:xml}</link></item>\n",
        "old_headline": "", "site_closing": "", "closing": "</channel></rss>\n"}
RAW = dict(FEED, name="Raw feed", new_headline="<item><title>%h</title></item>\n")

SITES = [site("Alpha", ["<a href=\"/a\">One &amp; two</a>"]),
         site("alpha", ["Second alpha"]),
         site("CON", ["Device"]),
         site("\u6771\u4eac\u30cb\u30e5\u30fc\u30b9", ["\u6771\u4eac <b>\u65b0\u805e</b>"]),
         site(".hidden/../x", ["Dots"]),
         site("Caf\u00e9 <b>", ["Caf&eacute; prices", "Fine"])]

with tempfile.TemporaryDirectory(prefix="tarvo-documents-") as folder:
    os.mkdir(os.path.join(folder, "feeds"))
    settings = {"sites": SITES, "templates": [FEED, RAW],
                "output_files": [{"name": "Feeds", "file": "feeds/%{site}.xml", "style_index": 0},
                                 {"name": "All raw", "file": "raw.xml", "style_index": 1},
                                 {"name": "Page", "file": "page.html", "style_index": 0}]}
    # The JSON of the settings holds bytes, one character each.
    as_bytes = lambda v: (v.encode("utf-8").decode("latin-1") if isinstance(v, str)
                          else [as_bytes(x) for x in v] if isinstance(v, list)
                          else {k: as_bytes(x) for k, x in v.items()} if isinstance(v, dict) else v)
    with open(os.path.join(folder, "settings.json"), "w", encoding="ascii") as f:
        json.dump(as_bytes(settings), f)
    result = tarvo(folder, "import", "settings.json")
    check("import", result.returncode == 0, result.stderr.decode(errors="replace"))

    result = tarvo(folder, "write")
    check("write without --check says nothing and ends well", result.returncode == 0 and result.stdout == b"",
          repr(result))
    names = sorted(os.listdir(os.path.join(folder, "feeds")))
    expected = sorted(["Alpha.xml", "alpha (2).xml", "_CON.xml", "\u6771\u4eac\u30cb\u30e5\u30fc\u30b9.xml",
                       "_hidden_.._x.xml", "Caf\u00e9 _b_.xml"])
    check("one document per site, each name safe and told apart", names == expected, repr(names))
    for name in names:
        try:
            root = ET.parse(os.path.join(folder, "feeds", name)).getroot()
        except ET.ParseError as e:
            check(f"feeds/{name} is well-formed", False, str(e))
            continue
        check(f"feeds/{name} holds its own site's headlines only", len(root.findall("channel/item")) >= 1)
    tokyo = ET.parse(os.path.join(folder, "feeds", "\u6771\u4eac\u30cb\u30e5\u30fc\u30b9.xml")).getroot()
    check("a site's own feed carries its name and plain titles",
          tokyo.findtext("channel/title") == "\u6771\u4eac\u30cb\u30e5\u30fc\u30b9"
          and [i.findtext("title") for i in tokyo.findall("channel/item")] == ["\u6771\u4eac \u65b0\u805e"])
    alpha = ET.parse(os.path.join(folder, "feeds", "Alpha.xml")).getroot()
    check("titles and links of a site's feed", [(i.findtext("title"), i.findtext("link"))
                                                for i in alpha.findall("channel/item")]
          == [("One & two", "https://site.example/a")])

    result = tarvo(folder, "write", "--check")
    lines = result.stdout.decode("utf-8").splitlines()
    check("write --check fails when a document is not valid", result.returncode == 1, repr(result))
    check("write --check names every document", len([l for l in lines if not l.startswith("  ")]) == 8, repr(lines))
    check("the valid ones are ok", "ok  page.html: UTF-8" in lines and "ok  feeds/Alpha.xml: well-formed XML" in lines,
          repr(lines))
    bad = [i for i, l in enumerate(lines) if l.startswith("invalid  raw.xml: ")]
    check("the raw feed is invalid, with where and why",
          len(bad) == 1 and "an entity XML does not define: &eacute;" in lines[bad[0]], repr(lines))
    check("and the headline that made it so",
          bad and lines[bad[0] + 1] == "  from the headline of 'Caf\u00e9 <b>': \"Caf&eacute; prices\"", repr(lines))

    result = tarvo(folder, "export", "--opml", "feeds.opml", "--base-url", "https://me.example/news")
    check("export --opml", result.returncode == 0 and result.stdout == b"exported 7 feeds to feeds.opml\n",
          repr(result))
    root = ET.parse(os.path.join(folder, "feeds.opml")).getroot()
    outlines = root.findall("body/outline")
    check("the OPML is 2.0 with a title", root.get("version") == "2.0" and root.findtext("head/title"))
    addresses = {o.get("text"): o.get("xmlUrl") for o in outlines}
    check("one outline per feed, with its address under the base",
          len(outlines) == 7 and addresses["Alpha"] == "https://me.example/news/feeds/Alpha.xml"
          and addresses["alpha"] == "https://me.example/news/feeds/alpha%20%282%29.xml"
          and addresses["\u6771\u4eac\u30cb\u30e5\u30fc\u30b9"]
          == "https://me.example/news/feeds/%E6%9D%B1%E4%BA%AC%E3%83%8B%E3%83%A5%E3%83%BC%E3%82%B9.xml"
          and addresses["All raw"] == "https://me.example/news/raw.xml", repr([o.attrib for o in outlines]))
    check("a site's feed links to the site", all(o.get("htmlUrl") == "https://site.example/" for o in outlines[:6]))
    check("the HTML page is no feed", all(".html" not in o.get("xmlUrl") for o in outlines))
    result = tarvo(folder, "export", "--opml", "local.opml")
    local = ET.parse(os.path.join(folder, "local.opml")).getroot().findall("body/outline")
    check("without a base URL each feed is its file", local
          and local[-1].get("xmlUrl") == file_url(os.path.join(folder, "raw.xml")),
          repr([o.attrib for o in local]))
    result = tarvo(folder, "export", "--sites", "--base-url", "x", "x.tvo")
    check("--base-url belongs to --opml", result.returncode == 2 and b"--base-url requires --opml" in result.stderr)

if failures:
    print(f"{failures} check(s) failed")
    sys.exit(1)
print("ok")
