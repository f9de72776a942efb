#!/usr/bin/env python3
"""The pages of tests/data/charsets through both programs: `tarvo try` of the native
build and `tarvo-cmd.exe try` under Wine read each page (its charset named by its own
<meta> or byte-order mark) with a template that takes it whole. Both must give the
text the web's encoding standard gives for the page, but for the rows that
differences.tsv states for their build; so they give the same text wherever no row
parts them. Exits 77 (skipped) when the native build is not there.

    charset_builds_test.py NATIVE_TARVO TARVO_CMD_EXE WINE_RUN PAGES_DIR"""
import json
import os
import subprocess
import sys
import tempfile

NATIVE, WINDOWS, WINE_RUN, PAGES = sys.argv[1:5]
if not os.path.exists(NATIVE):
    print(f"skipped: no native build at {NATIVE} (build the native preset first)")
    sys.exit(77)
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}"[:3000])


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def stated_rows():
    """{page: {build: [(standard text, the build's text)]}}"""
    rows = {}
    with open(os.path.join(PAGES, "differences.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            page, builds, standard, given, _why = line.split("\t")
            text = lambda points: "".join(chr(int(p[2:], 16)) for p in points.split())
            for build in builds.split():
                rows.setdefault(page, {}).setdefault(build, []).append((text(standard), text(given)))
    return rows


def expected(page, build, rows):
    with open(os.path.join(PAGES, page + ".utf8"), "rb") as f:
        want = f.read()
    for standard, given in rows.get(page, {}).get(build, []):
        standard, given = standard.encode("utf-8"), given.encode("utf-8")
        check(f"{page}: the row's text stands in the page", standard in want, standard)
        want = want.replace(standard, given, 1)
    return want


def decoded(build, page_path, template_path):
    if build == "native":
        command = [NATIVE, "try", "--page", page_path, "--template", template_path, "--explain", "--json"]
    else:
        command = [WINE_RUN, WINDOWS, "try", "--page", windows_path(page_path), "--template", windows_path(template_path),
                   "--explain", "--json"]
    run = subprocess.run(command, capture_output=True, timeout=120)
    if run.returncode != 0:
        return None, f"exit {run.returncode}: {run.stderr[-500:]!r}"
    out = json.loads(run.stdout.replace(b"\r\n", b"\n"))
    # Bytes come out one code point each.
    return (out["fields"][0].encode("latin-1") if out["fields"] else b"", out["explain"]["charset"]), None


rows = stated_rows()
pages = sorted(name[:-5] for name in os.listdir(PAGES) if name.endswith(".html"))
with tempfile.TemporaryDirectory() as folder:
    template = os.path.join(folder, "whole.txt")
    with open(template, "wb") as f:
        f.write(b"%i")
    for page in pages:
        results = {}
        for build in ("native", "windows"):
            result, error = decoded(build, os.path.join(PAGES, page + ".html"), template)
            if not check(f"{page}: {build} reads it", result is not None, error):
                continue
            text, charset = result
            results[build] = text
            check(f"{page}: {build} names the charset of the page", charset["name"] == page, charset)
            want = expected(page, build, rows)
            check(f"{page}: {build} gives the standard's text but for its stated rows", text == want,
                  f"\n got {text!r}\nwant {want!r}")
        parted = rows.get(page, {}).get("native", []) != rows.get(page, {}).get("windows", [])
        if len(results) == 2 and not parted:
            check(f"{page}: both builds give the same text", results["native"] == results["windows"])
        if parted:
            print(f"{page}: the builds differ only where differences.tsv says")

print("charsets in both builds:", "FAILED" if failures else f"passed, {len(pages)} pages")
sys.exit(1 if failures else 0)
