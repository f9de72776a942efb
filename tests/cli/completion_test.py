#!/usr/bin/env python3
"""Checks that the bash completion and the man page cannot drift from the command: for
every command and verb the completion offers exactly the options its --help names, the
man page names them all, and item names read from the settings are completed as they
stand, never run.

    completion_test.py TARVO COMPLETION MAN_PAGE_SOURCE"""
import os
import re
import subprocess
import sys
import tempfile

TARVO, COMPLETION, MAN_SOURCE = map(os.path.abspath, sys.argv[1:4])
CONFIG = tempfile.TemporaryDirectory()  # the stored options of every command run here
ENV = dict(os.environ, XDG_CONFIG_HOME=CONFIG.name)
failures = []

COMMANDS = ["try", "suggest", "dump", "write", "import", "export", "run", "status"]
ITEM_COMMANDS = ["site", "output", "template"]
VERBS = ["add", "set", "remove", "list"]
EXTRA_VERBS = {"site": ["repair"]}
OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what} {detail}"[:2000])


def tarvo(*args, cwd=None):
    return subprocess.run([TARVO, *args], cwd=cwd, capture_output=True, text=True, errors="replace", env=ENV)


def complete(*words, cwd=None):
    """COMPREPLY for the line TARVO words..., the cursor at the end of the last word."""
    script = ('source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tarvo; '
              '((${#COMPREPLY[@]})) && printf "%s\\0" "${COMPREPLY[@]}"; exit 0')
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, COMPLETION, TARVO, *words],
                            cwd=cwd, capture_output=True, text=True, errors="replace", env=ENV)
    check(f"completing {words!r} says nothing on stderr", result.stderr == "", result.stderr)
    return set(filter(None, result.stdout.split("\0")))


def listed_options(help_text):
    """The options of the synopsis and of the option lines: what the command accepts."""
    options, in_usage = set(), False
    for line in help_text.splitlines():
        if line.startswith("usage:"):
            in_usage = True
        elif not line.strip():
            in_usage = False
        if in_usage or re.match(r"\s+-", line):
            options |= set(OPTION.findall(line))
    return options


def drift_check(name, words):
    help_result = tarvo(*words, "--help")
    check(f"tarvo {name} --help exits 0", help_result.returncode == 0, help_result.stderr)
    named_anywhere = set(OPTION.findall(help_result.stdout))
    offered = complete(*words, "-")
    for option in sorted(offered - named_anywhere):
        check(f"tarvo {name}: the completion offers {option}, which --help does not name", False)
    for option in sorted(listed_options(help_result.stdout) - offered - {"--help"}):
        check(f"tarvo {name}: --help names {option}, which the completion does not offer", False)
    return named_anywhere


def check_drift():
    with open(MAN_SOURCE, encoding="utf-8") as f:
        man = f.read()
    man_options = set(OPTION.findall(man))

    top = tarvo("--help")
    listed = set(re.findall(r"^  ([a-z]+) ", top.stdout.split("commands:", 1)[-1], re.M))
    offered = complete("")
    check("the completion offers the commands --help lists, and help",
          offered == listed | {"help"}, f"{sorted(offered)} against {sorted(listed)}")
    check("tarvo help prints the usage", tarvo("help").stdout == top.stdout)
    for option in complete("-"):
        check(f"tarvo --help names {option}", option == "--help" or option in OPTION.findall(top.stdout))

    named = set()
    for command in COMMANDS:
        named |= drift_check(command, [command])
        check(f"the man page has a section for {command}", f"\n## {command}\n" in man)
    for command in ITEM_COMMANDS:
        own = VERBS + EXTRA_VERBS.get(command, [])
        verbs = complete(command, "")
        check(f"tarvo {command}: the completion offers its verbs", verbs == set(own), sorted(verbs))
        check(f"tarvo {command} --help names its verbs", "|".join(own) + " " in tarvo(command, "--help").stdout)
        check(f"the man page has a section for {command}", f"\n## {command}\n" in man)
        for verb in own:
            named |= drift_check(f"{command} {verb}", [command, verb])
    check("tarvo options: the completion offers its verbs", complete("options", "") == {"get", "set"})
    check("the man page has a section for options", "\n## options\n" in man)
    for verb in ["get", "set"]:
        named |= drift_check(f"options {verb}", ["options", verb])
        names = complete("options", verb, "")
        check(f"tarvo options {verb}: the completion offers every name --help lists", names and
              names == set(re.findall(r"^  ([a-z-]+) ", tarvo("options", verb, "--help").stdout, re.M)), sorted(names))
    for option in sorted(named - man_options - {"--help"}):
        check(f"the man page names {option}", False)


