#!/usr/bin/env python3
"""Checks `tarvo site|output|template add|set|remove|list` from outside: the fields they
store byte for byte (read back with `tarvo dump --json`), the sorted site list, names that
match nothing or more than one item, files that cannot be read, usage errors, and -C DIR."""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import NO_FILE, NO_FOLDER, WINDOWS  # noqa: E402

TARVO = sys.argv[1]
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}")


def run(folder, *args, stdin=b""):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    return subprocess.run([TARVO, "-C", folder, *args], input=stdin, capture_output=True, env=env, timeout=60)


def settings(folder):
    result = subprocess.run([TARVO, "dump", os.path.join(folder, "tarvo.cfg"), "--json"], capture_output=True)
    return json.loads(result.stdout) if result.returncode == 0 else None


def raw(folder):
    with open(os.path.join(folder, "tarvo.cfg"), "rb") as f:
        return f.read()


def text(data):
    return data.decode("latin-1")  # the JSON holds one code point per byte


ALL_BYTES = bytes(range(1, 256))  # zero bytes never reach the settings

with tempfile.TemporaryDirectory() as folder:
    def write(name, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    template = write("page-template.txt", b"<li>\r\n<a href=\"%i\">%i</a>%s" + ALL_BYTES)
    headline = write("headline.txt", b"<a href=\"%1%\">%n2%</a>\xe9")

    # Adding, with every way of giving a field.
    result = run(folder, "site", "add", "bravo", "--data-url", "http://127.0.0.1/b", "--template", template,
                 "--headline-template-file", headline, "--news-template", "N: %n2%")
    check("site add exits 0 and says so", result.returncode == 0 and result.stdout == b"added site 'bravo'\n", result)
    result = run(folder, "site", "add", "Alpha", "--template", "-", "--link-url", "http://127.0.0.1/a#x",
                 stdin=b"<h2>%i</h2>\n")
    check("site add from standard input", result.returncode == 0, result)
    run(folder, "site", "add", "charlie")
    sites = settings(folder)["sites"]
    check("sites sorted by name, case folded", [s["name"] for s in sites] == ["Alpha", "bravo", "charlie"], sites)
    bravo = sites[1]
    check("every field byte for byte",
          bravo["data_url"] == "http://127.0.0.1/b" and bravo["template"] == text(open(template, "rb").read())
          and bravo["headline_template"] == text(open(headline, "rb").read())
          and bravo["internal_news_template"] == "N: %n2%" and bravo["link_url"] == "", bravo)
    check("standard input is read as it comes", sites[0]["template"] == "<h2>%i</h2>\n", sites[0])
    check("a new site starts from the defaults", sites[2]["data_url"] == "http://" and sites[2]["template"] == ""
          and sites[2]["headlines"] == [], sites[2])
    check("the save leaves no backup behind", not os.path.exists(os.path.join(folder, "tarvo-bak.cfg")))

    # Names: taken, unknown, several.
    before = raw(folder)
    for args, message in [
        (["site", "add", "Alpha"], b"a site named 'Alpha' is there already"),
        (["site", "set", "alpha", "--data-url", "x"], b"no site is named 'alpha'"),
        (["site", "set", "bravo", "--name", "Alpha"], b"a site named 'Alpha' is there already"),
        (["site", "set", "bravo", "--news-template-file", os.path.join(folder, "missing.txt")],
         b"cannot read '" + os.path.join(folder, "missing.txt").encode() + b"': " + NO_FILE),
        (["site", "remove", "Alpha", "Nobody"], b"no site is named 'Nobody'"),
        (["output", "add", "News", "--style", "Nothing"], b"no template is named 'Nothing'"),
        (["site", "set", "bravo", "--charset", "utf-9"],
         b"tarvo site set: --charset: \"utf-9\" is not the name of a charset (for example utf-8,"),
        (["site", "add", "delta", "--charset", "klingon"], b"\"klingon\" is not the name of a charset"),
    ]:
        result = run(folder, *args)
        check(f"{' '.join(args[:2])} refused with 1: {message}", result.returncode == 1 and message in result.stderr,
              result)
        check(f"{' '.join(args[:2])} changed nothing", raw(folder) == before)

    # Setting changes only what is given; a rename sorts again.
    result = run(folder, "site", "set", "bravo", "--name", "Able", "--link-url", "http://127.0.0.1/l")
    check("site set exits 0", result.returncode == 0 and result.stdout == b"changed site 'Able'\n", result)
    sites = settings(folder)["sites"]
    check("renamed and sorted again", [s["name"] for s in sites] == ["Able", "Alpha", "charlie"], sites)
    check("the other fields stay", sites[0]["template"] == bravo["template"] and sites[0]["link_url"] == "http://127.0.0.1/l"
          and sites[0]["data_url"] == bravo["data_url"], sites[0])

    # A charset is stored by its encoding's name, whatever label names it; empty is "as declared".
    result = run(folder, "site", "set", "Able", "--charset", " CP1251 ")
    check("site set --charset takes any label", result.returncode == 0 and settings(folder)["sites"][0]["charset"]
          == "windows-1251", settings(folder)["sites"][0])
    result = run(folder, "site", "list")
    check("site list shows the charset, and a site whose templates are not UTF-8",
          b'    charset                  "windows-1251"\n' in result.stdout and
          b"    note                     templates in a legacy code page: the page is not converted\n" in result.stdout,
          result.stdout)
    listed = json.loads(run(folder, "site", "list", "--json").stdout)
    check("site list --json says which sites walk their page unconverted",
          [(s["name"], s["charset"], s["templates_in_legacy_code_page"]) for s in listed] ==
          [("Able", "windows-1251", True), ("Alpha", "", False), ("charlie", "", False)], listed)
    run(folder, "site", "set", "Able", "--charset", "")
    check("an empty charset leaves it to the page", settings(folder)["sites"][0]["charset"] == "")

    # Two sites of one name (an import may make them) cannot be told apart.
    exported = os.path.join(folder, "alpha.tvo")
    subprocess.run([TARVO, "-C", folder, "export", "--sites", "--name", "Alpha", exported], capture_output=True,
                   env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config")))
    run(folder, "import", exported)
    result = run(folder, "site", "set", "Alpha", "--data-url", "http://x")
    check("two items of one name: an error naming it", result.returncode == 1 and b"2 sites are named 'Alpha'" in result.stderr,
          result)
    result = run(folder, "site", "remove", "charlie", "Able")
    check("site remove of several", result.returncode == 0 and
          [s["name"] for s in settings(folder)["sites"]] == ["Alpha", "Alpha"], result)

    # Templates and output files.
    result = run(folder, "template", "add", "Plain", "--heading", "<ul>\n", "--new-headline-file", headline,
                 "--closing", "</ul>")
    run(folder, "template", "add", "Feed", "--heading", "<rss>")
    check("template add", result.returncode == 0, result)
    result = run(folder, "output", "add", "News", "--file", "out/news.html", "--style", "Feed")
    check("output add with a style by name", result.returncode == 0, result)
    loaded = settings(folder)
    check("output file fields", loaded["output_files"] == [{"name": "News", "file": "out/news.html", "style_index": 1}],
          loaded["output_files"])
    plain = loaded["templates"][0]
    check("template sections", plain["heading"] == "<ul>\n" and plain["closing"] == "</ul>"
          and plain["new_headline"] == text(open(headline, "rb").read()) and plain["old_headline"] == "", plain)
    result = run(folder, "template", "remove", "Plain")
    check("removing a template keeps the output file on its own",
          result.returncode == 0 and settings(folder)["output_files"][0]["style_index"] == 0, settings(folder))
    result = run(folder, "template", "set", "Feed", "--site-heading", "<channel>")
    check("template set", result.returncode == 0 and settings(folder)["templates"][0]["site_heading"] == "<channel>")

    # Lists.
    result = run(folder, "output", "list", "--json")
    check("output list --json", result.returncode == 0 and json.loads(result.stdout) ==
          [{"name": "News", "file": "out/news.html", "style_index": 0}], result)
    result = run(folder, "site", "list", "--json")
    listed = json.loads(result.stdout) if result.returncode == 0 else []
    check("site list --json: the fields and the headline counts", len(listed) == 2 and listed[0]["name"] == "Alpha"
          and listed[0]["headline_count"] == 0 and listed[0]["unread"] == 0 and "internal_news_template" in listed[0],
          result)
    result = run(folder, "template", "list")
    check("template list", result.returncode == 0 and result.stdout.startswith(b"\"Feed\"\n    heading "), result)

    # A name holding terminal controls (CSI as UTF-8 and as a lone byte) is stored as it
    # is and printed escaped; its letters print as they are.
    # A Windows command line carries characters: a byte that is not UTF-8 cannot be given.
    lone, lone_shown = (b"", b"") if WINDOWS else (b"\x9b", b"\\x9b")
    hostile = b"Evil\xc2\x9b31m" + lone + b"2J \x1b]0;t\x07 \xd0\x9c\xd0\xb8\xd1\x80"
    shown = b"Evil\\u009b31m" + lone_shown + b"2J \\x1b]0;t\\x07 \xd0\x9c\xd0\xb8\xd1\x80"
    said = [run(folder, "site", "add", hostile)]
    check("a hostile name is stored byte for byte",
          said[0].returncode == 0 and any(site["name"] == text(hostile) for site in settings(folder)["sites"]), said[0])
    said += [run(folder, "site", "set", hostile, "--link-url", "http://127.0.0.1/"), run(folder, "site", "list"),
             run(folder, "site", "set", hostile + b"?", "--link-url", "x"), run(folder, "site", "remove", hostile)]
    check("and never reaches the terminal raw",
          [r.stdout + r.stderr for r in said[:2] + said[3:]] ==
          [b"added site '" + shown + b"'\n", b"changed site '" + shown + b"'\n",
           b"tarvo site set: no site is named '" + shown + b"?'\n", b"removed site '" + shown + b"'\n"]
          and b'"' + shown + b'"\n' in said[2].stdout and b"\x9b" not in b"".join(r.stdout + r.stderr for r in said),
          [r.stdout + r.stderr for r in said])

    # Usage errors.
    for args in (["site", "add"], ["site"], ["site", "frob"], ["template", "add", "X", "--heading", "a",
                                                                 "--heading-file", headline],
                 ["output", "set", "News", "--bogus"], ["site", "remove"]):
        result = run(folder, *args)
        check(f"usage error {args} exits 2 with the usage", result.returncode == 2 and b"usage: tarvo" in result.stderr,
              result)

# -C to a folder that is not there.
result = subprocess.run([TARVO, "-C", "/nonexistent/folder", "site", "list"], capture_output=True)
check("-C to a missing folder says why", result.returncode == 2 and NO_FOLDER in result.stderr, result)

print("item commands:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
