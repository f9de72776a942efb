#!/usr/bin/env python3
"""Writes the example item files: the sites that watch the pages of examples/pages, three
document templates (an HTML page, an RSS 2.0 feed and an Atom feed) and the output files
"news.html", "news.xml" and "news.atom" written with them.

    make_items.py [--base-url URL] [--home URL] [--out FOLDER]

URL is where examples/pages is served (default http://127.0.0.1:8000, which is what
`python3 -m http.server 8000 --bind 127.0.0.1` in examples/pages gives); the sites' Data
URLs and Link URLs start with it, and the headline links are made whole against the
Data URLs (%u1%). --home is the feed's own link, the
page a reader opens for the whole feed (default: URL/). Import the files with
`tarvo import FILE` (or "Import from File..." in the program)."""
import argparse
import os
import struct

SITES, OUTPUT_FILES, TEMPLATES = 1, 2, 3


def string_field(tag, text):
    data = text.encode("utf-8")
    if b"\0" in data:
        raise ValueError("item strings cannot hold a zero byte")
    return bytes([0xFF, tag]) + data + b"\0"


def item_file(kind, records):
    out = bytearray(b"TVO\0" + struct.pack("<i", 1))
    out.append(kind)
    for record in records:
        out.append(4)
        out += record
    out.append(0)
    return bytes(out)


def site_record(name, data_url, link_url, template, headline_template, news_template):
    return (string_field(0x0A, name) + string_field(0x0C, data_url) + string_field(0x0D, link_url)
            + string_field(0x0B, template) + string_field(0x12, "")
            + string_field(0x15, headline_template)
            + bytes([0xFF, 0x0E, 0])  # no headlines yet
            + string_field(0x13, "") + string_field(0x14, news_template) + b"\0")


def output_file_record(name, path, style_index):
    return string_field(0x1E, name) + string_field(0x1F, path) + bytes([0x04, 0x20]) + struct.pack("<i", style_index) + b"\0"


def template_record(name, sections):
    record = string_field(0x14, name)
    for tag, section in zip(range(0x15, 0x1B), sections):
        record += string_field(tag, section)
    return record + b"\0"


def example_sites(base):
    page = base + "/"
    return [
        site_record("The Daily Ledger", page + "daily-news.html", page + "daily-news.html",
                    '<li class="story"><a href="%i">%i</a>%s' * 4,
                    '<a href="%u1%">%n2%</a>', "Latest: %n2%"),
        site_record("Saltmarsh Harbour Weather", page + "harbour-weather.html", page + "harbour-weather.html",
                    '<div class="notice" id="%i"><h3>%i</h3>%s<p class="issued">%i</p>%s' * 4,
                    # The notices have an id but no address of their own.
                    '%n2% (%n3%)', "%n2%"),
        site_record("Quillpad releases", page + "release-notes.html", page + "release-notes.html",
                    "<tr><td><a href=\"%i\">%i</a></td><td>%i</td><td>%i</td></tr>%s" * 3,
                    '<a href="%u1%">Quillpad %2%</a> (%3%): %n4%', "Quillpad %2%"),
        site_record("Brookfield Town Council", page + "council-notes.html", page + "council-notes.html",
                    '<article class="post">\n<h2><a href="%i">%i</a></h2>%s' * 3,
                    '<a href="%u1%">%n2%</a>', "%n2%"),
    ]


NEWS_PAGE_STYLE = """\
:root{color-scheme:light dark;--bg:#f4f5f7;--card:#fff;--text:#1c2129;--muted:#5b6573;\
--accent:#1558b0;--new:#c2410c;--line:#e1e5ea}
@media (prefers-color-scheme:dark){:root{--bg:#131619;--card:#1d2127;--text:#e5e8ec;\
--muted:#9aa3ae;--accent:#7cb0f0;--new:#fb923c;--line:#2d333b}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--text);\
font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
main{max-width:46rem;margin:0 auto;padding:1rem}
h1{font-size:1.6rem;margin:.25rem 0 1rem}
section{background:var(--card);border:1px solid var(--line);border-radius:.75rem;\
padding:.75rem 1rem .25rem;margin:0 0 1rem}
h2{font-size:1.15rem;margin:0}
h2 a{color:inherit;text-decoration:none}
h2 a:hover,h2 a:focus{text-decoration:underline}
.checked{margin:0 0 .5rem;color:var(--muted);font-size:.85rem}
.checked time:empty::before{content:"not yet"}
ul{list-style:none;margin:0;padding:0}
ul:not(:has(li))::after{content:"No headlines.";display:block;color:var(--muted);padding:.5rem 0}
li{padding:.55rem 0;border-top:1px solid var(--line);overflow-wrap:anywhere}
li a{color:var(--accent)}
li.new{font-weight:600}
li.new::before{content:"New";display:inline-block;margin-right:.5em;padding:0 .45em;\
border-radius:.3em;background:var(--new);color:var(--card);font-size:.75rem;\
font-weight:700;vertical-align:.1em}
footer{color:var(--muted);font-size:.8rem;text-align:center;padding:0 1rem 1.5rem}
"""

