#!/usr/bin/env python3
"""Checks that every option the man page gives a command is one the command's --help
names, or, in the Windows build, one that `tarvo-cmd --help` lists as only in the Linux
build; and that tarvo-cmd refuses each option it lists so, as a usage error naming it.

    native_only_options_test.py TARVO MAN_PAGE_SOURCE"""
import os
import re
import subprocess
import sys

TARVO, MAN_SOURCE = sys.argv[1], sys.argv[2]
COMMANDS = ["try", "dump", "write", "import", "export", "run"]
VERBS = {"site": ["add", "set", "remove", "list", "repair"], "output": ["add", "set", "remove", "list"],
         "template": ["add", "set", "remove", "list"]}
OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")
failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}"[:2000])


def help_of(*words):
    result = subprocess.run([TARVO, *words, "--help"], capture_output=True, timeout=120)
    check(f"{' '.join(words) or 'the top'} --help exits 0", result.returncode == 0, result)
    return result.stdout.decode("utf-8", "replace")


def defined_options(section):
    """The options a man page section defines: its lines that start with one."""
    return {o for line in section.splitlines() if line.startswith("*-") for o in re.findall(r"\*(--?[\w-]+)\*", line)}


with open(MAN_SOURCE, encoding="utf-8") as f:
    parts = re.split(r"^## ", f.read(), flags=re.M)
sections = {part.split("\n", 1)[0].strip(): part for part in parts[1:]}

top = help_of()
native_only = {}  # command: {option}
if "Only in the Linux build" in top:
    for line in top.split("Only in the Linux build", 1)[1].splitlines()[1:]:
        if not line.startswith("  "):
            break
        command, option = line.split()[:2]
        native_only.setdefault(command, set()).add(option)

for name in COMMANDS + list(VERBS):
    check(f"the man page has a section for {name}", name in sections)
    named = set()
    for words in ([[name]] if name in COMMANDS else [[name, verb] for verb in VERBS[name]]):
        named |= set(OPTION.findall(help_of(*words)))
    missing = defined_options(sections.get(name, "")) - named - native_only.get(name, set())
    check(f"{name}: --help names every option the man page gives it, or says it is native only", not missing,
          sorted(missing))

top_options = defined_options(parts[0]) - {"--help"}
check("the top --help names -C and --version", top_options <= set(OPTION.findall(top)), sorted(top_options))

for command, options in sorted(native_only.items()):
    for option in sorted(options):
        refused = subprocess.run([TARVO, command, option], capture_output=True, timeout=120)
        check(f"{command} {option} is refused as a usage error", refused.returncode == 2
              and option.encode() in refused.stderr, refused)
if not native_only:
    print("no option is native only")

print("native-only options:", "FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
