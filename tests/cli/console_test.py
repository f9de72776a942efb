#!/usr/bin/env python3
"""Checks the command at a terminal (natively a pseudo-terminal; under Wine the console
that Wine makes of it): UTF-8 text given as an argument comes back on the terminal as
typed, and a Ctrl+C typed while `run` waits for a silent server stops the run, keeps
and saves the result that had come in, and exits 130.

    console_test.py TARVO"""
import fcntl
import http.server
import os
import pty
import re
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

TARVO = sys.argv[1]
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail!r}"[:2000])


class Terminal:
    """TARVO ARGS run with a pseudo-terminal as its controlling terminal and standard
    streams; what it shows is gathered as it comes."""

    def __init__(self, folder, *args):
        self.master, slave = pty.openpty()
        self.process = subprocess.Popen([TARVO, *args], cwd=folder, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
                                        env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config")))
        os.close(slave)
        self.shown = bytearray()
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:  # the terminal closed with the last process that had it
                data = b""
            with self.changed:
                self.shown += data
                self.changed.notify_all()
            if not data:
                return

    def text(self):
        """What the terminal shows, without CRs: Wine's console may move the cursor over
        blanks, and hides it while it writes."""
        with self.changed:
            shown = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), bytes(self.shown))
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\r", b"", shown)

    def wait_for(self, text, seconds=120):
        # Bounded only so that a broken command cannot hang the suite.
        deadline = time.monotonic() + seconds
        with self.changed:
            while text not in self.text() and time.monotonic() < deadline:
                self.changed.wait(deadline - time.monotonic())
        return text in self.text()

    def type(self, data):
        os.write(self.master, data)

    def end(self):
        code = self.process.wait(timeout=120)
        self.reader.join(timeout=120)
        os.close(self.master)
        return code, self.text()


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<li><a href=\"/1\">Gr\xc3\xbc\xc3\x9fe one</a></li>"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def command(folder, *args):
    return subprocess.run([TARVO, *args], cwd=folder, capture_output=True, timeout=120,
                          env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config")))


NAME = "Gr\u00fc\u00dfe \u65b0\u805e \u041c\u0438\u0440"

with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(b"TVO\0\1\0\0\0\1\0\2\0\3\0")
    terminal = Terminal(folder, "site", "add", NAME)
    code, shown = terminal.end()
    check("a name typed in UTF-8 comes back on the terminal as typed",
          code == 0 and shown == f"added site '{NAME}'\n".encode(), (code, shown))
    listed = command(folder, "site", "list")
    check("and is stored as UTF-8", listed.stdout.startswith(f'"{NAME}"\n'.encode()), listed)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
threading.Thread(target=server.serve_forever, daemon=True).start()
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(1)
silent.settimeout(120)

with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(b"TVO\0\1\0\0\0\1\0\2\0\3\0")
    with open(os.path.join(folder, "page.template"), "wb") as f:
        f.write(b"<li><a href=\"%i\">%i</a></li>")
    for name, url in (("Fast", f"http://127.0.0.1:{server.server_address[1]}/"),
                      ("Silent", f"http://127.0.0.1:{silent.getsockname()[1]}/")):
        added = command(folder, "site", "add", name, "--data-url", url, "--template", "page.template",
                        "--headline-template", "%n2%")
        check(f"site {name} added", added.returncode == 0, added)
    terminal = Terminal(folder, "run")
    connection, _ = silent.accept()
    came = terminal.wait_for(b"ok  Fast: 1 headline, 1 new\n")
    check("the fast site's line came while the other waits", came, terminal.text())
    terminal.type(b"\x03")
    code, shown = terminal.end()
    connection.close()
    check("Ctrl+C stops the run with 130", code == 130, (code, shown))
    check("and says so", b"tarvo run: stopped; saving the settings\n" in shown, shown)
    with open(os.path.join(folder, "tarvo.cfg"), "rb") as f:
        check("the result that came in is saved", b"Gr\xc3\xbc\xc3\x9fe one" in f.read())
server.shutdown()
silent.close()

print("console:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
