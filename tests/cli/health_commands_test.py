#!/usr/bin/env python3
"""Checks from outside how `tarvo` keeps and tells each site's health: a site that fails
three times and then works again, served by a scripted server on 127.0.0.1; `tarvo
status` and the JSON fields after each run; the environment and the headlines file that
the after-check command, --on-new and --on-failure see; the sweep of old headlines
files; `tarvo options`, and an option set while a run goes on that the run's save keeps.

    health_commands_test.py TARVO"""
import http.server
import json
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

TARVO = os.path.abspath(sys.argv[1])
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail!r}"[:3000])
    return condition


def string_field(tag, text):
    return bytes([0xFF, tag]) + text.encode() + b"\0"


def settings_file(sites):
    out = b"TVO\0" + struct.pack("<i", 1) + b"\x01"
    for name, url in sites:
        out += (b"\x04" + string_field(0x0A, name) + string_field(0x0C, url) + string_field(0x0D, "http://x/")
                + string_field(0x0B, "<li><a href=\"%i\">%i</a></li>%s" * 2) + string_field(0x15, "<a href=\"%1%\">%2%</a>")
                + b"\xff\x0e\x00\x00")
    return out + b"\x00\x02\x00\x03\x00"


class Script(http.server.BaseHTTPRequestHandler):
    """/flaky fails while `failures_left` lasts, then serves two stories; /steady always
    serves one; /held waits for `release`."""
    failures_left = 3
    arrived = threading.Event()
    release = threading.Event()
    lock = threading.Lock()

    def do_GET(self):
        if self.path == "/held":
            Script.arrived.set()
            Script.release.wait(60)
        with Script.lock:
            failing = self.path == "/flaky" and Script.failures_left > 0
            if failing:
                Script.failures_left -= 1
        if failing:
            self.send_error(503)
            return
        body = (b"<li><a href=\"/one\">First\tstory</a></li><li><a href=\"/two\">Second</a></li>"
                if self.path == "/flaky" else b"<li><a href=\"/s\">Steady</a></li>")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Script)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def wait_for(path, lines=1, bound=30):
    """The file once it holds |lines| whole lines: the commands run on after the run
    ends, and nobody waits for them; the bound only keeps a broken test from hanging."""
    deadline = time.monotonic() + bound
    while (read(path) or b"").count(b"\n") < lines and time.monotonic() < deadline:
        time.sleep(0.02)
    return read(path)


def variables(text):
    return dict(line.split("=", 1) for line in (text or b"").decode().splitlines() if "=" in line)


