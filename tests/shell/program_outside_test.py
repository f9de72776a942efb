#!/usr/bin/env python3
"""tarvo.exe seen from outside, at 96 and at 192 DPI: the code page its texts reach the
controls in, the common controls it loaded, and every pixel size of the main window.

Each start gets a Wine prefix, server and Xvfb of its own, so that the DPI set in that
prefix's registry reaches no other test.

usage: program_outside_test.py TARVO_EXE TARVO_DRIVER_EXE BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import item_model  # noqa: E402

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")
        print(f"FAILED {what}: {detail}")


def wine_command(arguments):
    # As tools/wine-run: without address randomisation Wine always finds its place.
    if subprocess.run(["setarch", os.uname().machine, "-R", "true"], capture_output=True).returncode == 0:
        return ["setarch", os.uname().machine, "-R", WINE] + arguments
    return [WINE] + arguments


def template_prefix(build_dir, driver):
    template = os.path.join(build_dir, "wine", "template")
    if not os.path.isfile(os.path.join(build_dir, "wine", "prefix", ".ready")):
        # tools/wine-run makes the template the first time it runs anything.
        tools = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "wine-run")
        subprocess.run([tools, driver, "--timeout=0", "rect"], capture_output=True)
    return template


def settings():
    sites = [item_model.new_site(name="Gr\u00f6\u00dfe \u65b0\u805e".encode("utf-8")),  # typed under the manifest
             item_model.new_site(name=b"Caf\xe9")]  # stored by a build of the Windows-1252 code page
    return item_model.settings_file({"sites": sites, "output_files": [], "templates": []})


def start_at(dpi, program, driver, build_dir):
    work = tempfile.mkdtemp(prefix=f"tarvo-dpi-{dpi}-")
    prefix = os.path.join(work, "prefix")
    shutil.copytree(template_prefix(build_dir, driver), prefix, symlinks=True)
    folder = os.path.join(work, "folder")
    os.mkdir(folder)
    with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
        f.write(settings())
    display_pipe_read, display_pipe_write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_pipe_write), "-nolisten", "tcp",
                             "-screen", "0", "1024x768x24"], pass_fds=(display_pipe_write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(display_pipe_write)
    display = os.read(display_pipe_read, 32).decode().strip()
    os.close(display_pipe_read)
    env = dict(os.environ, WINEPREFIX=prefix, DISPLAY=":" + display, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    program_run = None
    try:
        subprocess.run([WINESERVER, "-p"], **quiet)
        subprocess.run(wine_command(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                                     "/t", "REG_DWORD", "/d", str(dpi), "/f"]), **quiet)
        program_run = subprocess.Popen(wine_command([program]), cwd=folder, **quiet)
        probe = subprocess.run(wine_command([driver, "--timeout=60000", "probe"]), env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        facts = probe.stdout.decode("utf-8", "replace").replace("\r", "").splitlines()
        check(f"probe at {dpi}", probe.returncode == 0,
              probe.stderr.decode(errors="replace") + f" (the program: {program_run.poll()!r})")
        subprocess.run(wine_command([driver, "--timeout=10000", "cmd:40003"]), **quiet)  # File > Exit
        check(f"exit at {dpi}", program_run.wait(timeout=60) == 0)
        program_run = None
        return facts
    finally:
        if program_run is not None:
            program_run.kill()
        subprocess.run([WINESERVER, "-k"], **quiet)
        subprocess.run([WINESERVER, "-w"], **quiet)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    program, driver, build_dir = (os.path.abspath(a) for a in sys.argv[1:4])
    for dpi in (96, 192):
        facts = start_at(dpi, program, driver, build_dir)
        scaled = 128 * dpi // 96
        picture = (16, 15) if dpi < 120 else (32, 30)
        expected = ["columns " + " ".join([str(scaled)] * 5),
                    # The list texts are the program's "A" texts read as UTF-16: the name
                    # typed in UTF-8 arrives whole only when the program's code page is
                    # UTF-8 (65001), and the legacy name arrives converted.
                    "row 0 Caf\u00e9", "row 1 Gr\u00f6\u00dfe \u65b0\u805e",
                    f"part {scaled}",
                    f"button {picture[0] + 7 * dpi // 96} {picture[1] + 7 * dpi // 96}"]
        got = [fact for fact in facts if not fact.startswith("comctl ")]
        check(f"window at {dpi} DPI", got == expected, f"\n  got      {got}\n  expected {expected}")
        controls = [fact for fact in facts if fact.startswith("comctl ")]
        # Only a manifest that asks for version 6 loads it, from its side-by-side folder.
        check(f"common controls at {dpi} DPI",
              len(controls) == 1 and "common-controls_6595b64144ccf1df_6." in controls[0].lower(), str(controls))
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
