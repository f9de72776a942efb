#!/usr/bin/env python3
"""Stands in for the native `tarvo` in the command's outside tests: runs tarvo-cmd.exe
under Wine with the same arguments, current directory, streams and exit code.

    tarvo_cmd_under_wine.py --test TARVO_CMD_EXE SCRIPT ARGS...
        runs the test SCRIPT with this file as its command, in a Wine prefix of its own
        (copied from the build's template, with a server of its own, ended afterwards),
        so that its registry holds the options as XDG_CONFIG_HOME's file does natively,
        and tests running at once never share them. The script finds
        TARVO_PLATFORM=windows in its environment.
    tarvo_cmd_under_wine.py ARGS...
        tarvo-cmd.exe ARGS..., in that prefix (a call of the script)
    tarvo_cmd_under_wine.py --wine-program PROGRAM ARGS...
        another program of that prefix: regedit or reg for the options, tarvo.exe
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_prefix import WinePrefix, wine_command  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def run_test(program, script, args):
    program = os.path.abspath(program)
    with WinePrefix(os.path.dirname(program), SOURCE) as prefix:
        env = dict(prefix.env, TARVO_PLATFORM="windows", TARVO_CMD_EXE=program)
        return subprocess.run([sys.executable, script, os.path.abspath(__file__), *args], env=env).returncode


def main():
    if sys.argv[1:2] == ["--test"]:
        sys.exit(run_test(sys.argv[2], sys.argv[3], sys.argv[4:]))
    env = dict(os.environ)
    # The options are in the prefix's registry; Wine would make folders of its own in
    # the XDG_CONFIG_HOME that a test gives the command, beside what the test looks at.
    env["XDG_CONFIG_HOME"] = os.path.join(os.path.dirname(env["WINEPREFIX"]), "xdg-config")
    args = sys.argv[1:]
    command = args[1:] if args[:1] == ["--wine-program"] else [env["TARVO_CMD_EXE"], *args]
    line = wine_command(command)
    os.execvpe(line[0], line, env)


main()
