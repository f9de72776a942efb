#!/usr/bin/env python3
"""Compares `tarvo try --json` with the independent model in template_model.py over
generated pages and templates, byte for byte. On a difference it shrinks the case and
prints it as Python bytes literals with both outputs.

usage: try_model_test.py TARVO [--seed N] [--cases N]"""
import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from template_model import BuildHeadlines, BuildNews, MatchFields, ReduceHtml  # noqa: E402

BATCH = 400
SHRINK_RUNS = 3000
SHOWN_DIFFERENCES = 3


def model(case):
    page, template, headline, news = case
    # The program reads the page as a check does: in its charset (UTF-8 here, named with
    # --charset, so the bytes pass as they are) and without its zero bytes.
    fields = MatchFields(page.replace(b"\0", b""), template)
    return fields, BuildHeadlines(headline, fields), BuildNews(news, fields)


# Answers worked out by hand from the rules, so that a slip in the model cannot hide
# behind the same slip in the program.
MODEL_CHECKS = [
    (lambda: ReduceHtml(b""), b""),
    (lambda: ReduceHtml(b" \t\r\n "), b""),
    (lambda: ReduceHtml(b"  one \t\r\n two  "), b"one two"),
    (lambda: ReduceHtml(b"<b>one</b> two"), b"one two"),
    (lambda: ReduceHtml(b"one<br>two"), b"onetwo"),
    (lambda: ReduceHtml(b"one<br />two"), b"one two"),
    (lambda: ReduceHtml(b"x&amp;y&LT;z&#60;"), b"x&amp;y&LT;z&#60;"),
    (lambda: ReduceHtml(b"fish &chips"), b"fish &chips"),
    (lambda: ReduceHtml(b"<a href=\"?a=1&b=2\">Link text</a> end"), b"&b=2\"Linktext/aend"),
    (lambda: ReduceHtml(b"&a&b;"), b"&b;"),
    (lambda: ReduceHtml(b"x&l t;"), b"x &lt;"),
    (lambda: ReduceHtml(b"caf\xc3\xa9 \xff"), b"caf\xc3\xa9 \xff"),
    (lambda: MatchFields(b"page", b""), []),
    (lambda: MatchFields(b"page", b"pa%sg"), []),
    (lambda: MatchFields(b"page", b"%i"), [b"page"]),
    (lambda: MatchFields(b"a<b>c</b>d", b"<b>%i"), [b"c</b>d"]),
    (lambda: MatchFields(b"page", b"x%i"), [b""]),
    (lambda: MatchFields(b"page", b"x%sa%ig"), [b""]),
    (lambda: MatchFields(b"aaab", b"aab%i"), [b""]),
    (lambda: MatchFields(b"xaaab", b"x%iaab"), [b"a"]),
    (lambda: MatchFields(b"<B>x</B><b>y</b>", b"<b>%i</b>"), [b"y"]),
    (lambda: MatchFields(b"a\nb\r\nc", b"\r\n%i"), [b"c"]),
    (lambda: MatchFields(b"a%xbc", b"%x%i"), [b"bc"]),
    (lambda: MatchFields(b"abc", b"a%ib%"), [b""]),
    (lambda: MatchFields(b"[1][2][3]", b"[%i]%s" * 5), [b"1", b"2", b"3", b"", b""]),
    (lambda: BuildHeadlines(b"%1%-%2%", [b"a", b"b", b"c", b"d", b"e", b"f"]),
     [b"a-b", b"c-d", b"e-f"]),
    (lambda: BuildHeadlines(b"%1%-%2%", [b"a", b"b", b"c", b"d", b"e"]), [b"a-b", b"c-d"]),
    (lambda: BuildHeadlines(b"%2%", [b"a", b"b", b"c", b"d"]), [b"b", b"d"]),
    (lambda: BuildHeadlines(b"%1%", [b"a", b"", b"c"]), [b"a", b"c"]),
    (lambda: BuildHeadlines(b"%1 x", [b"a"]), [b"ax"]),
    (lambda: BuildHeadlines(b"%N1%", [b"a"]), [b"1"]),
    (lambda: BuildHeadlines(b"%0%%%", [b"a"]), [b"%"]),
    (lambda: BuildHeadlines(b"lit", [b"a", b"b"]), [b"lit"]),
    (lambda: BuildHeadlines(b"lit", []), []),
    (lambda: BuildHeadlines(b"", [b"a"]), []),
    (lambda: BuildHeadlines(b"%n1%", [b"<b></b>", b"x"]), [b"x"]),
    (lambda: BuildHeadlines(b"[%12", [b"a", b"b"]), [b"[a", b"[b"]),
    (lambda: BuildHeadlines(b"[%5", [b"a"]), [b"["]),
    (lambda: BuildHeadlines(b"[%n", [b"a"]), [b"["]),
    (lambda: BuildHeadlines(b"%4294967297%", [b"a"]), [b"a"]),
    (lambda: BuildNews(b"N:%9%", [b"a", b"b", b"c"]), b"N:"),
    (lambda: BuildNews(b"%3%%n1%", [b"<i>a</i>", b"", b"c"]), b"ca"),
]


