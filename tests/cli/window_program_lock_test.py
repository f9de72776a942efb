#!/usr/bin/env python3
"""Checks from outside, under Wine, that while tarvo.exe runs in a folder a tarvo-cmd
command that would save there refuses and names the program, leaving tarvo.cfg as it
was, while the reading commands work; and that once the program has ended the same
command goes on. Windows only: elsewhere there is no window program."""
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from command_platform import windows_path  # noqa: E402

TARVO = sys.argv[1]  # tarvo_cmd_under_wine.py, which runs tarvo-cmd.exe
BUILD = os.path.dirname(os.environ["TARVO_CMD_EXE"])
ID_FILE_EXIT = 40003
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}")


def string_field(tag, text):
    return bytes([0xFF, tag]) + text + b"\0"


SETTINGS = (b"TVO\0" + struct.pack("<i", 1) + b"\x01\x04" + string_field(0x0A, b"Kept") + string_field(0x0C, b"http://")
            + b"\0\0\x02\0\x03\0")


def command(folder, *args):
    return subprocess.run([TARVO, *args], cwd=folder, capture_output=True, timeout=120)


# The prefix of tarvo_cmd_under_wine.py has a display of its own.
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "tarvo.cfg")
    with open(path, "wb") as f:
        f.write(SETTINGS)
    program = subprocess.Popen([TARVO, "--wine-program", windows_path(os.path.join(BUILD, "tarvo.exe"))],
                               cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    driver = ["--wine-program", windows_path(os.path.join(BUILD, "tarvo_driver.exe")), "--timeout=60000"]
    # The program holds the lock before its window exists.
    found = command(folder, *driver, "rect")
    check("the window program started", found.returncode == 0, found)
    before = open(path, "rb").read()

    refused = command(folder, "site", "add", "New")
    check("a change refuses with 2", refused.returncode == 2, refused)
    check("and names the running program", refused.stderr ==
          b"tarvo site add: tarvo.cfg is open in Tarvo Brindlewick (tarvo.exe), which would save over any change; "
          b"exit the program first, or make the change there\n", refused.stderr)
    for args in (["import", "tarvo.cfg"], ["run"]):
        result = command(folder, *args)
        check(f"{args[0]} refuses as well", result.returncode == 2 and b"(tarvo.exe)" in result.stderr, result)
    check("tarvo.cfg is as it was", open(path, "rb").read() == before)

    listed = command(folder, "site", "list")
    check("site list reads it", listed.returncode == 0 and listed.stdout.startswith(b'"Kept"\n'), listed)
    dumped = command(folder, "dump", "tarvo.cfg")
    check("dump reads it", dumped.returncode == 0 and b'"Kept"' in dumped.stdout, dumped)

    ended = command(folder, *driver, f"cmd:{ID_FILE_EXIT}")
    check("the program was told to exit", ended.returncode == 0, ended)
    check("and ended", program.wait(timeout=60) == 0)
    added = command(folder, "site", "add", "New")
    check("afterwards the change goes on", added.returncode == 0, added)

print("window program lock:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
