#!/usr/bin/env python3
"""Installs, starts and uninstalls the release as a new user would, from outside, each
case in a fresh Wine prefix of its own:

  default   setup.exe /S: the files of the portable zip in %LOCALAPPDATA%\\Programs\\Tarvo
            Brindlewick, the data folder seeded with the starter kit, the Start menu
            shortcuts (target and working folder read from the .lnk files), no Startup
            shortcut, the Uninstall key; the program started through its shortcut saves
            its tarvo.cfg in the data folder; the uninstaller removes program, shortcuts
            and key and keeps the data folder.
  chosen    setup.exe /S /STARTUP=1 /D=C:\\Apps\\Tarvo: a data folder that holds settings
            already is left as it was, the Startup shortcut starts in it, and the
            uninstaller removes only what it installed from the chosen folder.
  portable  the zip extracted into a folder: its programs are stripped, and the program
            started there keeps its tarvo.cfg beside it.

    installer_test.py CASE SETUP_EXE PORTABLE_ZIP BUILD_DIR SOURCE_DIR VERSION"""
import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from shell_link import ShellLink  # noqa: E402
from wine_prefix import WinePrefix  # noqa: E402

CASE, SETUP, ZIP, BUILD, SOURCE, VERSION = sys.argv[1:7]
DRIVER = os.path.join(BUILD, "tarvo_driver.exe")
PRODUCT = "Tarvo Brindlewick"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
EXIT_COMMAND = "cmd:40003"  # File > Exit, which saves

failures = 0


def check(what, condition, detail=""):
    global failures
    if not condition:
        failures += 1
        print(f"FAIL: {what} {detail}".rstrip())
    return condition


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zip_files():
    """The release's files, as the zip holds them below its one folder."""
    with zipfile.ZipFile(ZIP) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        check("the zip holds one folder", all(n.startswith(PRODUCT + "/") for n in names), str(names))
        return {n[len(PRODUCT) + 1:]: z.read(n) for n in names}


def files_below(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder).replace(os.sep, "/")] = read(path)
    return found


def starter_settings(items_folder):
    """What importing the starter kit into an empty folder writes: the header, no sites,
    then the sections of the two item files."""
    header = b"TVO\0\x01\0\0\0"
    output_files = read(os.path.join(items_folder, "output-files.tvo"))
    templates = read(os.path.join(items_folder, "document-templates.tvo"))
    return header + b"\x01\0" + output_files[8:] + templates[8:]


def wait_until(condition, what, seconds=90):
    # Bounded only so that a broken installer cannot hang the suite.
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    check(what, False, f"(not within {seconds} s)")
    return False