def check_model():
    wrong = 0
    for number, (compute, expected) in enumerate(MODEL_CHECKS):
        got = compute()
        if got != expected:
            wrong += 1
            print(f"FAIL: model check {number}: expected {expected!r}, got {got!r}")
    return wrong


def reduced(text, expected):
    """A whole page through the reduction, and the output the rules give for it."""
    case = (text, b"%i", b"%n1%", b"[%n1%]")
    return case, ([text], [expected] if expected else [], b"[" + expected + b"]")


# Rules that were once different, worked out by hand and run through the model and the
# program alike: a side still on the old rule fails here by name, even where the other
# side would agree with it. Each rule has cases that tell the old reading from the new.
RULE_CASES = [
    ("a blank after an entity is kept", case) for case in (
        reduced(b"Q &amp; A", b"Q &amp; A"),
        reduced(b"&amp; &LT; &#60;", b"&amp; &LT; &#60;"),
        reduced(b"<b>&x;</b>\t\r\ny", b"&x; y"),
        reduced(b"a&nbsp;&amp; b", b"a &amp; b"),
    )] + [
    ("&nbsp; is a blank that white space after it joins", case) for case in (
        reduced(b"a&nbsp;&nbsp;b", b"a  b"),
        reduced(b"a &nbsp; b", b"a  b"),
        reduced(b"a&nbsp; b", b"a b"),
        reduced(b"a&nbsp;\r\n\tb", b"a b"),
        reduced(b"&nbsp;x", b" x"),
        reduced(b"x&nbsp;", b"x"),
        reduced(b"x &nbsp;", b"x "),
    )] + [
    ("&lt; and &gt; stay as written", case) for case in (
        reduced(b"&lt;b&gt;", b"&lt;b&gt;"),
        reduced(b"x&lt;y&gt;z", b"x&lt;y&gt;z"),
        reduced(b"<i>&lt;i&gt;</i>", b"&lt;i&gt;"),
    )] + [
    ("a page template's %% is one pair", case) for case in (
        ((b"50%off", b"50%%i", b"%1%", b"%1%"), ([], [], b"")),
        ((b"50%%i off", b"50%%i%i", b"%%%1%", b"%1%%%"), ([b" off"], [b"% off"], b" off%")),
        ((b"a%%sb|c", b"a%%sb|%i", b"", b""), ([b"c"], [], b"")),
        ((b"100%%-done", b"100%%%i", b"", b"%1%"), ([b"-done"], [], b"-done")),
        ((b"x|a%y|a%%", b"%i|a%%", b"", b"%1%"), ([b"x|a%y"], [], b"x|a%y")),
    )]


def check_rules(runner):
    wrong = 0
    for number, (rule, (case, expected)) in enumerate(RULE_CASES):
        for side, got in (("model", model(case)), ("program", runner.run_named(case, f"rule{number}"))):
            if got != expected:
                wrong += 1
                print(f"FAIL: {rule}: {side} on {case!r}")
                print(f"    expected {expected!r}")
                print(f"    got      {got!r}")
    return wrong


