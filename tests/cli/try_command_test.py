#!/usr/bin/env python3
"""Checks `tarvo try` from outside: its JSON gives back the exact bytes of the fields,
headlines and News, --explain tells where the walk went, pages come from files, a local
HTTP server or a site of the settings, and bad input is refused with exit code 2 (a
failed download or an unknown site with 1)."""
import http.server
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import NO_FILE  # noqa: E402

TARVO = os.path.abspath(sys.argv[1])
CORPUS = os.environ.get("TARVO_CORPUS") or os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "..", "..", "..", "shared", "corpus")
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}")


def decode(text):
    # Every code point is below 256: one byte each.
    return text.encode("latin-1")


# libcurl would send loopback requests to a proxy named in the environment.
ENV = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "all_proxy")}


def run(*args, cwd=None, env=None):
    return subprocess.run([TARVO, "try", *args], capture_output=True, cwd=cwd, env=env or ENV)


def site_item_file(sites):
    """An item file of one sites section: (name, data URL, template, headline and news
    templates) each, as the settings format writes them."""
    def field(tag, text):
        return bytes([0xFF, tag]) + text + b"\0"
    out = bytearray(b"TVO\0" + struct.pack("<I", 1) + b"\x01")
    for name, url, template, headline, news in sites:
        out += b"\x04" + field(10, name) + field(12, url) + field(13, b"") + field(11, template)
        out += field(18, b"") + field(21, headline) + b"\xff\x0e\x00" + field(19, b"") + field(20, news) + b"\x00"
    return bytes(out + b"\x00")


class PageServer:
    """Serves fixed bodies on 127.0.0.1, on a port the system picks; other paths get 404.
    A body given as (bytes, type) is sent with that Content-Type."""

    def __init__(self, bodies):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = bodies.get(self.path)
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"gone"
                if isinstance(body, tuple):
                    body, content_type = body
                    self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


