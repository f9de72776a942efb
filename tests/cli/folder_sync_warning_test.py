#!/usr/bin/env python3
"""Checks from outside that a save whose folder cannot be synced is said: the command
saves, exits as after a save, and warns on stderr that the new file may not survive a
power cut, naming the folder. The folder's sync is made to fail by a preloaded library."""
import os
import subprocess
import sys
import tempfile

TARVO, FAILING_SYNC = sys.argv[1], sys.argv[2]
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail!r}"[:2000])


def tarvo(folder, *args, failing):
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    if failing:
        env["LD_PRELOAD"] = FAILING_SYNC
        # A sanitizer's runtime wants to be loaded first; the preloaded library is harmless.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return subprocess.run([TARVO, *args], cwd=folder, env=env, capture_output=True, timeout=60)


def warning(command, what, folder):
    return (f"tarvo {command}: warning: {what}, but the folder '{folder}' could not be synced to disk "
            "(Input/output error): the new file is in place but may not survive a power cut\n").encode()


with tempfile.TemporaryDirectory() as scratch:
    folder = os.path.realpath(scratch)
    run = tarvo(folder, "site", "add", "Harbour", "--data-url", "http://127.0.0.1/", failing=True)
    check("a save that cannot sync its folder still succeeds", run.returncode == 0, run.stderr)
    check("and warns, naming the folder", warning("site add", "saved tarvo.cfg", folder) in run.stderr, run.stderr)
    listed = tarvo(folder, "site", "list", failing=False)
    check("the new file is in place", b"Harbour" in listed.stdout, listed.stdout + listed.stderr)

    run = tarvo(folder, "site", "set", "Harbour", "--data-url", "http://127.0.0.1/2", failing=False)
    check("a save whose folder syncs says nothing", run.returncode == 0 and run.stderr == b"", run.stderr)

    run = tarvo(folder, "export", "--sites", "--name", "Harbour", "out.tvi", failing=True)
    check("an export warns for its own file", warning("export", "wrote 'out.tvi'", folder) in run.stderr, run.stderr)
    check("the exported file is in place", os.path.exists(os.path.join(folder, "out.tvi")))

print("folder sync warning:", "ok" if failures == 0 else f"{failures} failures")
sys.exit(1 if failures else 0)
