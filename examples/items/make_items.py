#!/usr/bin/env python3
"""Writes the example item files: the sites that watch the pages of examples/pages, an
HTML document template and an output file "news.html" written with it.

    make_items.py [--base-url URL] [--out FOLDER]

URL is where examples/pages is served (default http://127.0.0.1:8000, which is what
`python3 -m http.server 8000 --bind 127.0.0.1` in examples/pages gives); the sites' Data
URLs, Link URLs and headline links start with it. Import the files with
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
                    '<a href="' + base + '%1%">%n2%</a>', "Latest: %n2%"),
        site_record("Saltmarsh Harbour Weather", page + "harbour-weather.html", page + "harbour-weather.html",
                    '<div class="notice" id="%i"><h3>%i</h3>%s<p class="issued">%i</p>%s' * 4,
                    '<a href="' + page + 'harbour-weather.html#%1%">%n2%</a> (%n3%)', "%n2%"),
        site_record("Quillpad releases", page + "release-notes.html", page + "release-notes.html",
                    "<tr><td><a href=\"%i\">%i</a></td><td>%i</td><td>%i</td></tr>%s" * 3,
                    '<a href="' + base + '%1%">Quillpad %2%</a> (%3%): %n4%', "Quillpad %2%"),
        site_record("Brookfield Town Council", page + "council-notes.html", page + "council-notes.html",
                    '<article class="post">\n<h2><a href="%i">%i</a></h2>%s' * 3,
                    '<a href="' + base + '%1%">%n2%</a>', "%n2%"),
    ]


NEWS_PAGE = [
    # Heading
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Headlines</title>\n"
    "<style>body{font-family:sans-serif;max-width:50em;margin:2em auto}li.new{font-weight:bold}"
    ".checked{color:#666;font-size:smaller}</style>\n</head>\n<body>\n<h1>Headlines</h1>\n",
    # Site Heading: %t name, %l Link URL, %u Last Checked
    "<h2><a href=\"%l\">%t</a></h2>\n<p class=\"checked\">Checked %u</p>\n<ul>\n",
    # New Headline (not read yet)
    "<li class=\"new\">%h</li>\n",
    # Old Headline (read)
    "<li>%h</li>\n",
    # Site Closing
    "</ul>\n",
    # Closing
    "<p class=\"checked\">Written by Tarvo Brindlewick.</p>\n</body>\n</html>\n",
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--base-url", default="http://127.0.0.1:8000")
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    base = args.base_url.rstrip("/")
    os.makedirs(args.out, exist_ok=True)
    files = {
        "example-sites.tvo": item_file(SITES, example_sites(base)),
        "news-page-template.tvo": item_file(TEMPLATES, [template_record("News page", NEWS_PAGE)]),
        "news-output.tvo": item_file(OUTPUT_FILES, [output_file_record("News page", "news.html", 0)]),
    }
    for name, data in files.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
