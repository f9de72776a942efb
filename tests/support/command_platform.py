"""What the command's outside tests must know of the platform the command runs on: the
native `tarvo`, or tarvo-cmd.exe under Wine (tarvo_cmd_under_wine.py sets
TARVO_PLATFORM=windows). Only what the platform decides differs: the system's words for a
reason, how a folder is named, and the options' store."""
import os
import subprocess
import tempfile

WINDOWS = os.environ.get("TARVO_PLATFORM") == "windows"

# The system's words for a missing file and a missing folder.
NO_FILE = b"File not found" if WINDOWS else b"No such file or directory"
NO_FOLDER = b"Path not found" if WINDOWS else b"No such file or directory"

OPTIONS_KEY = "HKEY_CURRENT_USER\\Software\\Melvorin\\Tarvo Brindlewick"


def windows_path(path):
    """How a Windows program of the prefix names a file of this machine."""
    return "Z:" + os.path.realpath(path).replace("/", "\\")


def shown_path(path):
    """|path| as the command names it."""
    return windows_path(path) if WINDOWS else os.path.realpath(path)


def file_url(path):
    """The file: address of |path| as the command writes it."""
    if WINDOWS:
        return "file:///" + windows_path(path).replace("\\", "/")
    return "file://" + os.path.realpath(path)


def write_registry_options(tarvo, lines):
    """Replaces the values of the options' key with |lines| ("Name=value", as in
    options.ini), through regedit of the prefix that |tarvo| runs in."""
    values = []
    for line in lines:
        name, value = line.split("=", 1)
        if name in ("Timer Enabled", "Auto Save"):
            values.append(f'"{name}"=hex:{int(value):02x}')
        elif name in ("Timer Interval", "View Mode"):
            values.append(f'"{name}"=dword:{int(value) & 0xFFFFFFFF:08x}')
        else:
            values.append(f'"{name}"="' + value.replace("\\", "\\\\").replace('"', '\\"') + '"')
    handle, path = tempfile.mkstemp(suffix=".reg")
    # regedit reads REGEDIT4 in its own code page, not UTF-8: ASCII values only.
    with open(handle, "w", newline="\r\n", encoding="ascii") as f:
        f.write(f"REGEDIT4\n\n[-{OPTIONS_KEY}]\n\n[{OPTIONS_KEY}]\n" + "".join(v + "\n" for v in values))
    try:
        subprocess.run([tarvo, "--wine-program", "regedit", "/s", windows_path(path)], check=True, timeout=120,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        os.remove(path)


def registry_options(tarvo):
    """The values of the options' key as `reg query` prints them, or None without the key."""
    query = subprocess.run([tarvo, "--wine-program", "reg", "query", OPTIONS_KEY], capture_output=True, timeout=120,
                           stdin=subprocess.DEVNULL)
    return query.stdout.decode("utf-8", "replace") if query.returncode == 0 else None
