#!/usr/bin/env python3
"""Checks `tarvo run` from outside: sites served on loopback addresses, the documents and
the settings it leaves behind, one outcome line per site (ok, refused, 404, 503, cut
short, nothing matched) and the exit code, --json, --quiet, --site and --jobs, downloads
to different servers at once and never two to one server, the after-check command,
--mark-read saved before any download, a folder without settings, and Ctrl+C or a kill
during a stalled download."""
import http.server
import json
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import NO_FOLDER, WINDOWS, shown_path, windows_path, write_registry_options  # noqa: E402

TARVO = sys.argv[1]
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}")


def string_field(tag, text):
    return bytes([0xFF, tag]) + text.encode("latin-1") + b"\0"


def site_record(name, url, headlines=()):
    record = (string_field(0x0A, name) + string_field(0x0C, url) + string_field(0x0D, url + "#link")
              + string_field(0x0B, "<li><a href=\"%i\">%i</a></li>%s" * 3) + string_field(0x12, "")
              + string_field(0x15, "<a href=\"%1%\">%n2%</a>"))
    record += bytes([0xFF, 0x0E])
    for text, is_new, is_read in headlines:
        record += b"\x04" + string_field(0x0F, text) + bytes([1, 0x11, is_new, 1, 0x12, is_read, 0])
    record += b"\0" + string_field(0x13, "") + string_field(0x14, "first: %n2%") + b"\0"
    return record


def settings_file(sites, document="news.html"):
    out = b"TVO\0" + struct.pack("<i", 1) + b"\x01"
    for record in sites:
        out += b"\x04" + record
    out += b"\x00\x02\x04" + string_field(0x1E, "News") + string_field(0x1F, document)
    out += bytes([0x04, 0x20]) + struct.pack("<i", 0) + b"\0\0"
    sections = ["[", "<h2>%t</h2>", "N:%h\n", "O:%h\n", "", "]"]
    out += b"\x03\x04" + string_field(0x14, "Plain")
    for tag, section in zip(range(0x15, 0x1B), sections):
        out += string_field(tag, section)
    return out + b"\0\0"


PAGES = {
    "/alpha.html": b"<ul>\n<li><a href=\"/a1\">Alpha <b>one</b></a></li>\n<li><a href=\"/a2\">Alpha two</a></li>\n</ul>",
    "/bravo.html": b"<ul><li><a href=\"/b1\">Bravo one</a></li></ul>",
    "/plain.html": b"<p>No list here</p>",
}


class PageHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as the run reuses connections
    lock = threading.Lock()
    running = 0
    most_at_once = 0
    served = []

    asked = []  # (path, If-None-Match, If-Modified-Since)

    def do_GET(self):
        path = self.path
        with PageHandler.lock:
            PageHandler.asked.append((path, self.headers.get("If-None-Match"), self.headers.get("If-Modified-Since")))
            PageHandler.running += 1
            PageHandler.most_at_once = max(PageHandler.most_at_once, PageHandler.running)
        try:
            self.answer()
        finally:
            with PageHandler.lock:
                PageHandler.running -= 1
                PageHandler.served.append(path)

    def answer(self):
        self.path = self.path.split("?")[0]
        if self.path.startswith("/pause/"):
            time.sleep(0.05)  # gives overlapping requests to one server a chance to show
            self.path = self.path[len("/pause"):]
        if self.path == "/503.html":
            self.send_error(503)
            return
        if self.path == "/busy.html":
            self.send_response(503)
            self.send_header("Retry-After", "3600")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/etag.html":
            # As a static server does: the page is the same for as long as its ETag.
            if self.headers.get("If-None-Match") == '"e1"':
                self.send_response(304)
                self.send_header("ETag", '"e1"')
                self.end_headers()
                return
            body = PAGES["/bravo.html"]
            self.send_response(200)
            self.send_header("ETag", '"e1"')
            self.send_header("Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.path == "/short.html":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"<ul><li>")
            self.close_connection = True
            return
        body = PAGES.get(self.path)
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


def serve(handler, address="127.0.0.1"):
    server = http.server.ThreadingHTTPServer((address, 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://{address}:{server.server_address[1]}"


server, base = serve(PageHandler)

# A port that refuses: bound, never listening.
refusing = socket.socket()
refusing.bind(("127.0.0.1", 0))
refused_url = f"http://127.0.0.1:{refusing.getsockname()[1]}/gone.html"

# A server that accepts and then says nothing; accepted connections are counted.
stalling = socket.socket()
stalling.bind(("127.0.0.1", 0))
stalling.listen(8)
stalled_url = f"http://127.0.0.1:{stalling.getsockname()[1]}/slow.html"
held = []


def accept_one():
    connection, _ = stalling.accept()
    held.append(connection)


def run(folder, *args, env_extra=None):
    return subprocess.run([TARVO, "run", *args], cwd=folder, env=command_env(folder, env_extra), capture_output=True,
                          timeout=120)


def start(folder, *args):
    return subprocess.Popen([TARVO, "run", *args], cwd=folder, env=command_env(folder), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


# Natively each folder has options of its own in its XDG_CONFIG_HOME. Under Wine they are
# the registry's, one set for the whole prefix: it holds those of the folder last run.
options_of = {}
registry_folder = [None]


def command_env(folder, env_extra=None):
    if WINDOWS and registry_folder[0] != folder:
        write_registry_options(TARVO, options_of.get(folder, []))
        registry_folder[0] = folder
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    env.update(env_extra or {})
    return env


def write_options(folder, lines):
    options_of[folder] = lines
    registry_folder[0] = None
    if not WINDOWS:
        os.makedirs(os.path.join(folder, "config", "tarvo"), exist_ok=True)
        with open(os.path.join(folder, "config", "tarvo", "options.ini"), "w") as f:
            f.write("[Tarvo Brindlewick]\n" + "".join(line + "\n" for line in lines))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def write_settings(folder, sites, **kwargs):
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file(sites, **kwargs))


def outcome_lines(result):
    return result.stdout.decode("latin-1").splitlines()


# No settings file: an error, and nothing is created there, not even the lock.
with tempfile.TemporaryDirectory() as folder:
    result = run(folder)
    check("a folder without settings exits 2", result.returncode == 2, result)
    check("it is named", f"no tarvo.cfg in {shown_path(folder)}".encode() in result.stderr, result.stderr)
    check("nothing is created there", sorted(os.listdir(folder)) == [], os.listdir(folder))

# Settings without sites: fine, and nothing to do.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [])
    before = read(os.path.join(folder, "tarvo.cfg"))
    result = run(folder)
    check("no sites exits 0", result.returncode == 0 and b"no sites" in result.stderr, result)
    check("no sites saves nothing", read(os.path.join(folder, "tarvo.cfg")) == before)

# One site of every outcome, sorted by name when loaded; each result taken as its check ends.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [
        site_record("Bravo", base + "/bravo.html"), site_record("Alpha", base + "/alpha.html"),
        site_record("Charlie", refused_url), site_record("Delta", base + "/404.html"),
        site_record("Echo", base + "/503.html"), site_record("Foxtrot", base + "/short.html"),
        site_record("Golf", base + "/plain.html"), site_record("Hotel", "ftp://127.0.0.1/x"),
        site_record("India", "")])
    marker = os.path.join(folder, "after-check.txt")
    if WINDOWS:
        write_options(folder, ["Auto Save=1", f'Execute=cmd /c echo checked>>"{windows_path(marker)}"'])
    else:
        write_options(folder, ["Auto Save=1", f"Execute=echo checked >> '{marker}'"])
    line_end = b"\r\n" if WINDOWS else b"\n"
    result = run(folder)
    check("a failed or empty site makes the run exit 1", result.returncode == 1, result)
    lines = outcome_lines(result)
    check("one line per site", sorted(lines[:-1]) == sorted([
        "ok  Alpha: 2 headlines, 2 new",
        "ok  Bravo: 1 headline, 1 new",
        "failed  Charlie: connection refused",
        "failed  Delta: HTTP 404",
        "failed  Echo: HTTP 503",
        "failed  Foxtrot: the answer was cut short",
        "empty  Golf: the template matched nothing",
        "failed  Hotel: not an http or https address",
        "failed  India: no address"]), lines)
    check("the summary", len(lines) == 10 and lines[-1].startswith("9 sites checked: 6 failed, 1 empty, 3 new headlines, ")
          and lines[-1].endswith(" s"), lines)
    news = read(os.path.join(folder, "news.html"))
    check("documents written from every site in name order",
          news is not None and news.startswith(b"[<h2>Alpha</h2>N:<a href=\"/a1\">Alpha one</a>\nN:<a href=\"/a2\">Alpha two</a>\n"
                                               b"<h2>Bravo</h2>N:<a href=\"/b1\">Bravo one</a>\n<h2>Charlie</h2>"), news)
    saved = read(os.path.join(folder, "tarvo.cfg"))
    check("results saved", saved is not None and b"Alpha two" in saved and b"first: Alpha one" in saved)
    check("no backup left behind", not os.path.exists(os.path.join(folder, "tarvo-bak.cfg")))
    # The command is started for each check and nobody waits for it; the bound only
    # keeps a command that never runs from hanging the test.
    deadline = time.monotonic() + 60
    while (read(marker) or b"").count(b"checked" + line_end) < 9 and time.monotonic() < deadline:
        time.sleep(0.02)
    check("after-check command ran once per check", read(marker) == (b"checked" + line_end) * 9, read(marker))

    # The same for scripts, and only the failures.
    result = run(folder, "--json", "--site", "Alpha", "--site", "Echo")
    objects = [json.loads(line) for line in outcome_lines(result)]
    check("--json: one object per chosen site and the summary", result.returncode == 1 and len(objects) == 3, result)
    if len(objects) == 3:
        by_site = {o.get("site"): o for o in objects[:2]}
        report_keys = ("site", "outcome", "reason", "unchanged", "http_status", "bytes", "fields", "headlines", "new")
        alpha = {k: v for k, v in by_site.get("Alpha", {}).items() if k in report_keys}
        check("--json site objects", alpha == {"site": "Alpha", "outcome": "ok", "reason": "",
                                                             "unchanged": False, "http_status": 200,
                                                             "bytes": len(PAGES["/alpha.html"]),
                                                             "fields": 4, "headlines": 2, "new": 0}
              and by_site.get("Echo", {}).get("outcome") == "failed" and by_site["Echo"]["reason"] == "HTTP 503"
              and by_site["Echo"]["http_status"] == 503, objects)
        # This was each site's second check: the first run checked them all.
        echo = by_site.get("Echo", {})
        check("--json site objects carry the health after the check",
              by_site["Alpha"].get("last_outcome") == "ok" and by_site["Alpha"].get("streak") == 0
              and by_site["Alpha"].get("failing_since") is None
              and by_site["Alpha"].get("last_ok") == by_site["Alpha"].get("history", [{}])[-1].get("time")
              and echo.get("last_outcome") == "failed" and echo.get("last_reason") == "HTTP 503"
              and echo.get("streak") == 2 and echo.get("last_ok") is None and len(echo.get("history", [])) == 2
              and echo.get("failing_since") == echo["history"][0]["time"], objects)
        summary = objects[2].get("summary", {})
        check("--json summary", {k: summary.get(k) for k in ("checked", "failed", "empty", "new")} ==
              {"checked": 2, "failed": 1, "empty": 0, "new": 0}, objects[2])
    result = run(folder, "--quiet", "--site", "Alpha", "--site", "Golf")
    check("--quiet: only what went wrong", result.returncode == 1 and
          outcome_lines(result) == ["empty  Golf: the template matched nothing"] and result.stderr == b"", result)
    result = run(folder, "--site", "Alpha")
    check("every chosen site good exits 0", result.returncode == 0, result)
    result = run(folder, "--site", "Nobody")
    check("a --site name matching no site exits 1, named",
          result.returncode == 1 and b"no site is named 'Nobody'" in result.stderr, result)
    for bad in (["--jobs", "0"], ["--jobs", "65"], ["--jobs", "x"], ["--per-host", "0"], ["--per-host", "17"],
                ["--host-delay", "-1"], ["--ca-file"], ["--bogus"]):
        check(f"usage error {bad} exits 2", run(folder, *bad).returncode == 2)

# A page whose server says it has not changed keeps its headlines, none of them new;
# --no-conditional and a site's --always-download download it whole. A server that asks
# to wait is left alone until then, its site as it was, unless --force.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [site_record("Cond", base + "/etag.html"), site_record("Busy", base + "/busy.html")])
    write_options(folder, ["Auto Save=1"])

    def asked(path):
        return [a for a in PageHandler.asked if a[0] == path]

    def asked_since(count, path):
        return asked(path)[count:]

    result = run(folder)
    check("first run: the page, and a server that asks to wait fails", result.returncode == 1 and sorted(
        outcome_lines(result)[:-1]) == ["failed  Busy: HTTP 503", "ok  Cond: 1 headline, 1 new"], result)
    etag_before, busy_before = len(asked("/etag.html")), len(asked("/busy.html"))
    result = run(folder)
    lines = outcome_lines(result)
    check("second run: unchanged, and the waiting site deferred without a request", result.returncode == 0
          and lines[0].startswith("deferred  Busy: the server asked to wait until ")
          and lines[1] == "ok  Cond: unchanged, 1 headline"
          and lines[2].startswith("1 site checked: 0 failed, 0 empty, 1 unchanged, 0 new headlines, 1 deferred, ")
          and len(asked("/busy.html")) == busy_before, (result, PageHandler.asked))
    check("the question carries the validators of the last page",
          asked_since(etag_before, "/etag.html") == [("/etag.html", '"e1"', "Tue, 15 Nov 1994 12:45:26 GMT")],
          PageHandler.asked)
    saved = read(os.path.join(folder, "tarvo.cfg")) or b""
    check("the unchanged site's headline is kept, no longer new",
          # not new, not read, then when it was first seen (tag 40, eight bytes)
          re.search(rb"Bravo one</a>\x00\x01\x11\x00\x01\x12\x00\x08\x28.{8}\x00", saved, re.S) is not None, saved)
    result = run(folder, "--json")
    objects = [json.loads(line) for line in outcome_lines(result)]
    check("--json: unchanged and deferred", len(objects) == 3 and objects[0].get("outcome") == "deferred"
          and objects[0].get("not_before", 0) > time.time() + 3000 and objects[1].get("unchanged") is True
          and objects[2]["summary"]["unchanged"] == 1 and objects[2]["summary"]["deferred"] == 1, objects)

    etag_before = len(asked("/etag.html"))
    result = run(folder, "--no-conditional", "--site", "Cond")
    check("--no-conditional downloads the page whole", outcome_lines(result)[0] == "ok  Cond: 1 headline, 0 new"
          and asked_since(etag_before, "/etag.html") == [("/etag.html", None, None)], (result, PageHandler.asked))
    subprocess.run([TARVO, "site", "set", "Cond", "--always-download"], cwd=folder, check=True, capture_output=True)
    etag_before = len(asked("/etag.html"))
    run(folder, "--site", "Cond")
    check("a site set to always download asks nothing", asked_since(etag_before, "/etag.html") ==
          [("/etag.html", None, None)], PageHandler.asked)
    subprocess.run([TARVO, "site", "set", "Cond", "--ask-if-changed"], cwd=folder, check=True, capture_output=True)
    run(folder, "--site", "Cond")
    check("--ask-if-changed asks again", asked("/etag.html")[-1] == ("/etag.html", '"e1"',
                                                                    "Tue, 15 Nov 1994 12:45:26 GMT"))
    busy_before = len(asked("/busy.html"))
    result = run(folder, "--force", "--site", "Busy")
    check("--force asks a server that asked to wait", outcome_lines(result)[0] == "failed  Busy: HTTP 503"
          and len(asked("/busy.html")) == busy_before + 1, result)

# A name from someone else's item file reaches the terminal escaped: one line per site.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [site_record("Two\nlines \x1b[31mred\\", refused_url)])
    result = run(folder)
    check("a name's line break and escape are shown escaped", result.returncode == 1 and outcome_lines(result)[:-1] ==
          ["failed  Two\\nlines \\x1b[31mred\\\\: connection refused"], outcome_lines(result))


# Two servers wait for each other: the run must have both requests out at once. Sites of
# one server, each answer a little late, are never asked for more than --per-host at a
# time.
class MeetingHandler(http.server.BaseHTTPRequestHandler):
    arrived = {"/a.html": threading.Event(), "/b.html": threading.Event()}

    def do_GET(self):
        MeetingHandler.arrived[self.path].set()
        other = "/b.html" if self.path == "/a.html" else "/a.html"
        met = MeetingHandler.arrived[other].wait(30)
        body = PAGES["/bravo.html"] if met else b"alone"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


with tempfile.TemporaryDirectory() as folder:
    first, first_base = serve(MeetingHandler, "127.0.0.2")
    second, second_base = serve(MeetingHandler, "127.0.0.3")
    PageHandler.most_at_once = 0
    write_settings(folder, [site_record("A", first_base + "/a.html"), site_record("B", second_base + "/b.html")]
                   + [site_record(f"Same {i}", base + "/pause/bravo.html?" + str(i)) for i in range(6)])
    write_options(folder, ["Auto Save=1"])
    result = run(folder, "--quiet", "--per-host", "1")
    check("two servers are asked at once, and one server one request at a time",
          result.returncode == 0 and result.stdout == b"", result)
    check("never two requests at once to one server with --per-host 1", PageHandler.most_at_once == 1,
          PageHandler.most_at_once)
    for name in ("a.html", "b.html"):
        MeetingHandler.arrived["/" + name].clear()
    PageHandler.most_at_once = 0
    result = run(folder, "--quiet", "--per-host", "2", "--site", "A", "--site", "B",
                 *sum((["--site", f"Same {i}"] for i in range(6)), []))
    check("--per-host 2 runs two at a time at most", result.returncode == 0 and 1 <= PageHandler.most_at_once <= 2,
          (result, PageHandler.most_at_once))
    first.shutdown()
    second.shutdown()

# --mark-read is saved before the first download: a kill while it stalls keeps it.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [site_record("Slow", stalled_url, [("<a href=\"/b1\">Bravo one</a>", 1, 0)])])
    write_options(folder, ["Auto Save=1"])
    process = start(folder, "--mark-read")
    accept_one()
    process.kill()
    process.wait(timeout=120)
    saved = read(os.path.join(folder, "tarvo.cfg"))
    check("a kill after --mark-read keeps the headlines read",
          saved is not None and b"Bravo one</a>\0" + bytes([1, 0x11, 1, 1, 0x12, 1, 0]) in saved, saved)

# Slow sites first in the list hold back no result: the fast ones' lines come and their
# results reach tarvo.cfg while the slow ones are still held, and each after-check
# command finds the settings holding a result. The bound only keeps a broken run from
# hanging the test.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [site_record("A slow", stalled_url + "?a"), site_record("B slow", stalled_url + "?b"),
                            site_record("C fast", base + "/alpha.html?c"), site_record("D fast", base + "/bravo.html?d")])
    if WINDOWS:
        # cmd has no process id to name a copy by; the first to make its folder takes a name.
        write_options(folder, ["Auto Save=1", "Execute=cmd /c (mkdir slot-a && copy /b tarvo.cfg seen-a.cfg)"
                               " || (mkdir slot-b && copy /b tarvo.cfg seen-b.cfg)"])
    else:
        write_options(folder, ["Auto Save=1", "Execute=cp tarvo.cfg seen-$$.cfg"])
    process = start(folder)
    accept_one()
    settings_path = os.path.join(folder, "tarvo.cfg")

    def seen_copies():
        return [read(os.path.join(folder, name)) or b"" for name in os.listdir(folder) if name.startswith("seen-")]

    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not (
            b"Alpha two" in (read(settings_path) or b"") and b"Bravo one" in (read(settings_path) or b"")
            and len(seen_copies()) == 2 and all(copy.endswith(b"\0\0") for copy in seen_copies())):
        time.sleep(0.02)
    check("the fast results are saved while the slow sites are held", process.poll() is None
          and b"Alpha two" in (read(settings_path) or b"") and b"Bravo one" in (read(settings_path) or b""),
          read(settings_path))
    copies = seen_copies()
    check("each command of a fast site saw a settings file holding a result", len(copies) == 2 and all(
        b"Alpha two" in copy or b"Bravo one" in copy for copy in copies)
        and any(b"Alpha two" in copy and b"Bravo one" in copy for copy in copies), copies)
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=120)
    lines = out.decode("latin-1").splitlines()
    check("the fast sites' lines come first, as their checks ended", process.returncode == 130
          and sorted(lines[:2]) == ["ok  C fast: 2 headlines, 2 new", "ok  D fast: 1 headline, 1 new"], (lines, err))

