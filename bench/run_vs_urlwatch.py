#!/usr/bin/env python3
"""`tarvo run` beside urlwatch, over the same 100 pages served on 127.0.0.1.

    bench/run_vs_urlwatch.py [--tarvo build/native/tarvo] [--rounds 3] [--sites 100]

The saved pages of the corpus (TARVO_CORPUS, default ../shared/corpus beside the
checkout) are served by one local HTTP server; site i watches page i modulo their number
(with "?site=i", so that every address is its own). Tarvo checks them with Auto Save on
and one output file, as the silent run does: one site at a time, the document written
and the settings saved after each check. urlwatch (the Debian package) watches the same
addresses with its default configuration. Round 1 meets every page for the first time;
the later rounds find nothing changed. As a floor, one curl process fetches the same
addresses one after another. Every figure is the wall time of a whole run; the ratios
are to urlwatch's time in the same round.
"""
import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def string_field(tag, text):
    return bytes([0xFF, tag]) + text.encode("utf-8") + b"\0"


def settings_file(urls):
    out = bytearray(b"TVO\0" + struct.pack("<i", 1) + b"\x01")
    for i, url in enumerate(urls):
        out += b"\x04" + string_field(0x0A, f"Site {i:03d}") + string_field(0x0C, url) + string_field(0x0D, url)
        out += string_field(0x0B, '<a href="%i">%i</a>%s' * 40) + string_field(0x12, "")
        out += string_field(0x15, '<a href="%1%">%n2%</a>') + bytes([0xFF, 0x0E, 0])
        out += string_field(0x13, "") + string_field(0x14, "%n2%") + b"\0"
    out += b"\x00\x02\x04" + string_field(0x1E, "News") + string_field(0x1F, "news.html")
    out += bytes([0x04, 0x20]) + struct.pack("<i", 0) + b"\0\0\x03\x04" + string_field(0x14, "Plain")
    sections = ["<html><body>\n", "<h2><a href=\"%l\">%t</a></h2><p>%u</p><ul>\n", "<li><b>%h</b></li>\n",
                "<li>%h</li>\n", "</ul>\n", "</body></html>\n"]
    for tag, section in zip(range(0x15, 0x1B), sections):
        out += string_field(tag, section)
    return bytes(out + b"\0\0")


def start_server(folder):
    server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                               "--directory", folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    match = re.search(r"port (\d+)", line)
    if not match:
        server.kill()
        sys.exit(f"the page server did not start: {line!r}")
    return server, int(match.group(1))


def timed(command, cwd, env=None):
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode(errors='replace')[-2000:]}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarvo", default=os.path.join(ROOT, "build", "native", "tarvo"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--sites", type=int, default=100)
    args = parser.parse_args()
    args.tarvo = os.path.abspath(args.tarvo)

    corpus = os.path.join(os.environ.get("TARVO_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")), "pages")
    if not os.path.isdir(corpus):
        print(f"skipped: no corpus pages at {corpus} (set TARVO_CORPUS)")
        return
    urlwatch = shutil.which("urlwatch")
    if urlwatch is None:
        print("skipped: urlwatch is not installed (tools/setup installs it)")
        return
    if not os.access(args.tarvo, os.X_OK):
        sys.exit(f"no tarvo command at {args.tarvo}: build the native preset first")

    pages = sorted(name for name in os.listdir(corpus) if name.endswith(".html"))
    server, port = start_server(corpus)
    work = tempfile.mkdtemp(prefix="tarvo-vs-urlwatch-")
    try:
        urls = [f"http://127.0.0.1:{port}/{pages[i % len(pages)]}?site={i}" for i in range(args.sites)]
        total_bytes = sum(os.path.getsize(os.path.join(corpus, pages[i % len(pages)])) for i in range(args.sites))

        tarvo_dir = os.path.join(work, "tarvo")
        os.makedirs(os.path.join(tarvo_dir, "config", "tarvo"))
        with open(os.path.join(tarvo_dir, "tarvo.cfg"), "wb") as f:
            f.write(settings_file(urls))
        with open(os.path.join(tarvo_dir, "config", "tarvo", "options.ini"), "w") as f:
            f.write("[Tarvo Brindlewick]\nAuto Save=1\nExecute=\n")
        tarvo_env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tarvo_dir, "config"))

        watch_dir = os.path.join(work, "urlwatch")
        os.makedirs(watch_dir)
        with open(os.path.join(watch_dir, "urls.yaml"), "w") as f:
            f.write("\n---\n".join(f'name: "Site {i:03d}"\nurl: "{url}"' for i, url in enumerate(urls)) + "\n")
        watch = [urlwatch, "--urls", "urls.yaml", "--config", "config.yaml", "--cache", "cache.db"]
        subprocess.run([urlwatch, "--urls", "urls.yaml", "--config", "config.yaml", "--list"], cwd=watch_dir,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # writes its default config

        curl = ["curl", "--silent", "--show-error", "--fail"]
        for url in urls:
            curl += ["--output", "/dev/null", url]

        print(f"{args.sites} sites over {len(pages)} corpus pages, {total_bytes / 1e6:.1f} MB a round, "
              f"served on 127.0.0.1:{port}")
        print(f"{'round':>5} {'tarvo run':>10} {'urlwatch':>10} {'curl':>8}   tarvo/urlwatch  curl/urlwatch")
        ratios = []
        for round_number in range(1, args.rounds + 1):
            t_tarvo = timed([args.tarvo, "run", "--quiet"], tarvo_dir, tarvo_env)
            t_watch = timed(watch, watch_dir)
            t_curl = timed(curl, work)
            ratios.append(t_tarvo / t_watch)
            print(f"{round_number:>5} {t_tarvo:>9.2f}s {t_watch:>9.2f}s {t_curl:>7.2f}s   "
                  f"{t_tarvo / t_watch:>13.2f}x {t_curl / t_watch:>13.2f}x")
        news = os.path.getsize(os.path.join(tarvo_dir, "news.html"))
        settings = os.path.getsize(os.path.join(tarvo_dir, "tarvo.cfg"))
        print(f"tarvo wrote news.html ({news} bytes) and saved tarvo.cfg ({settings} bytes) after every check")
        print(f"median tarvo/urlwatch: {statistics.median(ratios):.2f}x"
              f" (urlwatch fetches 10 pages at a time; tarvo one)")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
