#!/usr/bin/env python3
"""Checks the persistence commands of `tarvo` from outside.

`tarvo dump --json` is compared with a reader model written here from the file format's
rules, over valid files, damaged files and random bytes; `write`, `import` and `export`
are run on real folders, with the recovery message on stderr and the documented exit
codes."""
import json
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import WINDOWS, registry_options  # noqa: E402

TARVO = sys.argv[1]
# Under Wine, where a start costs more, a tenth of the inputs, chosen the same way.
SHARE = 10 if WINDOWS else 1
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}"[:2000])


# --- the reader model -------------------------------------------------------------

SITE_STRINGS = {10: "name", 12: "data_url", 13: "link_url", 11: "template", 18: "last_checked",
                21: "headline_template", 19: "news", 20: "internal_news_template",
                # added to the format: a reader that does not know them skips them
                40: "page_address", 41: "charset", 70: "example_texts"}
HEADLINE_SEEN = 40  # 8 bytes, little-endian, signed
POLITE_STRINGS = {60: "etag", 61: "last_modified"}
TEMPLATE_STRINGS = {20: "name", 21: "heading", 22: "site_heading", 23: "new_headline",
                    24: "old_headline", 25: "site_closing", 26: "closing"}


def new_site():
    return {"name": b"New Site", "data_url": b"http://", "link_url": b"", "template": b"",
            "last_checked": b"", "headline_template": b"", "news": b"",
            "internal_news_template": b"", "page_address": b"", "charset": b"", "example_texts": b"",
            "headlines": [], "last_ok": None, "failing_since": None, "streak": 0, "history": []}


def new_headline():
    return {"text": b"", "is_new": False, "is_read": False, "seen": 0}


# A site's health: the history (string 50, a line per check, "WHEN OUTCOME HEADLINES NEW
# REASON"), last ok and failing since (8 bytes, 51 and 52, 0 for none), the streak (4 bytes, 53).
OUTCOMES = [b"ok", b"failed", b"empty", b"unchanged"]
HISTORY_LENGTH = 20


def whole(word, signed, bits):
    if not re.fullmatch(rb"-?[0-9]+" if signed else rb"[0-9]+", word):
        return None
    value = int(word)
    low, high = (-2 ** (bits - 1), 2 ** (bits - 1) - 1) if signed else (0, 2 ** bits - 1)
    return value if low <= value <= high else None


def decode_history(text):
    history = []
    for line in text.split(b"\n"):
        words = line.split(b" ", 4)
        if len(words) < 4:
            continue
        when, headlines, new = whole(words[0], True, 64), whole(words[2], False, 32), whole(words[3], False, 32)
        if when is None or words[1] not in OUTCOMES or headlines is None or new is None:
            continue
        history.append({"time": when, "outcome": words[1], "reason": words[4] if len(words) > 4 else b"",
                        "headlines": headlines, "new": new})
    return history[-HISTORY_LENGTH:]


def encode_history(history):
    return b"".join(b"%d %s %d %d " % (e["time"], e["outcome"], e["headlines"], e["new"])
                    + bytes(b if b >= 0x20 else 0x20 for b in e["reason"]) + b"\n" for e in history)


def has_health(site):
    return site["history"] or site["last_ok"] or site["failing_since"] or site["streak"]


def new_output_file():
    return {"name": b"New Output File", "file": b"news.html", "style_index": 0}


def new_template():
    t = {"name": b"New Document Template"}
    for key in list(TEMPLATE_STRINGS.values())[1:]:
        t[key] = b""
    return t


class Input:
    """The bytes, consumed from the front. `damaged` is set when the input ends inside a
    structure or holds a byte that fits none: the file was read only as far as it goes."""

    def __init__(self, data):
        self.data, self.at, self.damaged = data, 0, False

    def end(self):
        return self.at >= len(self.data)

    def ended_early(self):
        if self.end():
            self.damaged = True
        return self.end()

    def byte(self):
        b = self.data[self.at]
        self.at += 1
        return b

    def string(self):
        zero = self.data.find(b"\0", self.at)
        if zero < 0:
            self.damaged = True
            s, self.at = self.data[self.at:], len(self.data)
        else:
            s, self.at = self.data[self.at:zero], zero + 1
        return s

    def skip(self, n):
        if self.at + n > len(self.data):
            self.damaged = True
        self.at = min(len(self.data), self.at + n)