# Ctrl+C while a download stalls: the run stops, keeps every result that came in
# (those after the stalled site too), saves, and exits 130.
with tempfile.TemporaryDirectory() as folder:
    zulu = base + "/bravo.html?zulu"
    write_settings(folder, [site_record("Alpha", base + "/alpha.html"), site_record("Slow", stalled_url),
                            site_record("Zulu", zulu)])
    write_options(folder, ["Auto Save=0"])
    process = start(folder)
    accept_one()
    # The run prints a site's line once it has taken the result: Ctrl+C comes after both
    # fast sites' lines, whichever order their checks end in.
    printed = []
    reader = threading.Thread(target=lambda: printed.extend(process.stdout), daemon=True)
    reader.start()
    deadline = time.monotonic() + 60
    while sum(line.startswith((b"ok  Alpha", b"ok  Zulu")) for line in printed) < 2 and time.monotonic() < deadline:
        time.sleep(0.02)
    process.send_signal(signal.SIGINT)
    process.wait(timeout=120)
    reader.join(timeout=120)
    out, err = b"".join(printed), process.stderr.read()
    check("interrupted run exits 130", process.returncode == 130, (process.returncode, out, err))
    check("interrupted run says it stopped", b"stopped" in err, err)
    check("the results that came in are reported", sorted(out.splitlines()[:2]) == [
        b"ok  Alpha: 2 headlines, 2 new", b"ok  Zulu: 1 headline, 1 new"], out)
    saved = read(os.path.join(folder, "tarvo.cfg"))
    check("interrupted run saved them", saved is not None and b"Alpha two" in saved and b"first: Bravo one" in saved)

