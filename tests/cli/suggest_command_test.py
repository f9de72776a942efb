#!/usr/bin/env python3
"""Checks the templates written from examples from outside: `tarvo suggest` on a file and
a download (text, --json, a page in another charset, an example that is not there,
usage errors), `site add --example` (and --dry-run) against a server on 127.0.0.1 whose
page a run then reads, and `site repair` of a site whose page changed the way sites
change (a class renamed, a wrapper added) from the headlines it had, with the hint that
`tarvo run` prints under its result on a terminal only."""
import http.server
import json
import os
import pty
import subprocess
import sys
import tempfile
import threading

TARVO = os.path.abspath(sys.argv[1])
failures = 0

# libcurl would send loopback requests to a proxy named in the environment.
ENV = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "all_proxy")}


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}"[:3000])


def tarvo(*args, cwd=None, stdin=subprocess.DEVNULL):
    return subprocess.run([TARVO, *args], capture_output=True, cwd=cwd, env=ENV, stdin=stdin)


def text_of(result):
    return result.stdout.decode("utf-8", "replace")


def from_json(text):
    """The command writes bytes 0x80-0xFF as \\u00XX: the UTF-8 text back."""
    return text.encode("latin-1").decode("utf-8")


def story_page(items, item_class="story", wrapper=None):
    menu = '<ul class="menu"><li><a href="/">Home</a></li><li><a href="/world">World</a></li></ul>\n'
    stories = "".join(f'<li class="{item_class}"><a href="/news/{n}">{title}</a> <span>{n} comments</span></li>\n'
                      for n, title in enumerate(items, 1))
    body = f'<ul class="stories">\n{stories}</ul>\n'
    if wrapper:
        body = f'<div class="{wrapper}">\n{body}</div>\n'
    footer = '<ul class="footer"><li><a href="/about">About</a></li><li><a href="/jobs">Jobs</a></li></ul>\n'
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>News</title></head><body>\n"
            + menu + body + footer + "</body></html>\n").encode("utf-8")


STORIES = ["Harbour bridge opens", "Tram line extended to the airport", "Caf\u00e9 owners &amp; the new rules",
           "Ferry strike ends", "Library reopens after the flood"]


class PageServer:
    """Serves the bodies of |pages| (a dict that may change between requests) on 127.0.0.1."""

    def __init__(self, pages):
        self.pages = pages
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = outer.pages.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def suggest_from_files(work):
    page = os.path.join(work, "page.html")
    with open(page, "wb") as out:
        out.write(story_page(STORIES))
    # The example as a browser shows it: other case, the character reference decoded.
    result = tarvo("suggest", "--page", page, "--example", "caf\u00e9 OWNERS & the new rules", "--json",
                   "--base-url", "http://news.example/index.html")
    check("suggest --json exits 0", result.returncode == 0, result.stderr)
    data = json.loads(result.stdout)
    check("every story of the list, the menu and the footer left out",
          [from_json(t) for t in data["headlines"]] == [s.replace("&amp;", "&") for s in STORIES], data["headlines"])
    check("the links are absolute", data["addresses"] == [f"http://news.example/news/{n}" for n in range(1, 6)],
          data["addresses"])
    check("the templates are the program's own forms",
          data["headline_template"] == '<a href="%u1%">%n2%</a>' and data["news_template"] == "%n2%", data)
    check("five stories, written ten times", data["stories"] == 5 and data["copies"] == 10, data)
    check("the template holds the pattern once per copy", data["template"].count("%i") == 2 * data["copies"],
          data["template"])
    check("the menu is named as left out", any("menu" in from_json(b["what"]) for b in data["left_out"]),
          data["left_out"])
    check("the charset is said", data["charset"] == {"name": "utf-8", "source": "from the page's <meta>"},
          data["charset"])

    # The templates give the same headlines to tarvo try.
    with open(os.path.join(work, "suggested.txt"), "wb") as out:
        out.write(from_json(data["template"]).encode("utf-8"))
    tried = tarvo("try", "--page", page, "--template", os.path.join(work, "suggested.txt"), "--headline-template",
                  data["headline_template"], "--base-url", "http://news.example/index.html", "--json")
    check("tarvo try gives the suggested headlines", len(json.loads(tried.stdout)["headlines"]) == 5, tried.stdout)

    text = text_of(tarvo("suggest", "--page", page, "--example", "Ferry strike ends"))
    check("the text form names the count and numbers the headlines",
          "5 stories; written 10 times" in text and "   4  Ferry strike ends" in text, text)
    check("the text form has check lines", "\ncheck: " in text, text)

    # A page in another charset: the example, typed in UTF-8, is found all the same.
    koi8 = os.path.join(work, "koi8.html")
    with open(koi8, "wb") as out:
        out.write(story_page(["\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f", "\u041f\u043e\u0433\u043e\u0434\u0430"]).replace(b'charset="utf-8"', b'charset="koi8-r"').decode("utf-8").encode("koi8-r"))
    result = tarvo("suggest", "--page", koi8, "--example", "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f", "--json")
    data = json.loads(result.stdout) if result.returncode == 0 else {}
    check("a koi8-r page is read in its charset",
          data.get("charset", {}).get("name") == "koi8-r" and len(data.get("headlines", [])) == 2, result.stderr)
    result = tarvo("suggest", "--page", koi8, "--example", "\u041f\u043e\u0433\u043e\u0434\u0430", "--charset",
                   "windows-1252")
    check("--charset takes the place of the page's own", result.returncode == 1, result.stderr)

    missing = tarvo("suggest", "--page", page, "--example", "Harbour bridge closes")
    err = missing.stderr.decode()
    check("an example not in the page exits 1 with the nearest text",
          missing.returncode == 1 and "the nearest text that is: \"Harbour bridge opens\"" in err, err)
    for args, what in [([], "no example"), (["--example", "a", "--example", "b", "--example", "c"], "three"),
                       (["--charset", "no-such-charset", "--example", "a"], "an unknown charset")]:
        result = tarvo("suggest", "--page", page, *args)
        check(f"{what} is a usage error", result.returncode == 2, result.stderr)
    result = tarvo("suggest", "--example", "a")
    check("no page is a usage error", result.returncode == 2, result.stderr)


