"""A fresh Wine prefix of a test's own, copied from the template that tools/wine-run keeps
for the Windows build, with its own wineserver and Xvfb, ended when the test ends. Wine's
menu builder is off, so that shortcuts made in the prefix never reach the desktop of the
machine."""
import fcntl
import getpass
import os
import shutil
import subprocess
import tempfile

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


def wine_command(args):
    """Wine running ARGS. As in tools/wine-run, without address randomisation where the
    machine allows it: now and then Wine otherwise finds its place taken and ends."""
    if shutil.which("setarch") and subprocess.run(["setarch", os.uname().machine, "-R", "true"],
                                                  capture_output=True).returncode == 0:
        return ["setarch", os.uname().machine, "-R", WINE] + list(args)
    return [WINE] + list(args)


class WinePrefix:
    def __init__(self, build_dir, source_dir):
        self.state = os.path.join(build_dir, "wine")
        if not os.path.exists(os.path.join(self.state, "prefix", ".ready")):
            # wine-run makes the template the first time it runs a program of the build.
            subprocess.run([os.path.join(source_dir, "tools", "wine-run"), os.path.join(build_dir, "tarvo_driver.exe")],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.work = tempfile.mkdtemp(prefix="tarvo-package-test-")
        self.path = os.path.join(self.work, "prefix")
        with open(os.path.join(self.state, "lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            shutil.copytree(os.path.join(self.state, "template"), self.path, symlinks=True)
        fonts = "/usr/share/wine/fonts"
        if os.path.isdir(fonts):
            for name in os.listdir(fonts):
                shutil.copy(os.path.join(fonts, name), os.path.join(self.path, "drive_c", "windows", "Fonts", name))
        self.xvfb = None
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=self.path, WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        XDG_DATA_HOME=os.path.join(self.work, "xdg-data"),
                        XDG_CONFIG_HOME=os.path.join(self.work, "xdg-config"))
        self._start_display()
        # A persistent server, the prefix's first Wine process, so that calls do not wait
        # for one to end.
        subprocess.run([WINESERVER, "-p"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.run(["wineboot"])
        self.user = getpass.getuser()

    def _start_display(self):
        if self.env.get("DISPLAY"):
            return
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                                      "1024x768x24"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, "-w"], env=self.env, stderr=subprocess.DEVNULL)
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def command(self, args):
        return wine_command(args)

    def run(self, args, cwd=None, timeout=120):
        """Runs a Windows program to its end; its exit code and output without CRs. The
        output goes through a file: a pipe would stay open as long as any process that
        Wine started for the program, and the wait with it."""
        with tempfile.TemporaryFile() as out:
            done = subprocess.run(self.command(args), env=self.env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=timeout)
            out.seek(0)
            return done.returncode, out.read().decode("utf-8", "replace").replace("\r", "")

    def start(self, args, cwd=None):
        return subprocess.Popen(self.command(args), env=self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # Folders of the prefix's user, as Windows names them.
    def user_folder(self, *parts):
        return "C:\\users\\" + self.user + ("\\" + "\\".join(parts) if parts else "")

    def unix(self, windows_path):
        """The file behind a C: or Z: path of the prefix. Windows names are not case
        sensitive: Wine's "Startup" folder, for one, is StartUp on disk."""
        drive, rest = windows_path[0].upper(), windows_path[2:].replace("\\", "/").strip("/")
        path = "/" if drive == "Z" else os.path.join(self.path, "drive_c")
        for part in filter(None, rest.split("/")):
            if not os.path.exists(os.path.join(path, part)) and os.path.isdir(path):
                part = next((name for name in os.listdir(path) if name.lower() == part.lower()), part)
            path = os.path.join(path, part)
        return path

    def registry_values(self, key):
        """The values of a key as {name: (type, data)}, or None when there is no key."""
        code, out = self.run(["reg", "query", key])
        if code != 0:
            return None
        values = {}
        for line in out.splitlines():
            fields = line.strip().split("    ")
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                values[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
        return values