# The edge cases of the rules, run through the program as well.
STORIES = b"<ul>\r\n" + b"".join(
    b"<li><a href=\"/s%d?a=1&amp;b=2\">Story &lt;%d&gt;\r\n  caf\xc3\xa9&nbsp;</a></li>\r\n" % (k, k)
    for k in range(3)) + b"</ul>"
STORY_TEMPLATE = b"<li><a href=\"%i\">%i</a></li>\r\n%s"
FIXED_CASES = [
    (b"", b"", b"", b""),
    (b"page", b"", b"x", b"x"),
    (b"page", b"%i", b"%1%", b"%n1%"),
    (b"page", b"%i%", b"%1%", b"%1%"),
    (b"page", b"%", b"x", b"%1%"),
    (b"page", b"x%i", b"%1%", b"[%1%]"),
    (b"page", b"x%sa%ig", b"a", b"%1%"),
    (STORIES, STORY_TEMPLATE * 5, b"<a href=\"%1%\">%n2%</a>", b"%n2%"),
    (STORIES, STORY_TEMPLATE.replace(b"\r\n", b"\n") * 2, b"%1%|%n2%", b"%n4%"),
    (STORIES, STORY_TEMPLATE.replace(b"li>", b"LI>") * 2, b"%1%", b"%2%"),
    (b"xaaab", b"x%iaab%i", b"%1%", b"%2%"),
    (b"a b\tc\r\nd", b"%i", b"%n1%", b" %n1% "),
    (b"<b>one</b> two|one<br>two|one<br />two", b"%i|%i|%i", b"%n1%", b"%n1%%n2%%n3%"),
    (b"&lt;b&gt;|&amp; &LT; &#60;|fish &chips", b"%i|%i|%i", b"%n1%|%n2%|%n3%", b"%n3%"),
    (b"<a href=\"?a=1&b=2\">Link text</a> end|&a&b;", b"%i|%i", b"%n1%", b"%n2%"),
    (b"a|b|c|d|e|f", b"%i|%i|%i|%i|%i|%i", b"%1%-%2%", b"%6%"),
    (b"a|b|c|d|e", b"%i|%i|%i|%i|%i", b"%1%-%2%", b"%5%%%"),
    (b"a|b|c|d|e|f", b"%i|%i|%i|%i|%i|%i", b"%2%", b"%0%%N1%"),
    (b"a||c", b"%i|%i|%i", b"%1% x", b"%n1% %2"),
    (b"a|b", b"%i|%i", b"[%12", b"[%n"),
    (b"a|b", b"%i|%i", b"%2147483648%", b"%4294967297%%-1%"),
    (b"a|b", b"%i|%i", b"%n2147483647%", b"%2147483647%"),
    (b"w=\"100%\"x", b"w=\"100%\"%i", b"%1%", b"%%%1%"),
    (b"a%%ib", b"a%%%i", b"%1%", b"%1%"),
    (b"nul\x00in\x00page", b"\x00%i\x00", b"\x00%1%\x00", b"%n1%"),
]


# Pieces the generator strings together: the bytes the rules treat specially, and bits
# of real markup.
PAGE_BITS = [b"<", b">", b"&", b";", b"%", b"i", b"s", b"n", b"N", b"%i", b"%s", b"%%", b"%n",
             b"%%i", b"%%s", b"%x", b"%%%i",
             b"0", b"1", b"2", b"9", b" ", b"  ", b"\t", b"\r", b"\n", b"\r\n", b"lt", b"gt",
             b"nbsp", b"amp", b"&lt;", b"&gt;", b"&nbsp;", b"&amp;", b"&LT;", b"&#60;",
             b"&nbsp; ", b" &nbsp;", b"&amp; ", b" &lt; ",
             b"a", b"b", b"x", b"\x80", b"\xa0", b"\xc3\xa9", b"\xff", b"<b>", b"</b>",
             b"<br>", b"<br />", b"<a href=\"x&y\">", b"</a>", b"<li>", b"\"", b"word"]
# Entities among blanks and tags, for the reduction alone.
ENTITY_BITS = [b"&nbsp;", b"&amp;", b"&lt;", b"&gt;", b"&LT;", b"&x;", b"&", b";", b"nbsp", b"lt",
               b" ", b"  ", b"\t", b"\r\n", b"a", b"b", b"<b>", b"</b>", b"<br />", b"\xa0"]