with tempfile.TemporaryDirectory() as root:
    folder = os.path.join(root, "site")
    runtime = os.path.join(root, "runtime")
    os.makedirs(folder)
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_RUNTIME_DIR=runtime)
    env.pop("TMPDIR", None)

    def tarvo(*args, **kwargs):
        return subprocess.run([TARVO, *args], cwd=folder, env=env, capture_output=True, timeout=120, **kwargs)

    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file([("Flaky", base + "/flaky"), ("Steady", base + "/steady")]))

    # --- options -------------------------------------------------------------------
    # Each file is written aside and renamed, so that the test never reads one half written.
    execute = ('f="$TARVO_SITE.$TARVO_STREAK"; env | grep "^TARVO_" > "$f.env.part" && mv "$f.env.part" "$f.env"; '
               'cat "$TARVO_HEADLINES" > "$f.txt.part" && mv "$f.txt.part" "$f.txt"')
    result = tarvo("options", "set", "Execute", execute)
    check("options set takes the stored name", result.returncode == 0 and result.stdout.startswith(b"Execute="), result)
    check("options get gives it back exactly", tarvo("options", "get", "execute").stdout == execute.encode() + b"\n")
    result = tarvo("options", "set", "warn-after-failures", "three")
    check("a value that does not fit exits 2 and says why",
          result.returncode == 2 and b"a number of checks" in result.stderr, result)
    result = tarvo("options", "set", "colour", "red")
    check("an unknown name exits 2", result.returncode == 2 and b"no option 'colour'" in result.stderr, result)
    listed = tarvo("options", "get").stdout.decode().splitlines()
    check("options get lists all seven", [line.split("=")[0] for line in listed] ==
          ["Timer Enabled", "Auto Save", "Timer Interval", "View Mode", "Execute", "Warn After Failures",
           "Notify New Headlines"], listed)

    # A headlines file of a day and more ago goes at the next run; a newer one stays.
    scratch = os.path.join(runtime, "tarvo")
    os.makedirs(scratch, mode=0o700)
    old, recent = os.path.join(scratch, "headlines-1-1.txt"), os.path.join(scratch, "headlines-1-2.txt")
    for path in (old, recent):
        with open(path, "w") as f:
            f.write("x\n")
    os.utime(old, (time.time() - 90000, time.time() - 90000))

    # --- three failures and a recovery ----------------------------------------------
    on_failure = 'echo "$TARVO_OUTCOME $TARVO_STREAK $TARVO_REASON" >> failures.log'
    on_new = 'echo "$TARVO_SITE $TARVO_NEW" >> new.log'
    statuses = []
    for run in range(4):
        result = tarvo("run", "--on-failure", on_failure, "--on-new", on_new, "--json")
        check(f"run {run + 1} exits as its outcomes say", result.returncode == (1 if run < 3 else 0), result)
        reports = {o.get("site"): o for o in map(json.loads, result.stdout.decode().splitlines())}
        flaky = reports.get("Flaky", {})
        check(f"run {run + 1}: --json carries the streak", flaky.get("streak") == (run + 1 if run < 3 else 0), flaky)
        statuses.append(tarvo("status"))
    check("the old headlines file was swept, the newer kept", not os.path.exists(old) and os.path.exists(recent))

    third, fourth = statuses[2], statuses[3]
    lines = third.stdout.decode().splitlines()
    check("status exits 1 while a site fails", third.returncode == 1, third)
    check("status: a line per site, the failing one with its streak", len(lines) == 2 and
          re.fullmatch(r"failing  Flaky: since (\d\d:\d\d|\d+ \w{3}( \d{4})? \d\d:\d\d) \(3 checks\): HTTP 503; never worked",
                       lines[0]) and re.fullmatch(r"ok  Steady: 1 headline, checked .+", lines[1]), lines)
    failing_only = tarvo("status", "--failing").stdout.decode().splitlines()
    check("status --failing", failing_only == [], failing_only)  # asked after the recovery
    lines = fourth.stdout.decode().splitlines()
    check("status exits 0 once it works again", fourth.returncode == 0, fourth)
    check("status after the recovery", re.fullmatch(r"ok  Flaky: 2 headlines, checked .+", lines[0] if lines else ""),
          lines)

    result = tarvo("status", "--json", "--site", "Flaky")
    shown = json.loads(result.stdout) if result.returncode == 0 else []
    flaky = shown[0] if len(shown) == 1 else {}
    history = flaky.get("history", [])
    check("status --json: one site, its fields", flaky.get("status") == "ok" and flaky.get("last_outcome") == "ok"
          and flaky.get("last_reason") == "" and flaky.get("streak") == 0 and flaky.get("failing_since") is None
          and flaky.get("headlines") == 2, flaky)
    check("status --json: the history, oldest first",
          [(e["outcome"], e["reason"], e["headlines"], e["new"]) for e in history] ==
          [("failed", "HTTP 503", 0, 0)] * 3 + [("ok", "", 2, 2)] and flaky.get("last_ok") == history[-1]["time"]
          and all(a["time"] <= b["time"] for a, b in zip(history, history[1:])), history)
    listed = json.loads(tarvo("site", "list", "--json").stdout)
    check("site list --json carries the same fields",
          {k: listed[0].get(k) for k in ("last_outcome", "streak", "history")} ==
          {k: flaky.get(k) for k in ("last_outcome", "streak", "history")}, listed[0])
    result = tarvo("status", "--site", "Nobody")
    check("a --site name matching none exits 1", result.returncode == 1 and b"no site is named" in result.stderr, result)

    # --- what the commands saw ---------------------------------------------------------
    third_failure = variables(wait_for(os.path.join(folder, "Flaky.3.env")))
    check("the command of the third failure", third_failure == {
        "TARVO_SITE": "Flaky", "TARVO_OUTCOME": "failed", "TARVO_REASON": "HTTP 503", "TARVO_NEW": "0",
        "TARVO_STREAK": "3", "TARVO_HEADLINES": third_failure.get("TARVO_HEADLINES")}, third_failure)
    recovered = variables(wait_for(os.path.join(folder, "Flaky.0.env")))
    check("the command of the recovery", {k: v for k, v in recovered.items() if k != "TARVO_HEADLINES"} == {
        "TARVO_SITE": "Flaky", "TARVO_OUTCOME": "ok", "TARVO_REASON": "", "TARVO_NEW": "2", "TARVO_STREAK": "0"},
          recovered)
    headlines = recovered.get("TARVO_HEADLINES", "")
    check("the headlines file is in the user's own folder", headlines.startswith(scratch + "/headlines-"), headlines)
    check("it holds the new headlines, a title and a link a line",
          wait_for(os.path.join(folder, "Flaky.0.txt")) == f"First story\t{base}/one\nSecond\t{base}/two\n".encode())
    check("every check has a file of its own", third_failure.get("TARVO_HEADLINES") != headlines)
    check("--on-failure after each failure only", wait_for(os.path.join(folder, "failures.log"), lines=3) ==
          b"failed 1 HTTP 503\nfailed 2 HTTP 503\nfailed 3 HTTP 503\n", read(os.path.join(folder, "failures.log")))
    new_log = sorted((wait_for(os.path.join(folder, "new.log"), lines=2) or b"").decode().splitlines())
    check("--on-new after each site with new headlines", new_log == ["Flaky 2", "Steady 1"], new_log)

    # --- an option set while a run goes on ---------------------------------------------
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings_file([("Held", base + "/held")]))
    running = subprocess.Popen([TARVO, "run"], cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # The run has read the options by the time it asks for the page.
    check("the held page was asked for", Script.arrived.wait(60))
    set_result = tarvo("options", "set", "notify-new-headlines", "on")
    Script.release.set()
    running.communicate(timeout=120)
    check("the run ended", running.returncode == 0, running.returncode)
    check("an option set meanwhile is kept by the run's save", set_result.returncode == 0 and
          tarvo("options", "get", "Notify New Headlines").stdout == b"1\n")
    options = read(os.path.join(root, "config", "tarvo", "options.ini")) or b""
    check("the options file holds the new names", b"Warn After Failures=3\n" in options
          and b"Notify New Headlines=1\n" in options, options)

server.shutdown()
if failures:
    sys.exit(1)
print("ok")