def skip_size(type_byte):
    return type_byte if type_byte < 0x80 else 0


def read_fields(inp, on_string, on_value):
    """One record: fields until a type byte 0. on_* return False for unknown tags."""
    while not inp.ended_early():
        t = inp.byte()
        if t == 0:
            return
        if inp.ended_early():
            return
        tag = inp.byte()
        if t == 0xFF:
            if not on_string(tag):
                inp.string()
        elif not on_value(t, tag):
            if t >= 0x80:
                inp.damaged = True  # a negative size: no writer makes one
            inp.skip(skip_size(t))


def read_list(inp, element):
    while not inp.ended_early():
        b = inp.byte()
        if b == 0:
            return
        if b == 4:
            element()
        else:
            inp.damaged = True


def read_headline(inp, h):
    def on_string(tag):
        if tag != 15:
            return False
        h["text"] = inp.string()
        return True

    def on_value(t, tag):
        if t == 8 and tag == HEADLINE_SEEN:
            # Cut short, the bytes read replace the low bytes of what was there.
            bits = h["seen"] & (2**64 - 1)
            for shift in range(0, 64, 8):
                if inp.ended_early():
                    break
                bits = (bits & ~(0xFF << shift)) | (inp.byte() << shift)
            h["seen"] = bits - 2**64 if bits >= 2**63 else bits
            return True
        if t != 1 or tag not in (17, 18):
            return False
        if not inp.ended_early():
            h["is_new" if tag == 17 else "is_read"] = inp.byte() != 0
        return True
    read_fields(inp, on_string, on_value)


def read_site(inp, site):
    def on_string(tag):
        if tag in SITE_STRINGS:
            site[SITE_STRINGS[tag]] = inp.string()
        elif tag == 14:
            def headline():
                h = new_headline()
                site["headlines"].append(h)
                read_headline(inp, h)
            read_list(inp, headline)
        elif tag == 50:
            site["history"] = decode_history(inp.string())
        elif tag == 17:
            seen = []

            def element():
                s = inp.string()
                if not seen:
                    site["headline_template"] = s
                seen.append(s)
            read_list(inp, element)
        elif tag in POLITE_STRINGS:
            site.setdefault("polite", {})[POLITE_STRINGS[tag]] = inp.string()
        else:
            return False
        return True

    def on_value(t, tag):
        # The health fields: taken only when the whole value is there.
        sizes = {51: 8, 52: 8, 53: 4}
        if sizes.get(tag) == t:
            raw = inp.data[inp.at:inp.at + t]
            inp.skip(t)
            if len(raw) == t:
                if tag == 53:
                    site["streak"] = struct.unpack("<i", raw)[0]
                else:
                    site["last_ok" if tag == 51 else "failing_since"] = struct.unpack("<q", raw)[0] or None
            return True
        # The polite fields of a fixed size: taken only when the whole value is there.
        if (t, tag) not in ((8, 62), (1, 63), (8, 64)):
            return False
        if inp.at + t > len(inp.data):
            inp.skip(t)
            return True
        value = int.from_bytes(inp.data[inp.at:inp.at + t], "little", signed=tag == 64)
        inp.skip(t)
        polite = site.setdefault("polite", {})
        if tag == 62:
            polite["validators_key"] = b"%016x" % value
        elif tag == 63:
            polite["always_download"] = value != 0
        else:
            polite["not_before"] = value
        return True
    read_fields(inp, on_string, on_value)
    # Shown only when set, as the program keeps them.
    polite = {k: v for k, v in site.pop("polite", {}).items() if v and v != b"0" * 16}
    if polite:
        site["polite"] = polite


