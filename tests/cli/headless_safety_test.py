#!/usr/bin/env python3
"""Checks from outside that the headless commands never destroy what they cannot read:
a damaged settings file is kept as it was, an unreadable one is never saved over, a page
is not imported as an item file, links stay links, devices and pipes are neither read
nor replaced, two commands never save one folder at once, a document that cannot be
written is reported, and running out of memory while loading saves nothing."""
import fcntl
import os
import re
import resource
import socket
import stat
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import NO_FOLDER, WINDOWS  # noqa: E402

TARVO = sys.argv[1]
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail!r}"[:2000])


def string_field(tag, text):
    return bytes([0xFF, tag]) + text + b"\0"


def settings_file(site_names, document=b"news.html"):
    out = b"TVO\0" + struct.pack("<i", 1) + b"\x01"
    for name in site_names:
        out += b"\x04" + string_field(0x0A, name) + string_field(0x0C, b"http://") + b"\0"
    out += b"\x00\x02\x04" + string_field(0x1E, b"News") + string_field(0x1F, document)
    out += bytes([0x04, 0x20]) + struct.pack("<i", 0) + b"\0\0"
    out += b"\x03\x04" + string_field(0x14, b"Plain")
    for tag, section in zip(range(0x15, 0x1B), [b"[", b"%t;", b"", b"", b"", b"]"]):
        out += string_field(tag, section)
    return out + b"\0\0"


ITEM_FILE = b"TVO\0\1\0\0\0\1\4" + string_field(0x0A, b"Imported") + b"\0\0"


def tarvo(folder, *args, timeout=60):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    try:
        return subprocess.run([TARVO, *args], cwd=folder, env=env, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, "hung", b"", b"hung for %d s" % timeout)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def names_in(folder):
    return sorted(n for n in os.listdir(folder) if n != "config")


# A settings file cut in half: read as far as it goes, kept as it was, said so, and the
# copy survives the save that follows.
with tempfile.TemporaryDirectory() as folder:
    whole = settings_file([b"Alpha", b"Bravo", b"Charlie"])
    cut = whole[: len(whole) // 2]
    write(os.path.join(folder, "tarvo.cfg"), cut)
    write(os.path.join(folder, "tarvo.cfg.damaged"), b"an older copy")
    write(os.path.join(folder, "item.tvo"), ITEM_FILE)
    result = tarvo(folder, "import", "item.tvo")
    check("import over a damaged file goes on", result.returncode == 0, result.stderr)
    check("the damage is said on one line of stderr",
          b"tarvo: The settings file 'tarvo.cfg' is damaged and was read only as far as it goes. A copy of it as it "
          b"was has been kept in 'tarvo.cfg.damaged'.\n" in result.stderr, result.stderr)
    check("the copy is the file as it was, replacing an older one", read(os.path.join(folder, "tarvo.cfg.damaged")) == cut)
    dumped = tarvo(folder, "dump", "tarvo.cfg", "--json")
    check("what was read of it is kept, with the import", b'"Alpha"' in dumped.stdout and b'"Imported"' in dumped.stdout,
          dumped.stdout)
    result = tarvo(folder, "import", "item.tvo")
    check("a whole file is not called damaged", b"damaged" not in result.stderr, result.stderr)
    check("the copy stays", read(os.path.join(folder, "tarvo.cfg.damaged")) == cut)

# Bytes that fit no structure, and a foreign header, are damage as well; a whole file is not.
for name, data, damaged in [
    ("stray byte between sections", settings_file([b"A"])[:8] + b"\x07" + settings_file([b"A"])[8:], True),
    ("a web page as settings", b"<html><body>hello</body></html>", True),
    ("the smallest settings file", b"TVO\0\1\0\0\0\1\0\2\0\3\0", False),
    ("an item file of one section", ITEM_FILE, False),
]:
    with tempfile.TemporaryDirectory() as folder:
        write(os.path.join(folder, "tarvo.cfg"), data)
        result = tarvo(folder, "write")
        check(f"{name}: write goes on", result.returncode == 0, result.stderr)
        check(f"{name}: damage {'said' if damaged else 'not said'}", (b"is damaged" in result.stderr) == damaged,
              result.stderr)
        check(f"{name}: copy {'kept' if damaged else 'not made'}",
              (read(os.path.join(folder, "tarvo.cfg.damaged")) == data) if damaged
              else not os.path.exists(os.path.join(folder, "tarvo.cfg.damaged")))

# Settings that exist but cannot be read are never saved over: every command that would
# save refuses with exit code 2, quickly, and leaves it as it was.
commands = [("import", "item.tvo"), ("export", "--sites", "out.tvo"), ("run",), ("write",)]
for kind in ["folder", "fifo", "link to /dev/zero"]:
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "tarvo.cfg")
        if kind == "folder":
            os.mkdir(path)
        elif kind == "fifo":
            os.mkfifo(path)
        else:
            os.symlink("/dev/zero", path)
        write(os.path.join(folder, "item.tvo"), ITEM_FILE)
        for command in commands:
            result = tarvo(folder, *command, timeout=20)
            check(f"{kind}: {command[0]} refuses with 2", result.returncode == 2, (result.returncode, result.stderr))
            check(f"{kind}: {command[0]} says why",
                  result.stderr.startswith(f"tarvo {command[0]}: cannot read ".encode()) and b"nothing was changed" in result.stderr,
                  result.stderr)
        check(f"{kind}: left as it was", (os.path.isdir(path) if kind == "folder" else
                                          stat.S_ISFIFO(os.lstat(path).st_mode) if kind == "fifo" else
                                          os.path.islink(path)))
        check(f"{kind}: no export written", not os.path.exists(os.path.join(folder, "out.tvo")))