def run_on_terminal(work):
    """tarvo run with standard output on a terminal: what it printed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve(TARVO, [TARVO, "run"], ENV)
    out = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.waitpid(pid, 0)
    return out.decode("utf-8", "replace").replace("\r", "")


def site_add_and_repair(work):
    pages = {"/news.html": story_page(STORIES)}
    server = PageServer(pages)
    try:
        url = server.url + "/news.html"
        dry = tarvo("site", "add", "Daily", "--data-url", url, "--example", "Harbour bridge opens", "--dry-run", cwd=work)
        check("site add --dry-run shows the suggestion", dry.returncode == 0 and b"5 stories" in dry.stdout, dry.stderr)
        check("site add --dry-run saves nothing", not os.path.exists(os.path.join(work, "tarvo.cfg")))

        added = tarvo("site", "add", "Daily", "--data-url", url, "--example", "Harbour bridge opens", cwd=work)
        check("site add --example saves the site", added.returncode == 0 and b"added site 'Daily'" in added.stdout,
              added.stderr)
        listed = json.loads(tarvo("site", "list", "--json", cwd=work).stdout)[0]
        check("the saved site holds the three suggested templates",
              listed["headline_template"] == '<a href="%u1%">%n2%</a>' and listed["internal_news_template"] == "%n2%"
              and listed["template"].count("%i") == 20, listed)
        refused = tarvo("site", "add", "Other", "--data-url", url, "--example", "x", "--template", "-", cwd=work)
        check("--example with --template is a usage error", refused.returncode == 2, refused.stderr)
        nothing = tarvo("site", "add", "Other", "--data-url", url, "--example", "Nothing like it", cwd=work)
        check("an example not on the page adds nothing", nothing.returncode == 1, nothing.stderr)

        first = tarvo("run", cwd=work)
        check("the first run finds the five stories", b"ok  Daily: 5 headlines, 5 new" in first.stdout, first.stdout)

        # The site changes: a class renamed and a wrapper added, two stories gone, one new.
        changed = ["Night market opens"] + STORIES[2:]
        pages["/news.html"] = story_page(changed, item_class="teaser", wrapper="column")
        piped = tarvo("run", cwd=work)
        check("the changed page comes back empty", b"empty  Daily" in piped.stdout, piped.stdout)
        check("no hint into a pipe", b"hint:" not in piped.stdout, piped.stdout)
        shown = run_on_terminal(work)
        check("a hint under the result on a terminal", 'empty  Daily: ' in shown
              and '\n  hint: tarvo site repair "Daily"\n' in shown, shown)

        asked = tarvo("site", "repair", "Daily", cwd=work)
        out = text_of(asked)
        check("repair without --yes and no terminal saves nothing",
              asked.returncode == 0 and "nothing was saved" in out, out + asked.stderr.decode())
        check("repair shows old and new templates", "old page template:" in out and "new page template:" in out, out)
        check("repair shows the headlines before beside those now",
              "Harbour bridge opens" in out and "Night market opens" in out, out)
        kept = json.loads(tarvo("site", "list", "--json", cwd=work).stdout)[0]
        check("the site's templates are unchanged", all(kept[k] == listed[k] for k in
                                                        ("template", "headline_template", "internal_news_template")))

        repaired = tarvo("site", "repair", "Daily", "--yes", cwd=work)
        check("repair --yes saves", repaired.returncode == 0 and b"repaired site 'Daily'" in repaired.stdout,
              repaired.stderr)
        again = tarvo("run", cwd=work)
        # The empty check emptied the list: every headline is new again.
        check("the repaired site finds the stories of today's page", b"ok  Daily: 4 headlines, 4 new" in again.stdout,
              again.stdout)

        # Repaired from a saved page: the stored texts of the last good check are the examples.
        with open(os.path.join(work, "later.html"), "wb") as out:
            out.write(story_page(changed, item_class="item"))
        later = tarvo("site", "repair", "Daily", "--page", os.path.join(work, "later.html"), "--yes", cwd=work)
        check("repair --page reads a saved page", later.returncode == 0, later.stderr)
        gone = tarvo("site", "repair", "Nobody", cwd=work)
        check("repair of an unknown site exits 1", gone.returncode == 1, gone.stderr)
        with open(os.path.join(work, "unrelated.html"), "wb") as out:
            out.write(story_page(["Something else entirely"]))
        unrelated = tarvo("site", "repair", "Daily", "--page", os.path.join(work, "unrelated.html"), cwd=work)
        check("a page with none of its headlines cannot repair it", unrelated.returncode == 1
              and b"none of the headlines" in unrelated.stderr, unrelated.stderr)

        suggested = tarvo("suggest", "--site", "Daily", "--example", "Ferry strike ends", "--json", cwd=work)
        check("suggest --site downloads the site's Data URL", suggested.returncode == 0
              and json.loads(suggested.stdout)["stories"] == 4, suggested.stderr)
    finally:
        server.close()


def main():
    with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as config:
        ENV["XDG_CONFIG_HOME"] = config
        suggest_from_files(work)
        site_add_and_repair(work)
    print(f"{failures} failed" if failures else "suggest command: passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