def check_names():
    """Names come from "tarvo site list" as they stand: quotes, backslashes, blanks and
    shell syntax are completed, never run; a name with a control byte is left out."""
    hostile = 'Q"uote\\back $(touch PWNED) `touch PWNED2`'
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as elsewhere:
        with open(os.path.join(folder, "page.template"), "w") as f:
            f.write("<b>%i</b>")
        for name in ["The Daily Ledger", "The Times", hostile, "tab\tname"]:
            added = tarvo("site", "add", name, "--template", "page.template", cwd=folder)
            check(f"site add {name!r}", added.returncode == 0, added.stderr)
        tarvo("template", "add", "News page", cwd=folder)
        tarvo("output", "add", "Feed", cwd=folder)

        every = {"The Daily Ledger", "The Times", hostile}
        cases = [
            (["run", "--site", ""], every),
            (["run", "--site", "The"], {"The Daily Ledger", "The Times"}),
            (["status", "--site", "The"], {"The Daily Ledger", "The Times"}),
            (["run", "--site", "The\\ D"], {"The Daily Ledger"}),
            (["run", "--site", "'The D"], {"The Daily Ledger"}),
            (["try", "--page", "x.html", "--site", "Q"], {hostile}),
            (["site", "set", ""], every),
            (["site", "set", "The Times", ""], set()),  # no second name
            (["site", "remove", "The Times", "The"], {"The Daily Ledger", "The Times"}),
            (["site", "repair", "The"], {"The Daily Ledger", "The Times"}),
            (["site", "repair", "The Times", ""], set()),  # one name
            (["site", "set", "The Times", "--name", ""], set()),  # a new name
            (["output", "set", "--file", "news.html", ""], {"Feed"}),
            (["output", "add", "x", "--style", ""], {"News page"}),
            (["export", "--templates", "--name", ""], {"News page"}),
            (["export", "--sites", "--name", "The "], {"The Daily Ledger", "The Times"}),
        ]
        for words, expected in cases:
            got = complete(*words, cwd=folder)
            check(f"completing {words!r} in the folder", got == expected, sorted(got))
            got = complete("-C", folder, *words, cwd=elsewhere)
            check(f"completing -C DIR {words!r}", got == expected, sorted(got))
        check("no name was run", not [n for n in os.listdir(folder) if n.startswith("PWNED")]
              and not os.listdir(elsewhere), os.listdir(folder))
        # Without a tarvo.cfg the command is not asked at all, so it makes no lock file.
        check("no names without a tarvo.cfg", complete("run", "--site", "", cwd=elsewhere) == set())
        check("the command is not run without a tarvo.cfg", os.listdir(elsewhere) == [], os.listdir(elsewhere))


def check_words():
    """Commands, verbs and the files of file options."""
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "pages"))
        for name in ["pages/front.html", "front.template"]:
            open(os.path.join(folder, name), "w").close()
        cases = [
            (["ru"], {"run"}),
            (["--ver"], {"--version"}),
            (["-C", "pa"], {"pages"}),
            (["-C", "pages", "du"], {"dump"}),
            (["try", "--page", "pages/f"], {"pages/front.html"}),
            (["try", "--template", "front"], {"front.template"}),
            (["try", "--headline-template", "f"], set()),  # text, not a file
            (["dump", "fr"], {"front.template"}),
            (["template", "add", "x", "--closing-file", "fr"], {"front.template"}),
            (["site", "l"], {"list"}),
            (["site", "list", "--j"], {"--json"}),
            (["run", "--jobs", ""], set()),
            (["options", "s"], {"set"}),
            (["options", "set", "warn"], {"warn-after-failures"}),
            (["options", "set", "execute", ""], set()),
        ]
        for words, expected in cases:
            got = complete(*words, cwd=folder)
            check(f"completing {words!r}", got == expected, sorted(got))


check_words()
check_names()
check_drift()
for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("ok")