def read_output_file(inp, f):
    def on_string(tag):
        if tag == 30:
            f["name"] = inp.string()
        elif tag == 31:
            f["file"] = inp.string()
        else:
            return False
        return True

    def on_value(t, tag):
        if t != 4 or tag != 32:
            return False
        raw = bytearray(struct.pack("<i", f["style_index"]))
        for k in range(4):
            if inp.ended_early():
                break
            raw[k] = inp.byte()
        f["style_index"] = struct.unpack("<i", bytes(raw))[0]
        return True
    read_fields(inp, on_string, on_value)


def read_template(inp, t):
    def on_string(tag):
        if tag not in TEMPLATE_STRINGS:
            return False
        t[TEMPLATE_STRINGS[tag]] = inp.string()
        return True
    read_fields(inp, on_string, lambda ty, tag: False)


def model(data):
    return read_model(data)[0]


def read_model(data):
    """What the reader makes of the bytes, and whether it found them damaged: no "TVO"
    header (but for empty input), or the damage Input records."""
    result = {"sites": [], "output_files": [], "templates": []}
    if len(data) < 8:
        return result, len(data) > 0
    inp = Input(data)
    inp.skip(8)
    kinds = {1: ("sites", new_site, read_site), 2: ("output_files", new_output_file, read_output_file),
             3: ("templates", new_template, read_template)}
    while not inp.end():
        b = inp.byte()
        if b not in kinds:
            inp.damaged = True
            continue
        key, make, read = kinds[b]
        while not inp.ended_early():
            m = inp.byte()
            if m == 0:
                break
            if m == 4:
                item = make()
                result[key].append(item)
                read(inp, item)
            else:
                inp.damaged = True
    return result, inp.damaged or not data.startswith(b"TVO\0")


def from_json(value):
    # The command writes every byte as one code point below 256.
    if isinstance(value, str):
        return value.encode("latin-1")
    if isinstance(value, list):
        return [from_json(v) for v in value]
    if isinstance(value, dict):
        return {k: from_json(v) for k, v in value.items()}
    return value


# --- a writer for building inputs --------------------------------------------------

def s_field(tag, text):
    return bytes([0xFF, tag]) + text + b"\0"


def write_file(result):
    out = bytearray(b"TVO\0" + struct.pack("<I", 1))
    out += b"\x01"
    for s in result["sites"]:
        out += b"\x04"
        for tag in (10, 12, 13, 11, 18, 21):
            out += s_field(tag, s[SITE_STRINGS[tag]])
        out += b"\xff\x0e"
        for h in s["headlines"]:
            out += b"\x04" + s_field(15, h["text"]) + bytes([1, 17, int(h["is_new"]), 1, 18, int(h["is_read"])])
            if h["seen"]:
                out += bytes([8, HEADLINE_SEEN]) + struct.pack("<q", h["seen"])
            out += b"\x00"
        out += b"\x00" + s_field(19, s["news"]) + s_field(20, s["internal_news_template"])
        for tag in (40, 41):
            if s[SITE_STRINGS[tag]]:
                out += s_field(tag, s[SITE_STRINGS[tag]])
        polite = s.get("polite", {})
        for tag, key in POLITE_STRINGS.items():
            if key in polite:
                out += s_field(tag, polite[key])
        if "validators_key" in polite:
            out += bytes([8, 62]) + struct.pack("<Q", int(polite["validators_key"], 16))
        if polite.get("always_download"):
            out += bytes([1, 63, 1])
        if "not_before" in polite:
            out += bytes([8, 64]) + struct.pack("<q", polite["not_before"])
        if s["example_texts"]:
            out += s_field(70, s["example_texts"])
        if has_health(s):
            out += s_field(50, encode_history(s["history"]))
            out += bytes([8, 51]) + struct.pack("<q", s["last_ok"] or 0)
            out += bytes([8, 52]) + struct.pack("<q", s["failing_since"] or 0)
            out += bytes([4, 53]) + struct.pack("<i", s["streak"])
        out += b"\x00"
    out += b"\x00\x02"
    for f in result["output_files"]:
        out += b"\x04" + s_field(30, f["name"]) + s_field(31, f["file"]) + b"\x04\x20" + struct.pack("<i", f["style_index"]) + b"\x00"
    out += b"\x00\x03"
    for t in result["templates"]:
        out += b"\x04" + b"".join(s_field(tag, t[key]) for tag, key in TEMPLATE_STRINGS.items()) + b"\x00"
    out += b"\x00"
    return bytes(out)