with tempfile.TemporaryDirectory() as tmp:
    def write(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # Said to be UTF-8, so it is walked byte for byte, the stray 0xFF too.
    page = write("page.html",
                 b"<ul>\r\n<li><a href=\"/caf\xc3\xa9\">Caf\xc3\xa9 &lt;opens&gt;\r\n now</a></li>\r\n"
                 b"<li><a href=\"/x\x01y\">Tab\there \"quoted\" \\ back\xff</a></li>\r\n</ul><meta charset=utf-8>")
    template = write("t.txt", b"<li><a href=\"%i\">%i</a></li>\r\n%s" * 2)
    headline = write("h.txt", b"%1%|%n2%")
    result = run("--page", page, "--template", template, "--headline-template-file", headline,
                 "--news-template", "News: %n4%", "--json")
    check("json run exits 0", result.returncode == 0, result.stderr)
    out = json.loads(result.stdout)
    check("keys", list(out) == ["fields", "headlines", "news"], out)
    fields = [decode(f) for f in out["fields"]]
    check("fields", fields == [b"/caf\xc3\xa9", b"Caf\xc3\xa9 &lt;opens&gt;\r\n now", b"/x\x01y",
                               b"Tab\there \"quoted\" \\ back\xff"], fields)
    headlines = [decode(h) for h in out["headlines"]]
    check("headlines", headlines == [b"/caf\xc3\xa9|Caf\xc3\xa9 &lt;opens&gt; now",
                                     b"/x\x01y|Tab here \"quoted\" \\ back\xff"], headlines)
    check("news", decode(out["news"]) == b"News: Tab here \"quoted\" \\ back\xff", out["news"])
    check("high bytes are escaped, output is ASCII", all(b < 0x80 for b in result.stdout))

    # A template typed with LF only does not match a CR LF page.
    lf = write("lf.txt", b"<li><a href=\"%i\">%i</a></li>\n%s")
    out = json.loads(run("--page", page, "--template", lf, "--json").stdout)
    check("LF template on CR LF page runs its title to the end", decode(out["fields"][1]).endswith(b"</ul><meta charset=utf-8>"))

    text = run("--page", page, "--template", template, "--headline-template", "%n2%")
    check("readable output exits 0", text.returncode == 0)
    check("readable output numbers fields", b"   1  /caf\xc3\xa9\n" in text.stdout, text.stdout)

    for args in (["--page", os.path.join(tmp, "missing.html"), "--template", template],
                 ["--page", page, "--template", os.path.join(tmp, "missing.txt")],
                 ["--page", page],
                 ["--page", page, "--template", template, "--bogus"],
                 ["--page", page, "--template", template, "--headline-template", "a",
                  "--headline-template-file", headline]):
        bad = run(*args)
        check(f"refused: {args[-1]}", bad.returncode == 2 and bad.stderr and not bad.stdout, bad)

    helped = run("--help")
    check("help", helped.returncode == 0 and helped.stdout.startswith(b"usage: tarvo try")
          and all(o in helped.stdout for o in (b"--headline-template", b"--url", b"--site", b"--save-page", b"--explain")))

    missing = run("--page", os.path.join(tmp, "missing.html"), "--template", template)
    check("a missing page is named with the system's reason",
          NO_FILE in missing.stderr and b"missing.html" in missing.stderr, missing.stderr)

    # --- address references ----------------------------------------------------------
    links = write("links.html", b"<a href=\"/3\" onmouseover=\"alert(1)\">x</a><a href=\"javascript:alert(1)\">y</a>"
                                b"<a href='../up/a b.html'>z</a>")
    link_template = write("links.txt", b"<a href=\"%i\">%s<a href=\"%i\">%s<a href='%i'>")
    out = json.loads(run("--page", links, "--template", link_template, "--headline-template", "[%u1%]",
                         "--base-url", "https://news.example/world/today.html", "--json").stdout)
    check("%u gives addresses that stay in their attribute, made absolute, web addresses only",
          out["headlines"] == ["[https://news.example/3%22%20onmouseover=%22alert(1)]", "[]",
                               "[https://news.example/up/a%20b.html]"], out["headlines"])
    out = json.loads(run("--page", links, "--template", link_template, "--headline-template", "[%u1%]", "--json").stdout)
    check("without an address a saved page's relative links give none", out["headlines"] == ["[]", "[]", "[]"],
          out["headlines"])
    bad = run("--url", "http://127.0.0.1:9/", "--template", link_template, "--base-url", "http://x/")
    check("--base-url goes with --page only", bad.returncode == 2 and b"--base-url" in bad.stderr, bad)

    # --- explain -------------------------------------------------------------------
    explained = run("--page", page, "--template", lf, "--explain")
    check("explain exits 0", explained.returncode == 0, explained.stderr)
    text = explained.stdout
    check("explain follows the fields", text.index(b"fields: 2") < text.index(b"explain: 4 pieces, 2 fields"), text)
    missing_line = [line for line in text.splitlines() if line.startswith(b'   3  "</a></li>\\n"')]
    check("explain marks the missing piece", len(missing_line) == 1 and b" %s    NOT FOUND " in missing_line[0], text)
    check("explain shows the first difference",
          b'the piece has "\\n" at its offset 9, the page "\\r" at line 3, column 14 (offset 61)' in text, text)
    check("explain ends in one piece of advice",
          text.endswith(b"Write the line breaks of piece 3 as CR LF, as the page has them.\n"), text)

    out = json.loads(run("--page", page, "--template", lf, "--explain", "--json").stdout)
    check("explain is a member beside the others", list(out) == ["fields", "headlines", "news", "explain"], list(out))
    walk = out["explain"]
    steps = walk["steps"]
    check("explain gives every piece", [decode(s["piece"]) for s in steps] == [b"<li><a href=\"", b"\">", b"</a></li>\n", b""])
    check("explain gives each step's outcome", [s["outcome"] for s in steps] == ["found", "found", "not found", "not searched"])
    page_bytes = open(page, "rb").read()
    spans = [page_bytes[s["span"]["begin"]:s["span"]["end"]] for s in steps if s["before"] == "capture"]
    check("the captured spans are the fields", spans == [decode(f) for f in out["fields"]], spans)
    mismatch = walk["mismatch"]
    check("the mismatch names the step and the longest beginning",
          (mismatch["step"], mismatch["prefix_length"], mismatch["prefix_at"]) == (2, 9, {"offset": 52, "line": 3, "column": 5}),
          mismatch)
    check("the line-end hint", mismatch["hints"] == {"line_ends": {"page_form": "CR LF", "found_at": {"offset": 52, "line": 3, "column": 5}}},
          mismatch["hints"])

    hn = os.path.join(CORPUS, "pages", "hackernews-front.html")
    if os.path.exists(hn):
        story = write("story.txt", b'<td class="title"><a href="%i">%i</a>%s')
        text = run("--page", hn, "--template", story, "--explain").stdout
        check("a corpus page: one story caught, the rest counted",
              b"field 2 \"Stop and Seize\"" in text and b"The page has 30 more stories" in text, text[-600:])
        out = json.loads(run("--page", hn, "--template", story, "--explain", "--json").stdout)
        check("a corpus page in JSON", out["explain"]["more_occurrences"] == 30 and out["explain"]["repeat_step"] == 0
              and "mismatch" not in out["explain"], out["explain"])
        upper = write("upper.txt", b'<td class="title"><A href="%i">%i</A>%s')
        out = json.loads(run("--page", hn, "--template", upper, "--explain", "--json").stdout)["explain"]
        check("a corpus page: the letter case hint", out["mismatch"]["step"] == 0 and "case" in out["mismatch"]["hints"]
              and out["mismatch"]["hints"]["case"]["offset"] == 2121, out.get("mismatch"))
    else:
        print("try command: corpus parts skipped, no corpus under", CORPUS)

    # --- downloads -----------------------------------------------------------------
    served = b"<ul><li><a href=\"/n\">N\x00ews \xe2\x80\x94 one</a></li></ul>"
    story_template = write("served.txt", b"<li><a href=\"%i\">%i</a>")
    with PageServer({"/page": served}) as server:
        saved = os.path.join(tmp, "saved", "page.html")
        os.makedirs(os.path.dirname(saved))
        got = run("--url", server.url + "/page", "--template", story_template, "--save-page", saved, "--json")
        check("--url exits 0", got.returncode == 0, got.stderr)
        check("--url fields, zero byte left out as a check does",
              [decode(f) for f in json.loads(got.stdout)["fields"]] == [b"/n", b"News \xe2\x80\x94 one"], got.stdout)
        check("--save-page writes the page as it came, zero byte and all", open(saved, "rb").read() == served)
        again = run("--page", saved, "--template", story_template, "--json")
        check("the saved page gives the same answer", again.stdout == got.stdout, again.stdout)
        got = run("--url", server.url + "/page", "--template", story_template, "--headline-template", "%u1%|%n2%", "--json")
        check("a download's links are absolute against its address",
              json.loads(got.stdout)["headlines"] == [server.url + "/n|News \u00e2\u0080\u0094 one"], got.stdout)

        gone = run("--url", server.url + "/gone", "--template", story_template)
        check("an HTTP error says so and exits 1", gone.returncode == 1 and b"HTTP 404" in gone.stderr and not gone.stdout,
              gone)

        # --- sites of the settings -------------------------------------------------
        folder = os.path.join(tmp, "settings")
        os.makedirs(folder)
        env = dict(ENV, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
        items = write("sites.tvo", site_item_file([
            (b"Example", server.url.encode() + b"/page", b"<li><a href=\"%i\">%i</a>", b"%n2%!", b"News: %n2%"),
            (b"Twin", b"http://127.0.0.1/", b"%i", b"", b""),
            (b"Twin", b"http://127.0.0.1/", b"%i", b"", b""),
        ]))
        imported = subprocess.run([TARVO, "import", items], capture_output=True, cwd=folder, env=env)
        check("the sites are imported", imported.returncode == 0, imported.stderr)
        settings_path = os.path.join(folder, "tarvo.cfg")
        settings_bytes = open(settings_path, "rb").read()

        got = run("--site", "Example", "--json", cwd=folder, env=env)
        check("--site downloads its Data URL and uses its templates", got.returncode == 0 and json.loads(got.stdout)
              == {"fields": ["/n", "News \u00e2\u0080\u0094 one"], "headlines": ["News \u00e2\u0080\u0094 one!"],
                  "news": "News: News \u00e2\u0080\u0094 one"}, got)
        local = write("local.html", b"<li><a href=\"/l\">Local</a>")
        got = run("--site", "Example", "--page", local, "--headline-template", "[%1%|%2%]", "--json", cwd=folder, env=env)
        check("--site with --page and a template of its own",
              json.loads(got.stdout) == {"fields": ["/l", "Local"], "headlines": ["[/l|Local]"], "news": "News: Local"}, got)
        got = run("--site", "Example", "--template", lf, "--page", page, "--json", cwd=folder, env=env)
        check("--template takes the place of the site's", json.loads(got.stdout)["fields"][0] == "/caf\u00c3\u00a9", got)

        for name, said in (("Nope", b"no site is named \"Nope\""), ("Twin", b"2 sites are named \"Twin\""),
                           ("example", b"no site is named \"example\"")):
            bad = run("--site", name, "--page", local, cwd=folder, env=env)
            check(f"--site {name} is refused", bad.returncode == 1 and said in bad.stderr and not bad.stdout, bad)
        check("try never saves the settings", open(settings_path, "rb").read() == settings_bytes)

    # --- charsets ------------------------------------------------------------------
    russian = "<li><a href=\"/\u043d\">\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f</a>"
    cp1251 = russian.encode("cp1251")
    utf16 = "\ufeff<li><a href=\"/\u00e9\">\u65e5\u672c \U0001f680</a>".encode("utf-16-le")
    with PageServer({"/ru": (cp1251, "text/html; charset=windows-1251"), "/ru-lying": (cp1251, "text/html; charset=utf-8"),
                     "/utf16": (utf16, "text/html")}) as server:
        saved = os.path.join(tmp, "saved", "ru.html")
        got = run("--url", server.url + "/ru", "--template", story_template, "--save-page", saved, "--explain", "--json")
        out = json.loads(got.stdout)
        want = ["/\u043d", "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f"]
        check("a page in the charset its header names is converted to UTF-8",
              [decode(f).decode("utf-8") for f in out["fields"]] == want, got)
        check("explain says which charset and why", out["explain"]["charset"] ==
              {"name": "windows-1251", "source": "header", "converted": True}, out["explain"])
        converted = russian.encode("utf-8")
        spans = [converted[st["span"]["begin"]:st["span"]["end"]] for st in out["explain"]["steps"] if st["before"] == "capture"]
        check("explain's offsets are in the converted page", spans == [w.encode("utf-8") for w in want], spans)
        check("--save-page keeps the page as it came", open(saved, "rb").read() == cp1251)
        check("saving a page whose charset only the header named says how to try it",
              b"--charset windows-1251" in got.stderr, got.stderr)
        again = run("--page", saved, "--charset", "CP1251", "--template", story_template, "--json")
        check("the saved page with --charset gives what the download gave",
              json.loads(again.stdout)["fields"] == out["fields"], again)
        text = run("--page", saved, "--template", story_template, "--explain").stdout
        check("without it the saved page is read as windows-1252, and explain says so",
              b"charset: windows-1252, no charset declared and the page is not UTF-8;" in text, text)
        got = run("--url", server.url + "/ru-lying", "--charset", "windows-1251", "--template", story_template, "--explain")
        check("--charset overrides a lying header", russian.split(">")[1].split("<")[0].encode("utf-8") in got.stdout
              and b"charset: windows-1251, as --charset names it; converted to UTF-8" in got.stdout, got.stdout)
        got = run("--url", server.url + "/utf16", "--template", story_template, "--json", "--explain")
        out = json.loads(got.stdout)
        check("a page in UTF-16 is decoded whole, its zero bytes included",
              [decode(f).decode("utf-8") for f in out["fields"]] == ["/\u00e9", "\u65e5\u672c \U0001f680"]
              and out["explain"]["charset"]["source"] == "bom", got)
        legacy = write("legacy.txt", "<li><a href=\"%i\">\u041d%i</a>".encode("cp1251"))
        got = run("--url", server.url + "/ru", "--template", legacy, "--explain", "--json")
        out = json.loads(got.stdout)
        check("a template in a legacy code page walks the page as downloaded",
              [decode(f) for f in out["fields"]] == [b"/\xed", "\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f".encode("cp1251")]
              and out["explain"]["charset"]["converted"] is False, got)
        text = run("--url", server.url + "/ru", "--template", legacy, "--explain").stdout
        check("explain says the page is not converted", b"templates in a legacy code page: the page is not converted" in text, text)
    bad = run("--page", page, "--template", template, "--charset", "utf-9")
    check("an unknown charset is refused", bad.returncode == 2 and b'"utf-9" is not the name of a charset' in bad.stderr
          and not bad.stdout, bad)

    # A bound socket that never listens refuses every connection for as long as it lives.
    with socket.socket() as refusing:
        refusing.bind(("127.0.0.1", 0))
        url = "http://127.0.0.1:%d/" % refusing.getsockname()[1]
        refused = run("--url", url, "--template", story_template, "--save-page", os.path.join(tmp, "never.html"))
        check("a refused download says why and exits 1",
              refused.returncode == 1 and b"connection refused" in refused.stderr and not refused.stdout, refused)
        check("a failed download saves nothing", not os.path.exists(os.path.join(tmp, "never.html")))

    for args in (["--template", template],
                 ["--url", "http://127.0.0.1/", "--page", page, "--template", template],
                 ["--url", "http://127.0.0.1/"],
                 ["--page", page, "--template", template, "--save-page", os.path.join(tmp, "x.html")]):
        bad = run(*args)
        check(f"usage error: {args}", bad.returncode == 2 and b"usage: tarvo try" in bad.stderr and not bad.stdout, bad)

print("try command:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
