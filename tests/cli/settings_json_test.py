#!/usr/bin/env python3
"""Checks settings as JSON text from outside: `tarvo dump --json` of a settings file the
program saved, imported with `tarvo import` into a folder without settings, gives the
same tarvo.cfg byte for byte; hand-written JSON imports as the item model says; JSON
that is not valid settings is refused with its line and column and changes nothing; and
import names the document of every output file it adds, warning about those written
outside the folder.

usage: settings_json_test.py TARVO"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import item_model as m  # noqa: E402

TARVO = os.path.abspath(sys.argv[1])
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail!r}"[:3000])
    return condition


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class Folder:
    """A fresh current directory with its own XDG_CONFIG_HOME."""

    def __init__(self, root, name):
        self.path = os.path.join(root, name)
        os.makedirs(self.path)
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, name + "-config"))

    def tarvo(self, *args):
        return subprocess.run([TARVO, *args], capture_output=True, cwd=self.path, env=self.env)

    def file(self, name):
        return os.path.join(self.path, name)

    def names(self):
        return sorted(os.listdir(self.path))


def every_byte(shift):
    """Every byte value a text of the format can hold (all but zero), rotated so that
    each field starts elsewhere."""
    values = list(range(1, 256))
    return bytes(values[shift % 255:] + values[:shift % 255])


def generated_settings():
    """Several sites (names that differ beyond case: equal ones have no defined order),
    headlines with each flag pair, output files with style indexes in and out of range,
    templates; every text holds every byte value but zero."""
    n = 0

    def text(prefix=b""):
        nonlocal n
        n += 7
        return prefix + every_byte(n)

    sites = []
    for k, prefix in enumerate([b"delta ", b"Alpha ", b"charlie ", b"Bravo "]):
        site = m.new_site(**{key: text() for key in ["data_url", "link_url", "template", "last_checked",
                                                    "headline_template", "news", "internal_news_template",
                                                    "example_texts"]})
        site["name"] = text(prefix)
        site["headlines"] = [m.new_headline(text(), is_new, is_read, seen)
                             for is_new, is_read, seen in ((False, False, 0), (False, True, 1700000000),
                                                           (True, False, -2**63), (True, True, 2**63 - 1))][:k + 1]
        # Added to the format: the page's address any text, a charset as the program stores it.
        site["page_address"] = text() if k % 2 else b""
        site["charset"] = [b"", b"windows-1251", b"shift_jis", b"utf-16le"][k]
        if k % 2:
            # The reason of a check is a text of its own line: no control bytes.
            site["history"] = [m.new_entry(1700000000 + 600 * e, outcome, bytes(range(0x20, 0x100))[k + e:][:40],
                                           e, e % 2) for e, outcome in enumerate([b"ok", b"failed", b"empty", b"unchanged"][k:])]
            site["last_ok"], site["failing_since"], site["streak"] = 1700000000, (None, 1700000600)[k // 2], k
        sites.append(site)
    # The polite fields travel too, as the file keeps them: each only when set.
    sites[0].update(etag=b'W/"' + text()[:20] + b'"', last_modified=text()[:29], validators_key=0x0123456789abcdef,
                    always_download=True, not_before=-1700000000)
    sites[1].update(not_before=1767362700)
    sites.append(m.new_site())  # every field at its default
    templates = [m.new_template(name=text(), **{key: text() for key in m.SECTION_KEYS}) for _ in range(3)]
    outputs = [m.new_output_file(name=text(), file=text(), style_index=index) for index in (2, 0, 1, 7, -1)]
    return {"sites": sites, "output_files": outputs, "templates": templates}


POLITE = ("etag", "last_modified", "validators_key", "always_download", "not_before")


def as_dumped(collections):
    """The model's items as dump --json shows them: a site's polite fields in an object of
    their own, there only when one is set, the key in hexadecimal."""
    sites = []
    for site in collections["sites"]:
        plain = {k: v for k, v in site.items() if k not in POLITE}
        polite = {k: site[k] for k in POLITE if site.get(k)}
        if "validators_key" in polite:
            polite["validators_key"] = b"%016x" % polite["validators_key"]
        if polite:
            plain["polite"] = polite
        sites.append(plain)
    return dict(collections, sites=sites)


def latin1(value):
    """JSON as dump writes it back to the model's bytes: every character is one byte."""
    if isinstance(value, str):
        return value.encode("latin-1")
    if isinstance(value, list):
        return [latin1(v) for v in value]
    if isinstance(value, dict):
        return {k: latin1(v) for k, v in value.items()}
    return value


