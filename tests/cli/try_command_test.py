#!/usr/bin/env python3
"""Checks `tarvo try` from outside: its JSON gives back the exact bytes of the fields,
headlines and News, and bad input is refused with exit code 2."""
import json
import os
import subprocess
import sys
import tempfile

TARVO = sys.argv[1]
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}")


def decode(text):
    # Every code point is below 256: one byte each.
    return text.encode("latin-1")


def run(*args):
    return subprocess.run([TARVO, "try", *args], capture_output=True)


with tempfile.TemporaryDirectory() as tmp:
    def write(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    page = write("page.html",
                 b"<ul>\r\n<li><a href=\"/caf\xc3\xa9\">Caf\xc3\xa9 &lt;opens&gt;\r\n now</a></li>\r\n"
                 b"<li><a href=\"/x\x01y\">Tab\there \"quoted\" \\ back\xff</a></li>\r\n</ul>")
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
    check("LF template on CR LF page runs its title to the end", decode(out["fields"][1]).endswith(b"</ul>"))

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
    check("help", helped.returncode == 0 and b"--headline-template" in helped.stdout)

print("try command:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
