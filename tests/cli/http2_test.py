#!/usr/bin/env python3
"""Checks from the server's side that `tarvo run` takes HTTP/2 over https and carries the
downloads of one host as streams of one connection: nghttpd (Debian's
nghttp2-server) on 127.0.0.1 with a certificate made here, trusted through --ca-file.

usage: http2_test.py TARVO; exits 77 (skipped) without nghttpd or openssl."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

TARVO = os.path.abspath(sys.argv[1])
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}"[:3000])


def string_field(tag, text):
    return bytes([0xFF, tag]) + text.encode("latin-1") + b"\0"


def settings_file(urls):
    out = b"TVO\0" + struct.pack("<i", 1) + b"\x01"
    for n, url in enumerate(urls):
        out += (b"\x04" + string_field(0x0A, f"Site {n}") + string_field(0x0C, url)
                + string_field(0x0B, "<li><b>%i</b>") + string_field(0x15, "%1%") + b"\xff\x0e\0\0")
    return out + b"\0\x02\0\x03\0"


def listening_port(pid, bound=30):
    """The port a process listens on, from its sockets in /proc: nghttpd given port 0
    names no port of its own."""
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        inodes = set()
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if fields[3] == "0A" and fields[9] in inodes:  # LISTEN
                    return int(fields[1].split(":")[1], 16)
        time.sleep(0.02)
    return None


if not shutil.which("nghttpd") and not os.path.exists("/usr/sbin/nghttpd"):
    print("skipped: no nghttpd (Debian package nghttp2-server)")
    sys.exit(77)
if not shutil.which("openssl"):
    print("skipped: no openssl")
    sys.exit(77)
nghttpd = shutil.which("nghttpd") or "/usr/sbin/nghttpd"

with tempfile.TemporaryDirectory() as root:
    key, cert = os.path.join(root, "key.pem"), os.path.join(root, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    docs = os.path.join(root, "docs")
    os.makedirs(docs)
    # Large enough that a stream is still open when the next requests come.
    with open(os.path.join(docs, "page.html"), "w") as f:
        f.write("<ul>" + "".join(f"<li><b>Story {i}</b> {'x' * 200}</li>\n" for i in range(6000)) + "</ul>")
    log_path = os.path.join(root, "nghttpd.log")
    with open(log_path, "wb") as log:
        server = subprocess.Popen([nghttpd, "-v", "--address=127.0.0.1", "-d", docs, "0", key, cert],
                                  stdout=log, stderr=subprocess.STDOUT)
    try:
        port = listening_port(server.pid)
        check("nghttpd listens", port is not None)
        folder = os.path.join(root, "run")
        os.makedirs(folder)
        with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
            f.write(settings_file([f"https://127.0.0.1:{port}/page.html?{n}" for n in range(4)]))
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"))
        run = subprocess.run([TARVO, "run", "--ca-file", cert, "--per-host", "4"], cwd=folder, env=env,
                             capture_output=True, timeout=120)
        lines = sorted(run.stdout.decode("latin-1").splitlines()[:-1])
        check("every site came over https, its certificate trusted through --ca-file", run.returncode == 0
              and lines == [f"ok  Site {n}: 1 headline, 1 new" for n in range(4)], run)
        unknown = subprocess.run([TARVO, "run", "--per-host", "4"], cwd=folder, env=env, capture_output=True,
                                 timeout=120)
        check("without --ca-file the certificate is not trusted",
              unknown.returncode == 1 and unknown.stdout.count(b"failed  ") == 4, unknown)
    finally:
        server.terminate()
        server.wait(timeout=30)

    with open(log_path, encoding="latin-1") as f:
        log = f.read()
    # The first run's frames only: its session is the first.
    sessions = sorted(set(int(n) for n in re.findall(r"^\[id=(\d+)\]", log, re.M)))
    first = [line for line in log.splitlines() if line.startswith("[id=1]") or line.startswith("  ")]
    streams, open_streams, most_open, last_data = set(), set(), 0, None
    for line in first:
        opened = re.search(r"recv HEADERS frame <.*stream_id=(\d+)>", line)
        data = re.search(r"send DATA frame <.*stream_id=(\d+)>", line)
        if opened:
            streams.add(int(opened.group(1)))
            open_streams.add(int(opened.group(1)))
            most_open = max(most_open, len(open_streams))
        last_data = int(data.group(1)) if data else (last_data if line.startswith("  ") else None)
        if line.strip() == "; END_STREAM" and last_data is not None:
            open_streams.discard(last_data)
    # Four connections would have been four sessions of one stream each.
    check("the run's four downloads were one connection", sessions[:1] == [1] and len(streams) == 4,
          (sessions, streams))
    # How many were open together depends on the threads' timing (under a sanitizer the
    # first may end before the next starts), so it is said, not checked.
    print(f"at most {most_open} of the streams were open at once")
    check("the connection was HTTP/2", "recv SETTINGS frame" in log)

print("http2:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