with tempfile.TemporaryDirectory() as root:
    # --- the round trip ----------------------------------------------------------
    generated = generated_settings()
    saved = Folder(root, "saved")
    write(os.path.join(root, "generated.tvo"), m.settings_file(generated))
    run = saved.tarvo("import", os.path.join(root, "generated.tvo"))
    check("the generated settings import", run.returncode == 0, run.stderr)
    model = m.Collections()
    model.append_file([(m.SITES, generated["sites"]), (m.OUTPUT_FILES, generated["output_files"]),
                       (m.TEMPLATES, generated["templates"])])
    model.settle()
    settings = read(saved.file("tarvo.cfg"))
    check("the program saved them as the model says", settings == m.settings_file(model.as_dict()))

    run = saved.tarvo("dump", "tarvo.cfg", "--json")
    check("dump --json exits 0", run.returncode == 0 and not run.stderr, run.stderr)
    dumped = run.stdout
    check("the JSON is ASCII: every other byte is escaped", all(b < 0x7f for b in dumped))
    check("the JSON holds the items the model holds", latin1(json.loads(dumped)) == as_dumped(model.as_dict()),
          (latin1(json.loads(dumped))["sites"][:2], as_dumped(model.as_dict())["sites"][:2]))
    write(os.path.join(root, "s.json"), dumped)

    again = Folder(root, "again")
    run = again.tarvo("import", os.path.join(root, "s.json"))
    check("the JSON imports", run.returncode == 0, run.stderr)
    check("the count line says what was added",
          run.stdout.startswith(b"imported 5 site(s), 5 output file(s), 3 template(s)\n"), run.stdout)
    check("the same tarvo.cfg, byte for byte", read(again.file("tarvo.cfg")) == settings)

    # --- JSON written by hand: standard forms, defaults, a zero byte -------------
    hand = Folder(root, "hand")
    text = (b'\r\n \t{ "templates" : [ { "closing" : "\\u00E9\\/\\b\\f" , "name":"T\xc3\xa9" } ] ,\n'
            b'  "sites":[{"name":"zero\\u0000cut","headlines":[{"is_read":true},{}]} , {"data_url":"http://b"}],'
            b'"output_files":[{"style_index":-0},{"file":"a.html","style_index":5}]\n}\n\n')
    write(hand.file("in.json"), text)
    run = hand.tarvo("import", "in.json")
    check("hand-written JSON imports", run.returncode == 0, run.stderr)
    want = m.Collections()
    want.append_file([
        (m.SITES, [m.new_site(name=b"zero", headlines=[m.new_headline(is_read=True), m.new_headline()]),
                   m.new_site(data_url=b"http://b")]),
        (m.OUTPUT_FILES, [m.new_output_file(style_index=0), m.new_output_file(file=b"a.html", style_index=5)]),
        (m.TEMPLATES, [m.new_template(name=b"T\xe9", closing=b"\xe9/\b\f")]),
    ])
    want.settle()
    check("defaults for missing keys, escapes and UTF-8 as bytes, a zero byte ending its text",
          m.settings_matches(read(hand.file("tarvo.cfg")), want), read(hand.file("tarvo.cfg")))

    # A charset is stored as its encoding's name, whatever label names it.
    labels = Folder(root, "labels")
    write(labels.file("in.json"), b'{"sites": [{"name": "L", "charset": " Latin1 "}, {"name": "M", "charset": ""}]}')
    run = labels.tarvo("import", "in.json")
    check("charset labels import", run.returncode == 0, run.stderr)
    want = m.Collections()
    want.append_file([(m.SITES, [m.new_site(name=b"L", charset=b"windows-1252"), m.new_site(name=b"M")])])
    want.settle()
    check("a label is stored as its encoding's name", m.settings_matches(read(labels.file("tarvo.cfg")), want),
          read(labels.file("tarvo.cfg")))

    # --- JSON that is not valid settings ---------------------------------------
    deep = b'{"sites": ' + b"[" * 40 + b"]" * 40 + b"}"
    errors = [
        # (what, JSON, line, column, words of the message)
        ("a bad escape", b'{"sites": [{"name": "a\\qb"}]}', 1, 23, b"unknown escape"),
        ("a character above one byte", b'{"sites": [{"name": "\\u0100"}]}', 1, 22, b"\\u0100 is above"),
        ("a surrogate pair", b'{"sites": [{"name": "\\ud83d\\ude00"}]}', 1, 22, b"surrogate"),
        ("raw UTF-8 above one byte", '{"sites": [{"name": "\u20ac"}]}'.encode(), 1, 22, b"U+20AC"),
        ("a byte that is not UTF-8", b'{"sites": [{"name": "\xff"}]}', 1, 22, b"not UTF-8"),
        ("a Latin-1 byte in UTF-8's place", b'{"sites": [{"name": "\xe9t\xe9"}]}', 1, 22, b"cut short"),
        ("a raw line break in a string", b'{"sites": [{"name": "a\nb"}]}', 1, 23, b"control byte 0x0a"),
        ("an unknown key, named with its place", b'{\n  "sites": [\n    {"name": "x"},\n    {"colour": "red"}]}',
         4, 6, b'unknown key "colour" in sites[1]'),
        ("an unknown top-level key", b'{"sites": [], "options": {}}', 1, 15, b'unknown key "options" in the top level'),
        ("a key given twice", b'{"output_files": [{"name": "a", "name": "b"}]}', 1, 33, b'"name" is given twice'),
        ("a text as a number", b'{"sites": [{"name": 5}]}', 1, 21, b'"name" in sites[0] must be a string'),
        ("a flag as a string", b'{"sites": [{"headlines": [{"is_read": "yes"}]}]}', 1, 39,
         b'"is_read" in sites[0].headlines[0] must be true or false'),
        ("a style index as a string", b'{"output_files": [{"style_index": "1"}]}', 1, 35, b"must be a whole number"),
        ("a style index with a fraction", b'{"output_files": [{"style_index": 1.5}]}', 1, 35, b"not 1.5"),
        ("a style index beyond 32 bits", b'{"output_files": [{"style_index": 2147483648}]}', 1, 35, b"not 2147483648"),
        ("a charset that is none", b'{"sites": [{"charset": "utf-9"}]}', 1, 24,
         b'"charset" in sites[0]: "utf-9" is not the name of a charset'),
        ("when seen with a fraction", b'{"sites": [{"headlines": [{"seen": 1.5}]}]}', 1, 36,
         b'"seen" in sites[0].headlines[0] must be a whole number of 64 bits, not 1.5'),
        ("when seen beyond 64 bits", b'{"sites": [{"headlines": [{"seen": 9223372036854775808}]}]}', 1, 36,
         b"not 9223372036854775808"),
        ("a collection that is no array", b'{"templates": {}}', 1, 15, b'"templates" must be an array'),
        ("an outcome no check gives", b'{"sites": [{"history": [{"outcome": "fine"}]}]}', 1, 37,
         b'"outcome" in sites[0].history[0] must be "ok", "failed", "empty" or "unchanged", not "fine"'),
        ("a negative streak", b'{"sites": [{"streak": -1}]}', 1, 23, b'"streak" in sites[0] must be a whole number from 0'),
        ("a time as a string", b'{"sites": [{"last_ok": "today"}]}', 1, 24, b"must be null or a whole number of seconds"),
        ("an unknown key in an outcome", b'{"sites": [{"history": [{"when": 1}]}]}', 1, 26,
         b'unknown key "when" in sites[0].history[0]'),
        ("an item that is no object", b'{"sites": ["x"]}', 1, 12, b"sites[0] must be an object"),
        ("the text cut inside a string", b'{"sites": [{"name": "Alp', 1, 21, b"not closed"),
        ("the text cut after a comma", b'{"sites": [{"name": "A"},\n', 2, 1, b"ends where a value should be"),
        ("a trailing comma", b'{"sites": [],}', 1, 14, b"expected a key"),
        ("text after the object", b'{"sites": []} {}', 1, 15, b"text after the end"),
        ("nesting too deep", deep, 1, 42, b"nest deeper than 32"),
    ]
    bad = Folder(root, "bad")
    write(bad.file("tarvo.cfg"), settings)
    write(bad.file("in.json"), b"")
    before = bad.names()
    for what, text, line, column, words in errors:
        write(bad.file("in.json"), text)
        run = bad.tarvo("import", "in.json")
        check(f"{what}: exit 2", run.returncode == 2, (run.returncode, run.stdout))
        check(f"{what}: the message says where and why",
              f"line {line}, column {column} ".encode() in run.stderr and words in run.stderr
              and b"nothing was changed" in run.stderr, run.stderr)
        check(f"{what}: tarvo.cfg untouched, nothing made",
              read(bad.file("tarvo.cfg")) == settings and bad.names() == before, bad.names())
    write(bad.file("in.json"), b"  [1]")
    run = bad.tarvo("import", "in.json")
    check("neither an item file nor an object: refused", run.returncode == 2 and b"is not an item file" in run.stderr,
          run.stderr)

    # --- where the imported documents go --------------------------------------
    paths = [  # (document path, written outside the folder)
        (b"news.html", False), (b"feeds/news.xml", False), (b"x..y.html", False), (b"..hidden", False),
        (b"/etc/x", True), (b"../up.html", True), (b"feeds/../../up.html", True), (b"..", True),
        (b"C:\\news.html", True), (b"c:news.html", True), (b"\\\\server\\share\\news.html", True),
        (b"\\news.html", True), (b"feeds\\..\\..\\up.html", True),
    ]
    docs = Folder(root, "docs")
    write(docs.file("tarvo.cfg"), m.settings_file({"sites": [], "templates": [],
                                                   "output_files": [m.new_output_file(name=b"Old", file=b"/old")]}))
    outputs = [m.new_output_file(name=b"Doc %d" % n, file=path) for n, (path, _) in enumerate(paths)]
    outputs.append(m.new_output_file(name=b"Esc\x1b[2J", file=b"/tmp/\x1b]0;x\x07"))
    write(docs.file("docs.tvo"), m.item_file(m.OUTPUT_FILES, outputs))
    run = docs.tarvo("import", "docs.tvo")
    check("output files writing anywhere still import", run.returncode == 0, run.stderr)
    lines = run.stdout.split(b"\n")
    shown = [b"output file 'Doc %d' writes %s" % (n, path.replace(b"\\", b"\\\\")) for n, (path, _) in enumerate(paths)]
    shown.append(b"output file 'Esc\\x1b[2J' writes /tmp/\\x1b]0;x\\x07")
    check("each added output file is named with its document, control bytes escaped, the old one not",
          lines[1:-1] == shown, lines)
    warned = [w for w in run.stderr.split(b"\n") if w]
    want_warned = [b"tarvo import: warning: output file 'Doc %d' writes '%s', outside this folder: check it before "
                   b"'tarvo run' (a shared item file can make run overwrite any file you can write)"
                   % (n, path.replace(b"\\", b"\\\\")) for n, (path, outside) in enumerate(paths) if outside]
    check("a warning for each one written outside the folder, and only those", warned[:-1] == want_warned,
          warned)
    check("the escaped name is warned about too", warned[-1:] and b"'Esc\\x1b[2J' writes '/tmp/\\x1b]0;x\\x07'"
          in warned[-1], warned[-1:])
    stored = latin1(json.loads(docs.tarvo("dump", "tarvo.cfg", "--json").stdout))["output_files"]
    check("they were imported as they were", [o["file"] for o in stored] == [b"/old"] + [o["file"] for o in outputs])

    for command in ("import", "dump"):
        run = subprocess.run([TARVO, command, "--help"], capture_output=True)
        check(f"{command} --help tells of the JSON", run.returncode == 0 and b"JSON" in run.stdout)

if failures:
    print(f"{failures} failed")
    sys.exit(1)
print("0 failed")