# A file without the item-file header is no item file: refused, nothing saved or made.
with tempfile.TemporaryDirectory() as folder:
    write(os.path.join(folder, "page.html"), b"<html><head><title>News</title></head><body>x</body></html>")
    result = tarvo(folder, "import", "page.html")
    check("a page is refused with 2", result.returncode == 2, result.returncode)
    check("the refusal names the file", b"'page.html' is not an item file" in result.stderr, result.stderr)
    check("nothing is saved", names_in(folder) == ["page.html"], names_in(folder))
    write(os.path.join(folder, "tarvo.cfg"), settings_file([b"Kept"]))
    before = read(os.path.join(folder, "tarvo.cfg"))
    result = tarvo(folder, "import", "page.html")
    check("an existing settings file is not touched", result.returncode == 2 and read(os.path.join(folder, "tarvo.cfg")) == before)

# Inputs that are not regular files are never read: no hang, no memory run away.
with tempfile.TemporaryDirectory() as folder:
    os.mkfifo(os.path.join(folder, "pipe"))
    write(os.path.join(folder, "t.txt"), b"%i")
    for args in [("dump", "/dev/zero"), ("dump", "pipe"), ("import", "pipe"), ("import", "/dev/zero"),
                 ("try", "--page", "pipe", "--template", "t.txt"), ("try", "--page", "/dev/zero", "--template", "t.txt")]:
        result = tarvo(folder, *args, timeout=20)
        check(f"{' '.join(args)} refuses with 2", result.returncode == 2, (result.returncode, result.stderr))
        path = args[args.index("--page") + 1] if "--page" in args else args[1]
        check(f"{' '.join(args)} names the path and why",
              f"cannot read '{path}': not a regular file".encode() in result.stderr, result.stderr)

# A link stays a link: saving replaces the file it names, in that file's folder.
with tempfile.TemporaryDirectory() as folder:
    os.mkdir(os.path.join(folder, "real"))
    write(os.path.join(folder, "real", "settings.cfg"), settings_file([b"Alpha"]))
    os.symlink("real/settings.cfg", os.path.join(folder, "tarvo.cfg"))
    write(os.path.join(folder, "item.tvo"), ITEM_FILE)
    result = tarvo(folder, "import", "item.tvo")
    check("import through a link", result.returncode == 0, result.stderr)
    check("the link stays a link", os.path.islink(os.path.join(folder, "tarvo.cfg")))
    check("its target took the save", b"Imported" in (read(os.path.join(folder, "real", "settings.cfg")) or b""))
    check("no temporary file is left", not [n for n in os.listdir(os.path.join(folder, "real")) if n.endswith(".tmp")])

# Only regular files are replaced by an export or a document.
with tempfile.TemporaryDirectory() as folder:
    write(os.path.join(folder, "tarvo.cfg"), settings_file([b"Alpha"], document=b"pipe.html"))
    os.mkfifo(os.path.join(folder, "pipe.tvo"))
    os.mkfifo(os.path.join(folder, "pipe.html"))
    for target in ["pipe.tvo", "/dev/null"]:
        result = tarvo(folder, "export", "--sites", target, timeout=20)
        check(f"export to {target} fails", result.returncode == 1, (result.returncode, result.stderr))
        check(f"export to {target} says why", b"not a regular file" in result.stderr, result.stderr)
    check("the pipe stays a pipe", stat.S_ISFIFO(os.lstat(os.path.join(folder, "pipe.tvo")).st_mode))
    check("the device stays a device", stat.S_ISCHR(os.stat("/dev/null").st_mode))
    result = tarvo(folder, "write", timeout=20)
    check("a pipe as document path fails at once", result.returncode == 1, (result.returncode, result.stderr))
    check("and says which document and why",
          b"tarvo write: cannot write the document 'pipe.html': not a regular file\n" == result.stderr, result.stderr)