REFERENCE_BITS = [b"%1%", b"%2%", b"%3%", b"%n1%", b"%n2%", b"%n3%", b"%%", b"%", b"%n",
                  b"%0%", b"%n0%", b"%N1%", b"%x", b"%nx", b"%1 ", b"%12", b"%5", b"%01%",
                  b"%10%", b"%2147483647%", b"%2147483648%", b"%4294967297%", b"%-1%",
                  b"%n4294967298%", b"%99999999999%", b"%4294967295%", b"%n4294967294%",
                  b"%2147483649%", b"%1%%4294967295%", b"1", b"2", b"n", b"a", b" ", b"\r\n",
                  b"\xe9", b"<a href=\"", b"\">", b"</a>", b"|"]


def bits(rng, table, most):
    return b"".join(rng.choice(table) for _ in range(rng.randint(0, most)))


def random_page(rng):
    roll = rng.random()
    if roll < 0.15:
        count = rng.randint(0, 5)
        items = []
        for _ in range(count):
            items.append(b"<li><a href=\"" + bits(rng, PAGE_BITS, 4) + b"\">"
                         + bits(rng, PAGE_BITS, 8) + b"</a></li>" + rng.choice([b"\r\n", b"\n", b""]))
        return b"<ul>" + b"".join(items) + b"</ul>"
    page = bits(rng, PAGE_BITS, rng.choice([4, 12, 40]))
    if rng.random() < 0.03:
        page += bytes(rng.randrange(256) for _ in range(rng.randint(1, 20)))
    if rng.random() < 0.03:
        page = page.replace(b"b", b"\x00")
    return page


def random_page_template(rng, page):
    roll = rng.random()
    if roll < 0.1:
        return rng.choice([b"", b"%i", b"%s", b"%", b"%i%", b"%s%i", b"%i%i", b"%%i", b"%%",
                           b"%%%i", b"%%s%i", b"%x%i", b"%i%%"])
    if roll < 0.2 and b"<li>" in page:
        story = rng.choice([STORY_TEMPLATE, b"<li><a href=\"%i\">%i</a></li>%s",
                            b"<li><a href=\"%i\">%i</a></li>\n%s"])
        return story * rng.randint(0, 6)
    parts = []
    for _ in range(rng.randint(0, 6)):
        choice = rng.random()
        if choice < 0.45 and page:
            start = rng.randrange(len(page))
            parts.append(page[start:start + rng.randint(0, 4)])
        elif choice < 0.75:
            parts.append(bits(rng, PAGE_BITS, 2))
        parts.append(rng.choice([b"%i", b"%i", b"%s", b"%i", b"%x", b"%%", b"%I", b"%S", b"%",
                                 b"%%i", b"%%s", b"%xi", b"%%%i", b"%%%s"]))
    if rng.random() < 0.5 and page:
        start = rng.randrange(len(page))
        parts.append(page[start:start + rng.randint(0, 3)])
    return b"".join(parts)


SENSIBLE_REFERENCES = [b"%1%", b"%n1%", b"%2%", b"%1%|%n2%", b"<a href=\"%1%\">%n2%</a>", b"%n2% %1%",
                       b"%n3%:%2%", b"[%1%]"]


def random_reference_template(rng):
    roll = rng.random()
    if roll < 0.4:
        return rng.choice(SENSIBLE_REFERENCES) + rng.choice([b"", b"", rng.choice(REFERENCE_BITS)])
    if roll < 0.45:
        return rng.choice([b"", b"%", b"%n", b"%1", b"%n1", b"%%", b"1"])
    text = b"".join(rng.choice(REFERENCE_BITS) for _ in range(rng.randint(0, 6)))
    if rng.random() < 0.02:
        text += b"\x00"
    return text


def random_list_case(rng):
    """Many fields, some empty, to drive several headline rounds."""
    separator = rng.choice([b"|", b";", b"<", b"&", b"%", b" ", b"\r\n", b"</b>", b"ii", b"\xa0"])
    chunks = [bits(rng, PAGE_BITS, 3).replace(separator, b"") for _ in range(rng.randint(0, 10))]
    page = rng.choice([b"", b"head"]) + separator + separator.join(chunks)
    pattern = rng.choice([b"%i", b"%i", b"%s", b"%i%i", b"%i%s"])
    template = rng.choice([b"", b"head"]) + (separator + pattern) * rng.randint(1, 12)
    return page, template, random_reference_template(rng), random_reference_template(rng)


