#!/usr/bin/env python3
"""Differential test of tarvo's settings writer, item files and document writer against
the model in item_model.py.

Random collections are written as item files by the model, imported with `tarvo import`
into a fresh folder, and then the saved tarvo.cfg, every document of `tarvo write` and
the item files of `tarvo export` are compared byte for byte with what the model says.
A few hand-made cases with literal expected bytes follow.

usage: writer_model_test.py TARVO [--seed N] [--cases N]"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import item_model as m  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("tarvo")
parser.add_argument("--seed", type=int, default=20240611)
parser.add_argument("--cases", type=int, default=150)
parser.add_argument("--keep", action="store_true", help="keep the folder of the first failing case")
args = parser.parse_args()
TARVO = os.path.abspath(args.tarvo)
# Under Wine, tarvo-cmd.exe (see tests/support/tarvo_cmd_under_wine.py).
WINDOWS = os.environ.get("TARVO_PLATFORM") == "windows"

failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}"[:3000])
    return condition


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return f"at byte {n} of {len(a)} (want {len(b)}):\n got {a[max(0, n - 24):n + 40]!r}\nwant {b[max(0, n - 24):n + 40]!r}"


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
        os.makedirs(os.path.join(self.path, "sub"))
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, name + "-config"))

    def tarvo(self, *argv):
        return subprocess.run([TARVO, *argv], capture_output=True, cwd=self.path, env=self.env)

    def file(self, name):
        return os.path.join(self.path, name)


# --- random collections ------------------------------------------------------------

PIECES = [b"%t", b"%%t", b"%T", b"%u", b"%l", b"%h", b"%%", b"%x", b"%\r\n", b"\r\n", b"<p>",
          b"A", b"a", b"Z", b"z", b"_", b"0", b" ", b"\xe9", b"\xff", b"\x01", b"%H", b"%%%"]


def text(rng, longest=6):
    out = b"".join(rng.choice(PIECES) if rng.random() < 0.6 else bytes(rng.randint(1, 255) for _ in range(rng.randint(1, 3)))
                   for _ in range(rng.randint(0, longest)))
    if rng.random() < 0.15:
        out += b"%"
    return out


NAME_STARTS = [b"a", b"B", b"b", b"Z", b"_", b"0", b"%", b"\x01", b"\x7f", b"\xc0", b"\xe0", b"\xff", b"[", b"`", b"{"]


def site_names(rng, count):
    """Names that mostly fold to different keys, with prefixes of each other, and now and
    then a pair that differs only in the case of A to Z."""
    names, keys = [], set()
    while len(names) < count:
        if names and rng.random() < 0.2:
            base = rng.choice(names)
            if rng.random() < 0.5:
                name = base + text(rng, 2)  # the base is a prefix of it
            else:
                name = bytes(b ^ 32 if 0x41 <= (b & ~32) <= 0x5A and rng.random() < 0.5 else b for b in base)
                if m.fold(name) in keys and name != base:
                    names.append(name)  # an equal-folding pair: compared as a multiset
                    continue
        else:
            name = rng.choice(NAME_STARTS) + text(rng, 3)
        if m.fold(name) in keys:
            continue
        keys.add(m.fold(name))
        names.append(name)
    rng.shuffle(names)
    return names


def random_site(rng, name):
    headlines = []
    for _ in range(rng.choice([0, 0, 1, 2, 3, 4])):
        body = rng.choice([b"", b"%t", b"news %t and %h", text(rng)]) if rng.random() < 0.4 else text(rng)
        seen = rng.choice([0, 0, 1, 1700000000, -1, 2**63 - 1, -2**63, rng.randint(-2**63, 2**63 - 1)])
        headlines.append(m.new_headline(body, rng.random() < 0.5, rng.random() < 0.5, seen))
    # Fields added to the format: tarvo.cfg keeps them from an imported file, item files leave them out.
    site = m.new_site(name=name, data_url=text(rng, 3), link_url=rng.choice([b"", b"http://x/%t", text(rng, 3)]),
                      template=text(rng), last_checked=rng.choice([b"", b"6/5/2000 9:07:03 AM", text(rng, 3)]),
                      headline_template=text(rng), headlines=headlines, news=text(rng),
                      internal_news_template=text(rng),
                      page_address=rng.choice([b"", b"", b"http://x/news/", text(rng, 3)]),
                      charset=rng.choice([b"", b"", b"windows-1251", text(rng, 2)]))
    if rng.random() < 0.3:
        site.update(etag=rng.choice([b"", b'"v1"', text(rng, 3)]), last_modified=rng.choice([b"", text(rng, 3)]),
                    validators_key=rng.getrandbits(64), always_download=rng.random() < 0.5,
                    not_before=rng.choice([0, 1, -1, rng.getrandbits(63), -rng.getrandbits(63)]))
    if rng.random() < 0.4:
        outcomes = [b"ok", b"failed", b"empty", b"unchanged"]
        site["history"] = [m.new_entry(rng.randint(0, 2**40), rng.choice(outcomes),
                                       bytes(rng.randint(0x20, 0xFF) for _ in range(rng.randint(0, 8))),
                                       rng.randint(0, 2**32 - 1), rng.randint(0, 5))
                           for _ in range(rng.randint(0, 20))]
        site["last_ok"] = rng.choice([None, rng.randint(1, 2**40)])
        site["failing_since"] = rng.choice([None, rng.randint(1, 2**40)])
        site["streak"] = rng.randint(0, 2**31 - 1)
    return site


def output_paths(folder):
    paths = [b"news.html", b"./news.html", b"out.html", b"sub/page.htm", b"sub/../out.html",
             b"missing/x.html", b"sub", b"caf\xe9 %t.html", b"odd\r\nname", b"sub/news.html",
             os.path.join(os.fsencode(folder), b"abs.html")]
    # Windows reads a path that is not UTF-8 in the legacy code page, so the host would
    # name another file, and allows no control characters in a name.
    return [p for p in paths if is_utf8(p) and all(b >= 0x20 for b in p)] if WINDOWS else paths


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


STYLE_INDEXES = [0, 0, 1, 2, 3, -1, 4, 7, 2147483647, -2147483648]


def random_collections(rng, folder):
    paths = output_paths(folder)
    sites = [random_site(rng, n) for n in site_names(rng, rng.choice([0, 1, 2, 3, 4, 5, 6]))]
    outputs = []
    for _ in range(rng.choice([0, 1, 2, 3, 4])):
        outputs.append(m.new_output_file(name=text(rng, 3), file=rng.choice(paths),
                                         style_index=rng.choice(STYLE_INDEXES)))
    if len(outputs) >= 2 and rng.random() < 0.5:  # two output files on one path
        outputs[-1]["file"] = outputs[rng.randrange(len(outputs) - 1)]["file"]
    templates = []
    for _ in range(rng.choice([0, 1, 1, 2, 3])):
        t = m.new_template(name=text(rng, 3))
        for key in m.SECTION_KEYS:
            t[key] = text(rng, 8)
        templates.append(t)
    return sites, outputs, templates


def split(rng, items):
    cut = rng.randint(0, len(items))
    return items[:cut], items[cut:]


def random_imports(rng, sites, outputs, templates):
    """The item files to import one after the other, each a list of (kind, items)."""
    mode = rng.random()
    if mode < 0.5:  # one file, sections in the usual order
        return [[(m.SITES, sites), (m.OUTPUT_FILES, outputs), (m.TEMPLATES, templates)]]
    if mode < 0.7:  # one file, sections shuffled and a kind split over two sections
        sections = [(m.SITES, sites), (m.TEMPLATES, templates)]
        first, second = split(rng, outputs)
        sections += [(m.OUTPUT_FILES, first), (m.OUTPUT_FILES, second)]
        rng.shuffle(sections)
        return [sections]
    if mode < 0.85:  # one item file per kind, in any order
        files = [[(m.SITES, sites)], [(m.OUTPUT_FILES, outputs)], [(m.TEMPLATES, templates)]]
        rng.shuffle(files)
        return files
    one = [(m.SITES, sites), (m.OUTPUT_FILES, outputs), (m.TEMPLATES, templates)]
    return [one, one]  # the same file twice adds everything twice


def encode(sections):
    return m.HEADER + b"".join(m.section(kind, items) for kind, items in sections)


# --- one random case ----------------------------------------------------------------

def compare_documents(case, folder, model, styles, sentinels):
    written = m.documents(model, styles, folder.path)
    for path, (n, style) in written.items():
        where = f"{case}: document of output file {n} at {path!r}"
        if not os.path.isdir(os.path.dirname(path)):
            check(f"{where} cannot be created", not os.path.exists(path))
            continue
        if path.endswith(b"/sub"):
            check(f"{where} names a folder and is skipped", os.path.isdir(path))
            continue
        if not check(f"{where} exists", os.path.exists(path)):
            continue
        heading, groups, closing = m.document_parts(model.templates[style], model.sites)
        got = read(path)
        want = heading + b"".join(b"".join(g) for g in groups) + closing
        check(where, m.matches(got, heading, groups, closing), first_difference(got, want))
    for path in sentinels:
        if path not in written:
            check(f"{case}: {path!r} was left alone", read(path) == b"sentinel")
    return written


def files_under(top):
    found = set()
    for base, _, names in os.walk(os.fsencode(top)):
        found.update(os.path.join(base, n) for n in names)
    return found


def run_case(root, number, rng):
    case = f"case {number}"
    folder = Folder(root, f"c{number}")
    sites, outputs, templates = random_collections(rng, folder.path)
    imports = random_imports(rng, sites, outputs, templates)

    # Documents replace what is there; without templates the file stays as it was.
    sentinels = set()
    for p in output_paths(folder.path):
        path = os.path.normpath(os.path.join(os.fsencode(folder.path), p))
        if os.path.isdir(os.path.dirname(path)) and not os.path.isdir(path) and rng.random() < 0.5:
            write(path, b"sentinel")
            sentinels.add(path)

    model = m.Collections()
    styles = []
    for k, sections in enumerate(imports):
        name = folder.file(f"in{k}.tvo")
        write(name, encode(sections))
        run = folder.tarvo("import", name)
        if not check(f"{case}: import {k} exits 0", run.returncode == 0, run.stderr):
            return False
        model.append_file(sections)
        styles = model.settle()
        saved = read(folder.file("tarvo.cfg"))
        if not check(f"{case}: tarvo.cfg after import {k}", m.settings_matches(saved, model),
                     first_difference(saved, m.settings_file(model.as_dict()))):
            return False
    check(f"{case}: no backup left", not os.path.exists(folder.file("tarvo-bak.cfg")))

    # A document that cannot be written (no folder, or a folder in its place) is named
    # on stderr, and write then exits 1.
    failing = 0
    if model.templates:
        for output in model.output_files:
            path = os.path.normpath(os.path.join(os.fsencode(folder.path), output["file"]))
            failing += not os.path.isdir(os.path.dirname(path)) or os.path.isdir(path)
    run = folder.tarvo("write")
    if not check(f"{case}: write exits {1 if failing else 0}", run.returncode == (1 if failing else 0), run.stderr):
        return False
    check(f"{case}: write names each document it could not write",
          run.stderr.count(b"cannot write the document") == failing, run.stderr)
    written = compare_documents(case, folder, model, styles, sentinels)
    check(f"{case}: write does not save", read(folder.file("tarvo.cfg")) == saved)

    exports = [("--sites", m.SITES, model.sites), ("--output-files", m.OUTPUT_FILES, model.output_files),
               ("--templates", m.TEMPLATES, model.templates)]
    for option, kind, items in exports:
        target = folder.file(f"export{kind}.tvo")
        run = folder.tarvo("export", option, target)
        if not check(f"{case}: export {option} exits 0", run.returncode == 0, run.stderr):
            continue
        got = read(target)
        if kind == m.SITES:
            ok = m.sites_item_file_matches(got, items)
        else:
            ok = got == m.item_file(kind, items)
        check(f"{case}: export {option}", ok, first_difference(got, m.item_file(kind, items)))
        names = [i["name"] for i in items if not i["name"].startswith(b"-")]
        if WINDOWS:  # a Windows command line carries characters, not bytes
            names = [n for n in names if is_utf8(n)]
        if names:
            chosen = rng.choice(names)
            picked = [i for i in items if i["name"] == chosen]
            run = folder.tarvo("export", option, "--name", chosen, target)
            got = read(target)
            if kind == m.SITES:
                ok = run.returncode == 0 and m.sites_item_file_matches(got, picked)
            else:
                ok = run.returncode == 0 and got == m.item_file(kind, picked)
            check(f"{case}: export {option} --name {chosen!r}", ok,
                  f"rc={run.returncode} " + first_difference(got, m.item_file(kind, picked)))
    after = read(folder.file("tarvo.cfg"))
    check(f"{case}: the save after export keeps the settings", m.settings_matches(after, model),
          first_difference(after, saved))

    expected = {os.fsencode(folder.file(n)) for n in ["tarvo.cfg", "tarvo.cfg.lock"]
                + [f"in{k}.tvo" for k in range(len(imports))]
                + [f"export{k}.tvo" for k in (1, 2, 3)]}
    expected |= sentinels | {p for p in written if os.path.isdir(os.path.dirname(p)) and not os.path.isdir(p)}
    extra = files_under(folder.path) - expected
    check(f"{case}: no other files in the folder", not extra, extra)
    return True


# --- hand-made cases -----------------------------------------------------------------

def dump(folder):
    run = folder.tarvo("dump", "tarvo.cfg", "--json")
    return json.loads(run.stdout) if run.returncode == 0 else None


def hand_made(root):
    # The format's own examples of a new template and a new output file.
    new_template_bytes = (b"\x04\xff\x14New Document Template\x00"
                          + b"".join(bytes([0xFF, tag, 0]) for tag in range(0x15, 0x1B)) + b"\x00")
    new_output_bytes = (b"\x04\xff\x1eNew Output File\x00\xff\x1fnews.html\x00\x04\x20\x00\x00\x00\x00\x00")
    new_site_bytes = (b"\x04\xff\x0aNew Site\x00\xff\x0chttp://\x00\xff\x0d\x00\xff\x0b\x00\xff\x12\x00"
                      b"\xff\x15\x00\xff\x0e\x00\xff\x13\x00\xff\x14\x00\x00")
    check("model: a new template", m.item_bytes(m.TEMPLATES, m.new_template()) == new_template_bytes)
    check("model: a new output file", m.item_bytes(m.OUTPUT_FILES, m.new_output_file()) == new_output_bytes)
    check("model: a new site", m.item_bytes(m.SITES, m.new_site()) == new_site_bytes)
    checked = m.new_site(history=[m.new_entry(1700000000, b"failed", b"HTTP 503"), m.new_entry(1700000600, b"ok", b"", 3, 1)],
                         last_ok=1700000600, streak=0)
    check("model: a checked site's health follows its fields",
          m.item_bytes(m.SITES, checked) == new_site_bytes[:-1]
          + b"\xff\x321700000000 failed 0 0 HTTP 503\n1700000600 ok 3 1 \n\x00"
          + b"\x08\x33" + (1700000600).to_bytes(8, "little") + b"\x08\x34" + bytes(8) + b"\x04\x35" + bytes(4) + b"\x00")
    check("model: the empty settings file",
          m.settings_file({"sites": [], "output_files": [], "templates": []}) == b"TVO\0\1\0\0\0\1\0\2\0\3\0")

    f = Folder(root, "defaults")
    write(f.file("in.tvo"), m.HEADER + b"\x01\x04\x00\x00\x02\x04\x00\x00\x03\x04\x00\x00")
    f.tarvo("import", "in.tvo")
    check("empty records are saved as new items, byte for byte", read(f.file("tarvo.cfg")) ==
          m.HEADER + b"\x01" + new_site_bytes + b"\x00\x02" + new_output_bytes + b"\x00\x03" + new_template_bytes + b"\x00",
          read(f.file("tarvo.cfg")))

    def folder_with(name, sites, outputs, templates, write_status=0):
        folder = Folder(root, name)
        write(folder.file("in.tvo"), encode([(m.SITES, sites), (m.OUTPUT_FILES, outputs), (m.TEMPLATES, templates)]))
        run = folder.tarvo("import", "in.tvo")
        check(f"{name}: import exits 0", run.returncode == 0, run.stderr)
        run = folder.tarvo("write")
        check(f"{name}: write exits {write_status}", run.returncode == write_status, run.stderr)
        return folder

    page = m.new_template(name=b"Page", heading=b"<h>%t%u%l%h%", site_heading=b"[%t|%u|%l|%h]",
                          new_headline=b"N:%h;", old_headline=b"O:%h;", site_closing=b"{%t%h}",
                          closing=b"%h</h>%%t")
    f = folder_with("no-sites", [], [m.new_output_file()], [page])
    check("no sites: the heading, then the closing", read(f.file("news.html")) == b"<h>%</h>%%t", read(f.file("news.html")))

    bare = m.new_site(name=b"S", link_url=b"L", last_checked=b"U")
    f = folder_with("no-headlines", [bare], [m.new_output_file()], [page])
    check("a site without headlines gives its heading and closing only",
          read(f.file("news.html")) == b"<h>%[S|U|L|]{S}</h>%%t", read(f.file("news.html")))

    busy = m.new_site(name=b"S", link_url=b"L", last_checked=b"U",
                      headlines=[m.new_headline(b"one %t"), m.new_headline(b""), m.new_headline(b"two", True, True)])
    f = folder_with("headlines", [busy], [m.new_output_file()], [page])
    check("headlines: empty text skipped, %t in a text kept, read ones old",
          read(f.file("news.html")) == b"<h>%[S|U|L|]N:one %t;O:two;{S}</h>%%t", read(f.file("news.html")))

    # A headline record without its flags reads as new-headline material: not new, not read.
    f = Folder(root, "no-flags")
    write(f.file("in.tvo"), m.HEADER + b"\x01\x04\xff\x0aS\x00\xff\x0e\x04\xff\x0fbare\x00\x00\x00\x00\x00"
          + m.section(m.OUTPUT_FILES, [m.new_output_file()]) + m.section(m.TEMPLATES, [page]))
    f.tarvo("import", "in.tvo")
    f.tarvo("write")
    check("a headline without flags is saved not new and not read", read(f.file("tarvo.cfg")) == m.settings_file(
        {"sites": [m.new_site(name=b"S", headlines=[m.new_headline(b"bare")])],
         "output_files": [m.new_output_file()], "templates": [page]}), read(f.file("tarvo.cfg")))
    check("a headline without flags is written as new", read(f.file("news.html")) == b"<h>%[S|||]N:bare;{S}</h>%%t",
          read(f.file("news.html")))

    # Marking read from outside: the silent run with --mark-read; "http://" cannot be
    # fetched, so the headlines themselves stay.
    unread = m.new_site(name=b"S", link_url=b"L", last_checked=b"U",
                        headlines=[m.new_headline(b"one", True), m.new_headline(b"two", False)])
    f = folder_with("mark-read", [unread], [m.new_output_file()], [page])
    check("before marking read: new headlines", read(f.file("news.html")) == b"<h>%[S|U|L|]N:one;N:two;{S}</h>%%t")
    run = f.tarvo("run", "--mark-read", "--quiet")
    check("run --mark-read says the site failed, exit 1", run.returncode == 1 and run.stdout.startswith(b"failed  S: "),
          (run.stdout, run.stderr))
    shown = dump(f)
    check("dump shows every headline read, IsNew unchanged",
          shown and [(h["text"], h["is_new"], h["is_read"]) for h in shown["sites"][0]["headlines"]]
          == [("one", True, True), ("two", False, True)], shown)
    check("after marking read: the run wrote old headlines",
          read(f.file("news.html")) == b"<h>%[S|U|L|]O:one;O:two;{S}</h>%%t", read(f.file("news.html")))
    os.remove(f.file("news.html"))
    f.tarvo("write")
    check("after marking read: write gives old headlines",
          read(f.file("news.html")) == b"<h>%[S|U|L|]O:one;O:two;{S}</h>%%t", read(f.file("news.html")))

    # Styles out of range after loading.
    first, second, third = (m.new_template(name=n, heading=n) for n in (b"first", b"second", b"third"))
    f = folder_with("style-7", [], [m.new_output_file(file=b"a.html", style_index=7),
                                    m.new_output_file(file=b"b.html", style_index=2),
                                    m.new_output_file(file=b"c.html", style_index=-1)], [first, second, third])
    check("style index 7 with three templates: the first template", read(f.file("a.html")) == b"first")
    check("style index 2 with three templates: the third", read(f.file("b.html")) == b"third")
    check("style index -1: the first template", read(f.file("c.html")) == b"first")
    shown = dump(f)
    check("the save keeps the resolved style indexes",
          shown and [o["style_index"] for o in shown["output_files"]] == [0, 2, 0], shown)

    f = Folder(root, "no-templates")
    write(f.file("a.html"), b"kept")
    write(f.file("in.tvo"), encode([(m.OUTPUT_FILES, [m.new_output_file(file=b"a.html", style_index=7),
                                                      m.new_output_file(file=b"b.html")])]))
    f.tarvo("import", "in.tvo")
    run = f.tarvo("write")
    check("no templates: write exits 0", run.returncode == 0, run.stderr)
    check("no templates: an existing document is not touched", read(f.file("a.html")) == b"kept")
    check("no templates: no document is made", not os.path.exists(f.file("b.html")))
    shown = dump(f)
    check("no templates: style index 7 is saved as 0", shown and [o["style_index"] for o in shown["output_files"]] == [0, 0], shown)
    # The templates come later, in a second item file: index 0 now selects the first.
    write(f.file("t.tvo"), m.item_file(m.TEMPLATES, [first, second]))
    f.tarvo("import", "t.tvo")
    f.tarvo("write")
    check("templates imported later: the first template", read(f.file("a.html")) == b"first" and read(f.file("b.html")) == b"first")

    # An exported output file with style index 4 meets a user with two templates.
    f = folder_with("import-index-4", [], [], [first, second])
    write(f.file("o.tvo"), m.item_file(m.OUTPUT_FILES, [m.new_output_file(file=b"o.html", style_index=4)]))
    f.tarvo("import", "o.tvo")
    f.tarvo("write")
    check("style index 4 imported beside two templates: index 0, the first template",
          read(f.file("o.html")) == b"first" and dump(f)["output_files"][0]["style_index"] == 0)

    # A large document: long texts and many headlines in one buffer.
    long_text = bytes(range(1, 256)) * 1200 + b"%t"
    crowd = m.new_site(name=b"Crowd", link_url=long_text,
                       headlines=[m.new_headline(b"%d %%t" % n + long_text[:n], False, n % 3 == 0) for n in range(4000)])
    f = folder_with("large", [crowd], [m.new_output_file()], [page])
    want = m.document(page, [crowd])
    check("a large document", read(f.file("news.html")) == want, first_difference(read(f.file("news.html")), want))
    check("a large settings file", read(f.file("tarvo.cfg")) == m.settings_file(
        {"sites": [crowd], "output_files": [m.new_output_file()], "templates": [page]}))

    # Two output files on one path; one in a missing folder is skipped, the rest written.
    f = folder_with("same-path", [], [m.new_output_file(file=b"news.html", style_index=1),
                                      m.new_output_file(file=b"missing/news.html"),
                                      m.new_output_file(file=b"./news.html", style_index=0)], [first, second],
                    write_status=1)
    check("two output files on one path: the later one wins", read(f.file("news.html")) == b"first")
    check("a document in a missing folder is skipped", not os.path.exists(f.file("missing")))


# --- main ---------------------------------------------------------------------------

root = tempfile.mkdtemp(prefix="tarvo-model-")
started = time.monotonic()
try:
    hand_made(root)
    rng = random.Random(args.seed)
    failed_cases = 0
    for number in range(args.cases):
        before = failures
        run_case(root, number, rng)
        if failures > before:
            failed_cases += 1
            if args.keep and failed_cases == 1:
                print(f"kept {os.path.join(root, f'c{number}')}")
        else:
            shutil.rmtree(os.path.join(root, f"c{number}"))
        if failed_cases >= 20:
            print("stopping after 20 failing cases")
            break
finally:
    if not (args.keep and failures):
        shutil.rmtree(root, ignore_errors=True)

print(f"seed {args.seed}: {args.cases} random cases in {time.monotonic() - started:.1f} s")
if failures:
    print(f"{failures} failed")
    sys.exit(1)
print("0 failed")