# A document whose folder is missing is reported; the others are written.
with tempfile.TemporaryDirectory() as folder:
    write(os.path.join(folder, "tarvo.cfg"), settings_file([b"Alpha"], document=b"missing/news.html"))
    result = tarvo(folder, "write")
    check("a missing folder fails write", result.returncode == 1, result.returncode)
    check("the document and the reason are named",
          result.stderr == b"tarvo write: cannot write the document 'missing/news.html': " + NO_FOLDER + b"\n",
          result.stderr)

# Two commands never save one folder at once: the second waits, then names the first.
# Natively this test holds the lock itself; on Windows, whose locks Wine keeps apart from
# the host's, a run that waits for a server which never answers holds it.
with tempfile.TemporaryDirectory() as folder:
    write(os.path.join(folder, "tarvo.cfg"), settings_file([b"Alpha"]))
    write(os.path.join(folder, "item.tvo"), ITEM_FILE)
    before = read(os.path.join(folder, "tarvo.cfg"))
    if WINDOWS:
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(1)
        silent.settimeout(120)  # only so that a run that never connects cannot hang the suite
        address = b"http://127.0.0.1:%d/" % silent.getsockname()[1]
        write(os.path.join(folder, "tarvo.cfg"),
              settings_file([b"Slow"]).replace(string_field(0x0C, b"http://"), string_field(0x0C, address)))
        before = read(os.path.join(folder, "tarvo.cfg"))
        running = subprocess.Popen([TARVO, "run"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        connection, _ = silent.accept()  # the lock is taken before any download
        result = tarvo(folder, "import", "item.tvo")
        holder = re.fullmatch(rb"tarvo import: tarvo.cfg is in use by pid \d+, tarvo run; try again when it has finished\n",
                              result.stderr)
        running.kill()
        running.wait(timeout=60)
        connection.close()
        silent.close()
    else:
        with open(os.path.join(folder, "tarvo.cfg.lock"), "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            held.write("pid 4242, tarvo run\n")
            held.flush()
            result = tarvo(folder, "import", "item.tvo")
            holder = result.stderr == b"tarvo import: tarvo.cfg is in use by pid 4242, tarvo run; try again when it has finished\n"
    check("a held folder refuses with 2", result.returncode == 2, (result.returncode, result.stderr))
    check("the refusal names the holder", holder, result.stderr)
    check("nothing was saved meanwhile", read(os.path.join(folder, "tarvo.cfg")) == before)
    result = tarvo(folder, "import", "item.tvo")
    check("once free, the import goes on", result.returncode == 0, result.stderr)


# Running out of memory while loading ends with 2 and saves nothing. A settings file of
# empty headline records grows about twenty-fold in memory. Sanitizer builds reserve more
# address space than the limit allows, so they are left out.
def instrumented(binary):
    with open(binary, "rb") as f:
        data = f.read()
    return any(mark in data for mark in (b"libasan.so", b"libtsan.so", b"AddressSanitizer", b"ThreadSanitizer"))


# A memory limit on Wine itself ends it before the program starts.
if WINDOWS:
    print("skipped the out-of-memory case under Wine")
elif not instrumented(TARVO):
    with tempfile.TemporaryDirectory() as folder:
        headlines = b"\x04\x00" * (8 << 20)
        big = (b"TVO\0\1\0\0\0\1\x04" + string_field(0x0A, b"Big") + bytes([0xFF, 0x0E]) + headlines + b"\0\0\0"
               + b"\x02\x00\x03\x00")
        write(os.path.join(folder, "tarvo.cfg"), big)
        write(os.path.join(folder, "item.tvo"), ITEM_FILE)

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))

        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        for command in [("import", "item.tvo"), ("dump", "tarvo.cfg")]:
            result = subprocess.run([TARVO, *command], cwd=folder, env=env, capture_output=True, timeout=120,
                                    preexec_fn=limit)
            check(f"out of memory: {command[0]} ends with 2", result.returncode == 2, (result.returncode, result.stderr))
            check(f"out of memory: {command[0]} says so", b"not enough memory" in result.stderr, result.stderr)
        check("out of memory: the settings file is as it was", read(os.path.join(folder, "tarvo.cfg")) == big)
else:
    print("skipped the out-of-memory case under a sanitizer")

print("headless safety:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
