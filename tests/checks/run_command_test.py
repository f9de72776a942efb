#!/usr/bin/env python3
"""Checks `tarvo run` from outside: a settings file with sites served on 127.0.0.1, the
documents and the settings it leaves behind, its progress lines, the after-check
command, --mark-read and --quiet, an empty settings file, and Ctrl+C during a stalled
download."""
import http.server
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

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
}


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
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


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

# A port that refuses: bound, never listening.
refusing = socket.socket()
refusing.bind(("127.0.0.1", 0))
refused_url = f"http://127.0.0.1:{refusing.getsockname()[1]}/gone.html"

# A server that accepts and then says nothing.
stalling = socket.socket()
stalling.bind(("127.0.0.1", 0))
stalling.listen(8)
stalled_url = f"http://127.0.0.1:{stalling.getsockname()[1]}/slow.html"


def run(folder, *args, env_extra=None):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    env.update(env_extra or {})
    return subprocess.run([TARVO, "run", *args], cwd=folder, env=env, capture_output=True, timeout=120)


def write_options(folder, lines):
    os.makedirs(os.path.join(folder, "config", "tarvo"), exist_ok=True)
    with open(os.path.join(folder, "config", "tarvo", "options.ini"), "w") as f:
        f.write("[Tarvo Brindlewick]\n" + "".join(line + "\n" for line in lines))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


# No settings file: nothing to check, nothing written.
with tempfile.TemporaryDirectory() as folder:
    result = run(folder)
    check("empty run exits 0", result.returncode == 0, result)
    check("empty run says so", b"nothing to check" in result.stderr, result.stderr)
    check("empty run writes no settings", not os.path.exists(os.path.join(folder, "tarvo.cfg")))

# Two sites that answer and one that refuses; sorted by name when loaded.
with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file([site_record("Bravo", base + "/bravo.html"), site_record("Alpha", base + "/alpha.html"),
                               site_record("Charlie", refused_url)]))
    marker = os.path.join(folder, "after-check.txt")
    write_options(folder, ["Auto Save=1", f"Execute=echo checked >> '{marker}'"])
    result = run(folder)
    check("run exits 0", result.returncode == 0, result)
    news = read(os.path.join(folder, "news.html"))
    check("documents written from every site in name order",
          news == b"[<h2>Alpha</h2>N:<a href=\"/a1\">Alpha one</a>\nN:<a href=\"/a2\">Alpha two</a>\n"
                  b"<h2>Bravo</h2>N:<a href=\"/b1\">Bravo one</a>\n<h2>Charlie</h2>]", news)
    lines = result.stderr.decode("latin-1").splitlines()
    check("one progress line per state, in check order",
          [line for line in lines if "downloaded from" not in line] == ["Connecting to site 'Alpha'", "Ready", "Connecting to site 'Bravo'", "Ready",
              "Connecting to site 'Charlie'", "Ready"], lines)
    check("progress of a page with a length", "100% downloaded from 'Alpha'" in lines, lines)
    saved = read(os.path.join(folder, "tarvo.cfg"))
    check("results saved", saved is not None and b"Alpha two" in saved and b"first: Alpha one" in saved)
    check("no backup left behind", not os.path.exists(os.path.join(folder, "tarvo-bak.cfg")))
    # The command is started after each of the three checks and nobody waits for it; the
    # bound only keeps a command that never runs from hanging the test.
    deadline = time.monotonic() + 60
    while (read(marker) or b"").count(b"checked\n") < 3 and time.monotonic() < deadline:
        time.sleep(0.02)
    check("after-check command ran once per check", read(marker) == b"checked\n" * 3, read(marker))

# --mark-read with the page unchanged: the stored headlines come back read; --quiet.
with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file([site_record("Bravo", base + "/bravo.html", [("<a href=\"/b1\">Bravo one</a>", 1, 0)])]))
    write_options(folder, ["Auto Save=0"])
    result = run(folder, "--mark-read", "--quiet")
    check("quiet run exits 0", result.returncode == 0, result)
    check("quiet run prints nothing", result.stderr == b"", result.stderr)
    news = read(os.path.join(folder, "news.html"))
    check("marked headline written as read", news == b"[<h2>Bravo</h2>O:<a href=\"/b1\">Bravo one</a>\n]", news)

# Ctrl+C while a download stalls: the check stops, the settings are saved, exit 130.
with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file([site_record("Alpha", base + "/alpha.html"), site_record("Slow", stalled_url),
                               site_record("Zulu", base + "/bravo.html")]))
    write_options(folder, ["Auto Save=0"])
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    process = subprocess.Popen([TARVO, "run"], cwd=folder, env=env, stderr=subprocess.PIPE)
    seen = b""
    while b"Connecting to site 'Slow'" not in seen:
        line = process.stderr.readline()
        if not line:
            break
        seen += line
    process.send_signal(signal.SIGINT)
    rest = process.stderr.read()
    code = process.wait(timeout=120)
    check("interrupted run exits 130", code == 130, (code, seen + rest))
    check("interrupted run says it stopped", b"stopped" in rest, rest)
    check("the check after the stalled one never ran", b"'Zulu'" not in rest, rest)
    saved = read(os.path.join(folder, "tarvo.cfg"))
    check("interrupted run saved the first result", saved is not None and b"Alpha two" in saved)

# A document that cannot be written is named once, whatever the number of checks; the
# run then ends with 1.
with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file([site_record("Alpha", base + "/alpha.html"), site_record("Bravo", base + "/bravo.html")],
                              document="missing/news.html"))
    write_options(folder, ["Auto Save=1"])
    result = run(folder, "--quiet")
    check("a document that cannot be written fails the run", result.returncode == 1, result)
    check("it is named once, with the reason",
          result.stderr == b"tarvo run: cannot write the document 'missing/news.html': No such file or directory\n",
          result.stderr)

# Saves that fail are said each time, and the run ends with 1.
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "tarvo.cfg")
    with open(path, "wb") as f:
        f.write(settings_file([site_record("Alpha", base + "/alpha.html"), site_record("Bravo", base + "/bravo.html")]))
    os.chmod(path, 0o444)
    before = read(path)
    write_options(folder, ["Auto Save=1"])
    result = run(folder, "--quiet")
    check("failed saves fail the run", result.returncode == 1, result)
    check("each failed save is said: after both checks and at the end",
          result.stderr == b"tarvo run: cannot save tarvo.cfg: the file is read-only; it was left as it was\n" * 3,
          result.stderr)
    check("the read-only file is as it was", read(path) == before)

# A usage error.
with tempfile.TemporaryDirectory() as folder:
    result = run(folder, "--bogus")
    check("unknown option exits 2", result.returncode == 2, result)

server.shutdown()
print("run command:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
