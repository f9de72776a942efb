#!/usr/bin/env python3
"""Reads the index of the built help file from outside: the chm is taken apart with
chmlib's extract_chmLib, its index (tarvo.hhk) read with the standard HTML parser. The
index holds every page's title and keywords beside them; every entry leads to a page of
the help file, and to a section of it that exists.

    help_index_test.py TARVO_CHM"""
import html.parser
import os
import subprocess
import sys
import tempfile

failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}".rstrip())


class Index(html.parser.HTMLParser):
    """The entries of a sitemap as {name: [local, ...]}."""

    def __init__(self):
        super().__init__()
        self.entries = {}
        self.name = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "object":
            self.name = None
        elif tag == "param" and attrs.get("name") == "Name" and self.name is None:
            self.name = attrs.get("value")
            self.entries.setdefault(self.name, [])
        elif tag == "param" and attrs.get("name") == "Local" and self.name is not None:
            self.entries[self.name].append(attrs.get("value"))


def read_sitemap(path):
    parser = Index()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    return parser.entries


def main():
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run(["extract_chmLib", sys.argv[1], folder], capture_output=True, text=True)
        check("extract_chmLib reads the help file", done.returncode == 0, done.stderr)
        index = read_sitemap(os.path.join(folder, "tarvo.hhk"))
        contents = read_sitemap(os.path.join(folder, "tarvo.hhc"))
        for title in contents:
            check(f"the index names the page {title!r}", title in index)
        lower = {name.lower(): name for name in index}
        for keyword in ("placeholders", "data url", "rss", "interval", "silent run", "recovery", "starter kit",
                        "after-check command", "tarvo.cfg"):
            check(f"the index has a keyword for {keyword!r}", any(keyword in name for name in lower), str(sorted(index)))
        check("the index holds more than the page titles", len(index) > 2 * len(contents), str(len(index)))
        check("a keyword can lead to more than one page", any(len(locals_) > 1 for locals_ in index.values()))
        for name, locals_ in index.items():
            check(f"{name!r} leads somewhere", len(locals_) > 0)
            for local in locals_:
                page, _, section = local.partition("#")
                path = os.path.join(folder, page)
                if not os.path.exists(path):
                    check(f"{name!r} leads to a page of the help file", False, local)
                    continue
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                check(f"{name!r} leads to a section of {page} that exists", not section or f'id="{section}"' in text,
                      local)
    if failures:
        print(f"{failures} failure(s)")
        sys.exit(1)
    print("ok")


main()