def programs_running(prefix, name):
    """Processes of the prefix whose command line names |name|."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            environ = read(f"/proc/{pid}/environ").split(b"\0")
            cmdline = read(f"/proc/{pid}/cmdline").decode("utf-8", "replace").lower()
        except OSError:
            continue
        if ("WINEPREFIX=" + prefix.path).encode() in environ and name.lower() in cmdline:
            found.append(pid)
    return found


def start_menu(prefix, *parts):
    return prefix.user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", *parts)


def startup_link(prefix):
    return start_menu(prefix, "Startup", PRODUCT + ".lnk")


def data_folder(prefix):
    return prefix.user_folder("AppData", "Roaming", PRODUCT)


def check_shortcut(prefix, link, target, working_dir):
    path = prefix.unix(link)
    if not check("a shortcut at " + link, os.path.exists(path)):
        return
    shortcut = ShellLink(path)
    check(f"{link} starts {target}", (shortcut.target or "").lower() == target.lower(), repr(shortcut.target))
    check(f"{link} works in {working_dir}", shortcut.working_dir.lower() == working_dir.lower(),
          repr(shortcut.working_dir))


def install(prefix, arguments):
    code, out = prefix.run([SETUP, "/S"] + arguments)
    check("the silent install ends with 0", code == 0, f"({code}) {out}")


def check_installed(prefix, program_folder, release):
    installed = files_below(prefix.unix(program_folder))
    check("the uninstaller is in the program folder", "uninstall.exe" in installed)
    installed.pop("uninstall.exe", None)
    for name in sorted(set(release) | set(installed)):
        check(f"{name} is installed as the release holds it", installed.get(name) == release.get(name),
              "(missing)" if name not in installed else "(not in the release)" if name not in release else "")
    for name in ("tarvo.exe", "tarvo.chm", "README.txt", "items/document-templates.tvo", "items/output-files.tvo",
                 "examples/pages/daily-news.html", "examples/try/daily-news.template",
                 "examples/items/example-sites.tvo"):
        check(f"the release holds {name}", name in release)

    check_shortcut(prefix, start_menu(prefix, PRODUCT, PRODUCT + ".lnk"), program_folder + "\\tarvo.exe",
                   data_folder(prefix))
    check_shortcut(prefix, start_menu(prefix, PRODUCT, PRODUCT + " Help.lnk"), program_folder + "\\tarvo.chm",
                   data_folder(prefix))

    values = prefix.registry_values(UNINSTALL_KEY)
    if not check("the Uninstall key exists", values is not None):
        return
    expected = {
        "DisplayName": PRODUCT,
        "DisplayVersion": VERSION,
        "Publisher": "Melvorin",
        "DisplayIcon": program_folder + "\\tarvo.exe,0",
        "InstallLocation": program_folder,
        "UninstallString": f'"{program_folder}\\uninstall.exe"',
        "QuietUninstallString": f'"{program_folder}\\uninstall.exe" /S',
    }
    for name, value in expected.items():
        got = values.get(name, ("", "<missing>"))
        check(f"the Uninstall key's {name}", got == ("REG_SZ", value), repr(got))
    size_type, size = values.get("EstimatedSize", ("", "0"))
    kib = sum(len(data) for data in files_below(prefix.unix(program_folder)).values()) // 1024
    check("the Uninstall key's EstimatedSize is the program folder's in KiB",
          size_type == "REG_DWORD" and abs(int(size, 16) - kib) <= 8, f"{size_type} {size} against {kib}")


def start_from_shortcut(prefix, link):
    """Starts the program through its shortcut, as a double click does, and ends it with
    File > Exit, which saves."""
    starter = prefix.start(["start", link])
    code, out = prefix.run([DRIVER, "--timeout=60000", EXIT_COMMAND])
    check("the program's window came and took File > Exit", code == 0, f"({code}) {out}")
    starter.wait(timeout=60)
    wait_until(lambda: not programs_running(prefix, "tarvo.exe"), "the program ends after File > Exit")


def uninstall(prefix, program_folder):
    values = prefix.registry_values(UNINSTALL_KEY) or {}
    command = values.get("QuietUninstallString", ("", ""))[1]
    if not check("a quiet uninstall command", command.startswith('"')):
        return
    uninstaller = command[1:command.index('"', 1)]
    code, out = prefix.run([uninstaller, "/S"])
    check("the uninstaller starts", code == 0, f"({code}) {out}")
    # It runs on from a copy of itself in the temporary folder, so that it can delete itself.
    wait_until(lambda: not os.path.exists(prefix.unix(program_folder + "\\uninstall.exe"))
               and not programs_running(prefix, "~nsu"),
               "the uninstaller finishes")
    check("the Uninstall key is gone", prefix.registry_values(UNINSTALL_KEY) is None)
    check("the Start menu folder is gone", not os.path.exists(prefix.unix(start_menu(prefix, PRODUCT))))
    check("the Startup shortcut is gone", not os.path.exists(prefix.unix(startup_link(prefix))))


def case_default(prefix):
    program_folder = prefix.user_folder("AppData", "Local", "Programs", PRODUCT)
    release = zip_files()
    install(prefix, [])
    check_installed(prefix, program_folder, release)
    check("no Startup shortcut unless asked for", not os.path.exists(prefix.unix(startup_link(prefix))))

    data = prefix.unix(data_folder(prefix))
    settings = os.path.join(data, "tarvo.cfg")
    starter = starter_settings(prefix.unix(program_folder + "\\items"))
    check("the data folder starts with the starter kit", os.path.exists(settings) and read(settings) == starter)
    check("the starter kit names news.html and news.xml", b"news.html\0" in starter and b"news.xml\0" in starter)

    # The start must rewrite the file: an old stamp shows that it did.
    os.utime(settings, (946684800, 946684800))
    start_from_shortcut(prefix, start_menu(prefix, PRODUCT, PRODUCT + ".lnk"))
    check("the program saved tarvo.cfg in the data folder", os.path.getmtime(settings) > 946684800)
    check("and saved the starter kit it loaded, byte for byte", read(settings) == starter)
    check("no tarvo.cfg in the program folder",
          not os.path.exists(prefix.unix(program_folder + "\\tarvo.cfg")))

    uninstall(prefix, program_folder)
    check("the program folder is gone", not os.path.exists(prefix.unix(program_folder)))
    check("the data folder and its tarvo.cfg are kept", os.path.exists(settings) and read(settings) == starter)


def case_chosen(prefix):
    program_folder = "C:\\Apps\\Tarvo"
    release = zip_files()
    # A user's own settings and a file of their own in the chosen folder.
    data = prefix.unix(data_folder(prefix))
    os.makedirs(data)
    own = b"TVO\0\x01\0\0\0\x01\x04\xff\x0aMy site\0\0\0\x02\0\x03\0"
    with open(os.path.join(data, "tarvo.cfg"), "wb") as f:
        f.write(own)
    os.makedirs(prefix.unix(program_folder))
    with open(prefix.unix(program_folder + "\\notes.txt"), "wb") as f:
        f.write(b"mine")

    install(prefix, ["/STARTUP=1", "/D=" + program_folder])
    release["notes.txt"] = b"mine"
    check_installed(prefix, program_folder, release)
    check("settings already in the data folder are left as they were", read(os.path.join(data, "tarvo.cfg")) == own)
    check_shortcut(prefix, startup_link(prefix), program_folder + "\\tarvo.exe", data_folder(prefix))

    uninstall(prefix, program_folder)
    left = files_below(prefix.unix(program_folder)) if os.path.isdir(prefix.unix(program_folder)) else {}
    check("the uninstaller removes only what it installed", left == {"notes.txt": b"mine"}, str(sorted(left)))
    check("the data folder is kept", read(os.path.join(data, "tarvo.cfg")) == own)


def pe_sections(data):
    """The section names of a PE file and the size of its COFF symbol table."""
    at = int.from_bytes(data[0x3C:0x40], "little")
    if data[at:at + 4] != b"PE\0\0":
        return None, None
    count = int.from_bytes(data[at + 6:at + 8], "little")
    symbols = int.from_bytes(data[at + 12:at + 16], "little")
    table = at + 24 + int.from_bytes(data[at + 20:at + 22], "little")
    names = [data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1") for i in range(count)]
    return names, symbols


def check_stripped(release):
    for name in ("tarvo.exe", "tarvo-cmd.exe"):
        if name not in release:
            continue
        names, symbols = pe_sections(release[name])
        check(f"{name} is a 64-bit program's PE file", names is not None)
        # Long names such as .debug_info live in the symbol table's strings as "/N".
        check(f"{name} is stripped", names is not None and symbols == 0
              and not any(n.startswith((".debug", "/")) for n in names), str(names))


def case_portable(prefix):
    check_stripped(zip_files())
    folder = prefix.unix("C:\\Portable")
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(folder)
    program = os.path.join(folder, PRODUCT)
    check("the zip holds no settings file, so that it never replaces one",
          not os.path.exists(os.path.join(program, "tarvo.cfg")))
    started = prefix.start([os.path.join(program, "tarvo.exe")], cwd=program)
    code, out = prefix.run([DRIVER, "--timeout=60000", EXIT_COMMAND])
    check("the program's window came and took File > Exit", code == 0, f"({code}) {out}")
    started.wait(timeout=60)
    settings = os.path.join(program, "tarvo.cfg")
    check("the program keeps its tarvo.cfg in its own folder",
          os.path.exists(settings) and read(settings)[:4] == b"TVO\0")
    check("and nowhere in the data folder", not os.path.exists(prefix.unix(data_folder(prefix))))


def main():
    cases = {"default": case_default, "chosen": case_chosen, "portable": case_portable}
    with WinePrefix(BUILD, SOURCE) as prefix:
        cases[CASE](prefix)
    if failures:
        print(f"{failures} failure(s)")
        sys.exit(1)
    print("ok")


main()