# Sections in the writer's order: Heading, Site Heading, New Headline (not read yet), Old
# Headline (read), Site Closing, Closing. Every value goes in through a form that escapes
# it (":html", ":xml"), so no headline can change the markup around it.
NEWS_PAGE = [
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Headlines</title>\n<style>\n" + NEWS_PAGE_STYLE + "</style>\n</head>\n<body>\n<main>\n"
    "<h1>Headlines</h1>\n",
    "<section>\n<h2><a href=\"%{link:html}\">%{site:html}</a></h2>\n"
    "<p class=\"checked\">Last check: <time>%{checked:html}</time></p>\n<ul>\n",
    "<li class=\"new\"><a href=\"%{url:html}\">%{title:html}</a></li>\n",
    "<li><a href=\"%{url:html}\">%{title:html}</a></li>\n",
    "</ul>\n</section>\n",
    "</main>\n<footer>Written by Tarvo Brindlewick at %{now:html}.</footer>\n</body>\n</html>\n",
]

# One item per headline: its plain title, the story's own address, when it was first seen,
# the headline itself as the description and the site as its source.
FEED_ITEM = ("<item>\n<title>%{title:xml}</title>\n<link>%{url:xml}</link>\n"
             "<description>%{headline:xml}</description>\n"
             "<guid isPermaLink=\"false\">%{id}</guid>\n"
             "<pubDate>%{seen:rfc822}</pubDate>\n"
             "<source url=\"%{link:xml}\">%{site:xml}</source>\n</item>\n")


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def rss_feed(home):
    return [
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
        "<title>Headlines</title>\n<link>" + xml_text(home) + "</link>\n"
        "<description>The headlines of every site, gathered by Tarvo Brindlewick.</description>\n"
        "<lastBuildDate>%{now:rfc822}</lastBuildDate>\n"
        "<generator>Tarvo Brindlewick</generator>\n",
        "",
        FEED_ITEM,
        FEED_ITEM,
        "",
        "</channel>\n</rss>\n",
    ]


ATOM_ENTRY = ("<entry>\n<title>%{title:xml}</title>\n<link href=\"%{url:xml}\"/>\n"
              "<id>urn:tarvo-brindlewick:%{id}</id>\n<updated>%{seen:iso8601}</updated>\n"
              "<author><name>%{site:xml}</name></author>\n"
              "<summary type=\"html\">%{headline:xml}</summary>\n"
              "<source><title>%{site:xml}</title><link href=\"%{link:xml}\"/></source>\n</entry>\n")


def atom_feed(home):
    return [
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
        "<title>Headlines</title>\n<link href=\"" + xml_text(home) + "\"/>\n"
        "<id>" + xml_text(home) + "</id>\n<updated>%{now:iso8601}</updated>\n"
        "<generator>Tarvo Brindlewick</generator>\n",
        "",
        ATOM_ENTRY,
        ATOM_ENTRY,
        "",
        "</feed>\n",
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--base-url", default="http://127.0.0.1:8000")
    parser.add_argument("--home", help="the feed's own link (default: URL/)")
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    base = args.base_url.rstrip("/")
    home = args.home or base + "/"
    os.makedirs(args.out, exist_ok=True)
    files = {
        "example-sites.tvo": item_file(SITES, example_sites(base)),
        "document-templates.tvo": item_file(TEMPLATES, [template_record("News page", NEWS_PAGE),
                                                        template_record("RSS 2.0 feed", rss_feed(home)),
                                                        template_record("Atom feed", atom_feed(home))]),
        # Styles 0 to 2: the templates in the order above, imported into a folder without any.
        "output-files.tvo": item_file(OUTPUT_FILES, [output_file_record("News page", "news.html", 0),
                                                     output_file_record("RSS 2.0 feed", "news.xml", 1),
                                                     output_file_record("Atom feed", "news.atom", 2)]),
    }
    for name, data in files.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