# A document that cannot be written is named once, whatever the number of checks; the
# run then ends with 1.
with tempfile.TemporaryDirectory() as folder:
    write_settings(folder, [site_record("Alpha", base + "/alpha.html"), site_record("Bravo", base + "/bravo.html")],
                   document="missing/news.html")
    write_options(folder, ["Auto Save=1"])
    result = run(folder, "--quiet")
    check("a document that cannot be written fails the run", result.returncode == 1, result)
    check("it is named once, with the reason",
          result.stderr == b"tarvo run: cannot write the document 'missing/news.html': " + NO_FOLDER + b"\n",
          result.stderr)

# Saves that fail are said each time (at most once a second, and at the end), and the
# run ends with 1.
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "tarvo.cfg")
    write_settings(folder, [site_record("Alpha", base + "/alpha.html"), site_record("Bravo", base + "/bravo.html")])
    os.chmod(path, 0o444)
    before = read(path)
    write_options(folder, ["Auto Save=1"])
    result = run(folder, "--quiet")
    said = result.stderr.splitlines()
    check("failed saves fail the run", result.returncode == 1, result)
    check("each failed save is said", said and set(said) == {
        b"tarvo run: cannot save tarvo.cfg: the file is read-only; it was left as it was"}, result.stderr)
    check("the read-only file is as it was", read(path) == before)

server.shutdown()
for connection in held:
    connection.close()
print("run command:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
