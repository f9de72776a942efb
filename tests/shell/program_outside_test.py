#!/usr/bin/env python3
"""tarvo.exe seen from outside, at 96 and at 192 DPI: the code page its texts reach the
controls in, the common controls it loaded, and every pixel size of the main window.

Each start gets a Wine prefix, server and Xvfb of its own, so that the DPI set in that
prefix's registry reaches no other test.

usage: program_outside_test.py TARVO_EXE TARVO_DRIVER_EXE BUILD_DIR"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import item_model  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from wine_prefix import WinePrefix  # noqa: E402

failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")
        print(f"FAILED {what}: {detail}")


def settings():
    sites = [item_model.new_site(name="Gr\u00f6\u00dfe \u65b0\u805e".encode("utf-8")),  # typed under the manifest
             item_model.new_site(name=b"Caf\xe9")]  # stored by a build of the Windows-1252 code page
    return item_model.settings_file({"sites": sites, "output_files": [], "templates": []})


def start_at(dpi, program, driver, build_dir):
    with WinePrefix(build_dir, SOURCE) as prefix:
        folder = os.path.join(prefix.work, "folder")
        os.mkdir(folder)
        with open(os.path.join(folder, "tarvo.cfg"), "wb") as f:
            f.write(settings())
        prefix.run(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                    "/f"])
        program_run = prefix.start([program], cwd=folder)
        try:
            code, out = prefix.run([driver, "--timeout=60000", "probe"])
            check(f"probe at {dpi}", code == 0, out + f" (the program: {program_run.poll()!r})")
            prefix.run([driver, "--timeout=10000", "cmd:40003"])  # File > Exit
            check(f"exit at {dpi}", program_run.wait(timeout=60) == 0)
            return out.splitlines() if code == 0 else []
        finally:
            if program_run.poll() is None:
                program_run.kill()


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