def random_text(rng, n=12):
    return bytes(rng.randint(1, 255) for _ in range(rng.randint(0, n)))


def random_result(rng):
    result = {"sites": [], "output_files": [], "templates": []}
    for _ in range(rng.randint(0, 3)):
        s = new_site()
        for key in SITE_STRINGS.values():
            s[key] = random_text(rng)
        for key in ("page_address", "charset", "example_texts"):
            if rng.random() < 0.5:
                s[key] = b""
        s["headlines"] = [{"text": random_text(rng), "is_new": rng.random() < 0.5, "is_read": rng.random() < 0.5,
                           "seen": rng.choice([0, rng.randint(-2**63, 2**63 - 1)])}
                          for _ in range(rng.randint(0, 3))]
        if rng.random() < 0.3:
            s["polite"] = {"etag": b"e" + random_text(rng), "last_modified": b"d" + random_text(rng),
                           "validators_key": b"%016x" % rng.randint(1, 2**64 - 1), "always_download": True,
                           "not_before": rng.choice([1, -1, rng.randint(-2**63, 2**63 - 1) or 1])}
            for key in rng.sample(sorted(s["polite"]), rng.randint(0, 4)):
                del s["polite"][key]
            if not s["polite"]:
                del s["polite"]
        if rng.random() < 0.5:
            s["history"] = [{"time": rng.randint(-2**40, 2**40), "outcome": rng.choice(OUTCOMES),
                             "reason": bytes(rng.randint(0x20, 0xFF) for _ in range(rng.randint(0, 12))),
                             "headlines": rng.randint(0, 2**32 - 1), "new": rng.randint(0, 9)}
                            for _ in range(rng.randint(0, 22))][-HISTORY_LENGTH:]
            s["last_ok"] = rng.choice([None, rng.randint(1, 2**40)])
            s["failing_since"] = rng.choice([None, rng.randint(1, 2**40)])
            s["streak"] = rng.randint(-2**31, 2**31 - 1)
        result["sites"].append(s)
    for _ in range(rng.randint(0, 2)):
        result["output_files"].append({"name": random_text(rng), "file": random_text(rng),
                                       "style_index": rng.randint(-2**31, 2**31 - 1)})
    for _ in range(rng.randint(0, 2)):
        result["templates"].append({key: random_text(rng) for key in TEMPLATE_STRINGS.values()})
    return result


INTERESTING = [0, 1, 2, 3, 4, 8, 9, 10, 14, 15, 17, 18, 20, 21, 26, 30, 32, 40, 41, 50, 51, 52, 53, 0x7F, 0x80, 0xFE, 0xFF]


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        choice = rng.random()
        if choice < 0.3 and data:
            data[rng.randrange(len(data))] = rng.choice(INTERESTING + [rng.randrange(256)])
        elif choice < 0.5:
            at = rng.randint(0, len(data))
            data[at:at] = bytes(rng.choice(INTERESTING) for _ in range(rng.randint(1, 6)))
        elif choice < 0.7 and data:
            at = rng.randrange(len(data))
            del data[at:at + rng.randint(1, 8)]
        elif data:
            del data[rng.randint(0, len(data)):]
    return bytes(data)


def dump(path, *extra):
    return subprocess.run([TARVO, "dump", path, *extra], capture_output=True)