def random_case(rng):
    if rng.random() < 0.25:
        return random_list_case(rng)
    if rng.random() < 0.1:
        return bits(rng, ENTITY_BITS, 12), b"%i", b"%n1%", b"[%n1%]"
    page = random_page(rng)
    if rng.random() < 0.15:
        # The whole page through the reduction.
        return page, rng.choice([b"%i", b"x%s%i"]), b"%n1%", b"%n1%|%1%"
    return page, random_page_template(rng, page), random_reference_template(rng), \
        random_reference_template(rng)


class Runner:
    def __init__(self, tarvo, folder):
        self.tarvo = tarvo
        self.folder = folder

    def run_named(self, case, name):
        paths = []
        for suffix, data in zip(("page", "template", "headline", "news"), case):
            path = os.path.join(self.folder, f"{name}.{suffix}")
            with open(path, "wb") as f:
                f.write(data)
            paths.append(path)
        try:
            result = subprocess.run(
                [self.tarvo, "try", "--page", paths[0], "--charset", "utf-8", "--template", paths[1],
                 "--headline-template-file", paths[2], "--news-template-file", paths[3], "--json"],
                capture_output=True, timeout=60)
        finally:
            for path in paths:
                os.remove(path)
        if result.returncode != 0:
            return ("exit", result.returncode, result.stderr)
        try:
            out = json.loads(result.stdout)
            return ([f.encode("latin-1") for f in out["fields"]],
                    [h.encode("latin-1") for h in out["headlines"]],
                    out["news"].encode("latin-1"))
        except (ValueError, KeyError, TypeError, UnicodeEncodeError) as error:
            return ("bad output", repr(error), result.stdout)


def program_output(runner, case):
    return runner.run_named(case, "shrink")


def differs(runner, case):
    return program_output(runner, case) != model(case)


def shrink(runner, case):
    """Deletes ever smaller chunks of each input while the difference stays."""
    case = list(case)
    runs = 0
    improved = True
    while improved and runs < SHRINK_RUNS:
        improved = False
        for which in range(4):
            size = max(1, len(case[which]) // 2)
            while size >= 1 and runs < SHRINK_RUNS:
                at = 0
                while at < len(case[which]) and runs < SHRINK_RUNS:
                    trial = list(case)
                    trial[which] = case[which][:at] + case[which][at + size:]
                    runs += 1
                    if differs(runner, tuple(trial)):
                        case = trial
                        improved = True
                    else:
                        at += size
                size //= 2
    return tuple(case)


def show(case, expected, got):
    names = ("page", "template", "headline template", "news template")
    for name, data in zip(names, case):
        print(f"    {name + ':':19}{data!r}")
    print(f"    model:   {expected!r}")
    print(f"    program: {got!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tarvo")
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--cases", type=int, default=3000)
    args = parser.parse_args()

    failures = check_model()
    rng = random.Random(args.seed)
    cases = list(FIXED_CASES) + [random_case(rng) for _ in range(args.cases)]
    differences = []
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        runner = Runner(os.path.abspath(args.tarvo), folder)
        failures += check_rules(runner)
        for start in range(0, len(cases), BATCH):
            batch = cases[start:start + BATCH]
            outputs = pool.map(lambda item: runner.run_named(item[1], str(item[0])),
                               enumerate(batch, start))
            for number, (case, got) in enumerate(zip(batch, outputs), start):
                if got != model(case):
                    differences.append((number, case))
        for number, case in differences[:SHOWN_DIFFERENCES]:
            print(f"FAIL: case {number} (seed {args.seed}) differs; as found:")
            show(case, model(case), program_output(runner, case))
            small = shrink(runner, case)
            print("  shrunk:")
            show(small, model(small), program_output(runner, small))
    failures += len(differences)
    print(f"try command against the model: {len(cases)} cases, {len(differences)} differ:",
          "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