with tempfile.TemporaryDirectory() as tmp:
    rng = random.Random(4711)
    path = os.path.join(tmp, "input.cfg")
    inputs = [b"", b"TVO", b"TVO\0\1\0\0\0", b"TVO\0\1\0\0\0\1\0\2\0\3\0"]
    generated = 150 // SHARE
    for _ in range(generated):
        inputs.append(write_file(random_result(rng)))
    for _ in range(450 // SHARE):
        inputs.append(mutate(rng, write_file(random_result(rng))))
    for _ in range(100 // SHARE):
        inputs.append(bytes(rng.choice(INTERESTING + [rng.randrange(256)]) for _ in range(rng.randint(0, 120))))
    for n, data in enumerate(inputs):
        with open(path, "wb") as f:
            f.write(data)
        run = dump(path, "--json")
        check(f"input {n}: exit code", run.returncode == 0, run.stderr)
        if run.returncode != 0:
            continue
        got = from_json(json.loads(run.stdout))
        want, damaged = read_model(data)
        check(f"input {n} ({data.hex()}): decoded as the model does", got == want, f"\n got {got}\nwant {want}")
        said = b"is damaged" in run.stderr
        check(f"input {n} ({data.hex()}): {'damaged' if damaged else 'whole'} as the model says", said == damaged,
              run.stderr)
        if 4 <= n < 4 + generated:
            check(f"input {n}: a written file is whole", not said, run.stderr)
        if 4 <= n < 4 + generated:  # valid files: writing back what was read gives the same bytes
            check(f"input {n}: a written file reads back", write_file(got) == data)

    run = dump(os.path.join(tmp, "missing.cfg"))
    check("a missing file exits 2", run.returncode == 2 and b"cannot read" in run.stderr and not run.stdout)
    run = dump("--json")
    check("no FILE is a usage error", run.returncode == 2)
    run = subprocess.run([TARVO, "dump", "--help"], capture_output=True)
    check("dump --help", run.returncode == 0 and run.stdout.startswith(b"usage: tarvo dump"))
    with open(path, "wb") as f:
        f.write(write_file(random_result(random.Random(3))))
    run = dump(path)
    check("the readable form names every section", all(w in run.stdout for w in (b"sites:", b"output_files:", b"templates:")))

    # --- write, import, export on a real folder ----------------------------------
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
    home = os.path.join(tmp, "home")
    other = os.path.join(tmp, "other")
    os.makedirs(home)
    os.makedirs(other)

    def tarvo(folder, *args):
        return subprocess.run([TARVO, *args], capture_output=True, cwd=folder, env=env)

    settings = {
        "sites": [
            {**new_site(), "name": b"Zeta", "link_url": b"http://z", "last_checked": b"1/2/2024 3:04:05 PM",
             "page_address": b"http://z/news", "charset": b"koi8-r",
             "headlines": [{"text": b"z one", "is_new": True, "is_read": False, "seen": 1700000000},
                           {"text": b"z two", "is_new": False, "is_read": True, "seen": 0}]},
            {**new_site(), "name": b"alpha"},
        ],
        "output_files": [{"name": b"Main", "file": b"out.html", "style_index": 1}],
        "templates": [{**new_template(), "name": b"Unused"},
                      {**new_template(), "name": b"Page", "heading": b"<h1>\r\n", "site_heading": b"[%t %l %u]",
                       "new_headline": b"N:%h;", "old_headline": b"O:%h;", "site_closing": b"|", "closing": b"</h1>"}],
    }
    with open(os.path.join(home, "tarvo.cfg"), "wb") as f:
        f.write(write_file(settings))
    run = tarvo(home, "write")
    check("write exits 0", run.returncode == 0, run.stderr)
    with open(os.path.join(home, "out.html"), "rb") as f:
        document = f.read()
        check("write makes the document", document == b"<h1>\r\n[alpha  ]|[Zeta http://z 1/2/2024 3:04:05 PM]N:z one;O:z two;|</h1>", document)
    with open(os.path.join(home, "tarvo.cfg"), "rb") as f:
        check("write does not save", f.read() == write_file(settings))

    with open(os.path.join(home, "tarvo-bak.cfg"), "wb") as f:
        f.write(b"half")
    run = tarvo(home, "write")
    check("write recovers with the message on stderr", run.returncode == 0 and b"A backup copy of Tarvo Brindlewick's configuration was found ('tarvo-bak.cfg')" in run.stderr, run.stderr)
    check("the recovery copies exist", os.path.exists(os.path.join(home, "tarvo.cfg.bak")) and os.path.exists(os.path.join(home, "tarvo-bak.cfg.bak")))
    check("the backup is gone", not os.path.exists(os.path.join(home, "tarvo-bak.cfg")))
    run = tarvo(home, "write", "--settings", "elsewhere.cfg")
    check("write on a missing settings file exits 2", run.returncode == 2 and b"elsewhere.cfg" in run.stderr)
    run = tarvo(other, "write", "--settings", os.path.join(home, "tarvo.cfg"))
    check("write --settings reads that file, documents go to the current directory",
          run.returncode == 0 and os.path.exists(os.path.join(other, "out.html")))
    os.remove(os.path.join(other, "out.html"))

    run = tarvo(home, "export", "--sites", "--name", "Zeta", os.path.join(tmp, "zeta.tvo"))
    check("export of one site", run.returncode == 0, run.stderr)
    with open(os.path.join(tmp, "zeta.tvo"), "rb") as f:
        exported = f.read()
    # An item file holds the original format's fields alone.
    zeta_as_exported = {**settings["sites"][0], "page_address": b"", "charset": b"",
                        "headlines": [{**h, "seen": 0} for h in settings["sites"][0]["headlines"]]}
    check("the item file holds the header and one sites section, without the fields added to the format",
          exported == write_file({"sites": [zeta_as_exported], "output_files": [], "templates": []})[:-4] + b"",
          exported)
    run = tarvo(home, "export", "--templates", os.path.join(tmp, "templates.tvo"))
    check("export of every template", run.returncode == 0 and model(open(os.path.join(tmp, "templates.tvo"), "rb").read())["templates"] == settings["templates"])
    run = tarvo(home, "export", "--output-files", "--name", "Nope", os.path.join(tmp, "none.tvo"))
    check("export of an unknown name fails and writes nothing", run.returncode == 1 and not os.path.exists(os.path.join(tmp, "none.tvo")))
    run = tarvo(home, "export", "--sites", "--templates", "x.tvo")
    check("export of two kinds is a usage error", run.returncode == 2)

    run = tarvo(other, "import", os.path.join(tmp, "zeta.tvo"))
    check("import into a folder without settings", run.returncode == 0, run.stderr)
    run = tarvo(other, "import", os.path.join(tmp, "zeta.tvo"))
    run = tarvo(other, "import", os.path.join(home, "tarvo.cfg"))
    with open(os.path.join(other, "tarvo.cfg"), "rb") as f:
        saved = model(f.read())
    check("imports add beside, sorted by name",
          [s["name"] for s in saved["sites"]] == [b"alpha", b"Zeta", b"Zeta", b"Zeta"], saved["sites"])
    check("imported headlines keep their flags", [(h["text"], h["is_new"], h["is_read"]) for h in saved["sites"][1]["headlines"]]
          == [(h["text"], h["is_new"], h["is_read"]) for h in settings["sites"][0]["headlines"]])
    check("a settings file imported keeps the fields added to the format", zeta_as_exported in saved["sites"]
          and settings["sites"][0] in saved["sites"], saved["sites"])
    check("the output file's style index is kept when it is in range", saved["output_files"][0]["style_index"] == 1)
    run = tarvo(other, "import", os.path.join(tmp, "missing.tvo"))
    check("import of a missing file exits 2", run.returncode == 2)
    run = tarvo(other, "options", "set", "timer-interval", "60")
    if WINDOWS:
        stored = registry_options(TARVO)
        check("the options went to the registry", run.returncode == 0 and stored is not None
              and "Timer Interval" in stored, stored)
    else:
        # A save writes only the options that changed: the one above, not those of the save before.
        check("the options file went to XDG_CONFIG_HOME", run.returncode == 0 and
              os.path.exists(os.path.join(tmp, "config", "tarvo", "options.ini")), run.stderr)
    for command in ("write", "import", "export"):
        run = subprocess.run([TARVO, command, "--help"], capture_output=True)
        check(f"{command} --help", run.returncode == 0 and run.stdout.startswith(f"usage: tarvo {command}".encode()))

print(f"{len(inputs)} inputs compared with the model")
if failures:
    print(f"{failures} failed")
    sys.exit(1)
print("0 failed")
