#!/usr/bin/env python3
"""`tarvo run` beside urlwatch and a curl floor, on the same pages of a local keep-alive server.

    bench/run_vs_urlwatch.py [--sites 10,100,1000] [--hosts 1,100] [--delay-ms 0,50] [--rounds 3]
                             [--tarvo build/native/tarvo] [--baseline-tarvo OLD] [--jobs N]
                             [--tarvo-args="..."] [--no-mix] [--quick]

The saved pages of the corpus (TARVO_CORPUS, default ../shared/corpus beside the
checkout) are served by bench/keepalive_server.py, started here on a port the system
picks and stopped at the end. Site i watches page i modulo their number, with "?site=i"
so that every address is its own; on one host every site is on 127.0.0.1, on H hosts
site i is on 127.0.0.(2 + i % H). With a delay the server holds every answer back that
long, as a distant server would. Like a static file server it answers 304 to an
If-Modified-Since that is not older than the page (urlwatch sends one; --no-conditional
turns that off).

Every setting (sites x hosts x delay) starts from nothing: a new settings file for tarvo
(Auto Save on, one output file, as the silent run has them) and a new cache, urls file
and configuration folder for urlwatch (the Debian package, default configuration).
Round 1 meets every page for the first time; the later rounds find nothing changed.
Tarvo gets --jobs only when its `run --help` mentions it. As a floor, one curl process
fetches the same addresses once per setting, reusing connections, as many at a time as
tarvo may have on those hosts (its --jobs, at most one per host).

After the table comes the mix: 200 sites on 10 hosts, the sites of one host (20 of them)
answering 1.5 s late and all the others 50 ms, as when one site of a list is far away or
overloaded (--no-mix leaves it out).

With --baseline-tarvo an older build runs too, in each round right after the new one,
on settings of its own: "base s" is its time and "÷base" the new build's over it, so old
and new meet the same load of the machine.

Every figure is the wall time of a whole run. The ratios are tarvo's time over
urlwatch's in the same round and over the curl floor of the same setting; "1k÷100" is
tarvo's time at 1,000 sites over its time at 100 in the same hosts, delay and round
(10 is linear). "conns" and "at once" are what the server saw of tarvo: connections
opened, and the most requests it had in flight (and on one host).
"""
import argparse
import json
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, "bench", "keepalive_server.py")
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY")


def string_field(tag, text):
    return bytes([0xFF, tag]) + text.encode("utf-8") + b"\0"


def settings_file(urls):
    out = bytearray(b"TVO\0" + struct.pack("<i", 1) + b"\x01")
    for i, url in enumerate(urls):
        out += b"\x04" + string_field(0x0A, f"Site {i:04d}") + string_field(0x0C, url) + string_field(0x0D, url)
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


def number_list(text):
    try:
        values = [int(part) for part in text.split(",") if part.strip()]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a list of numbers: {text!r}")
    if not values or min(values) < 0:
        raise argparse.ArgumentTypeError(f"not a list of numbers: {text!r}")
    return values


def site_host(i, hosts):
    return "127.0.0.1" if hosts == 1 else f"127.0.0.{2 + i % hosts}"


def clean_environment():
    # Every address is on loopback: a proxy from the caller's environment must not see them.
    env = {key: value for key, value in os.environ.items() if key not in PROXY_VARIABLES}
    env["no_proxy"] = env["NO_PROXY"] = "*"
    return env


class PageServer:
    """bench/keepalive_server.py as a child process; stop() ends that process and no other."""

    def __init__(self, corpus, hosts, delay_ms, conditional, slow=()):
        command = [sys.executable, "-u", SERVER, "--corpus", corpus, "--hosts", str(hosts),
                   "--delay-ms", str(delay_ms)]
        for address, ms in slow:
            command += ["--slow-host", f"{address}={ms}"]
        if not conditional:
            command.append("--no-conditional")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port "):
            self.stop()
            sys.exit(f"the page server did not start: {line!r}")
        self.port = int(line.split()[1])
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    def take_stats(self):
        """The server's counters since the last call, which starts them again."""
        with self.opener.open(f"http://127.0.0.1:{self.port}/-/stats?reset=1", timeout=30) as answer:
            return json.load(answer)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def timed(command, cwd, env, allowed=(0,)):
    """The wall time of a whole run and its outcome; a status outside allowed ends the benchmark."""
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode not in allowed:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.decode(errors='replace')[-2000:]}")
    return elapsed, result


def tarvo_trouble(result):
    """What a tarvo run that ended with 1 said: the sites that failed or found nothing, or its error."""
    lines = result.stdout.decode(errors="replace").splitlines()
    counts = [f"{sum(line.startswith(word) for line in lines)} {word}" for word in ("failed", "empty")]
    error = result.stderr.decode(errors="replace").strip().splitlines()
    said = ", ".join(count for count in counts if not count.startswith("0 ")) or (error[-1] if error else "")
    return f"tarvo exit 1 ({said})"


class Setting:
    """The folders and commands of one setting: tarvo, urlwatch and curl on the same addresses."""

    def __init__(self, args, work, urls, env):
        self.folder = tempfile.mkdtemp(prefix=f"s{len(urls)}-", dir=work)

        self.tarvo_dir = os.path.join(self.folder, "tarvo")
        os.makedirs(os.path.join(self.tarvo_dir, "config", "tarvo"))
        with open(os.path.join(self.tarvo_dir, "tarvo.cfg"), "wb") as f:
            f.write(settings_file(urls))
        with open(os.path.join(self.tarvo_dir, "config", "tarvo", "options.ini"), "w") as f:
            f.write("[Tarvo Brindlewick]\nAuto Save=1\nExecute=\n")
        self.tarvo_env = dict(env, XDG_CONFIG_HOME=os.path.join(self.tarvo_dir, "config"))
        self.tarvo = [args.tarvo, "run", "--quiet"] + args.jobs_args + args.extra_tarvo_args
        self.base = None
        if args.baseline_tarvo:
            self.base_dir = os.path.join(self.folder, "base")
            shutil.copytree(self.tarvo_dir, self.base_dir)
            self.base_env = dict(env, XDG_CONFIG_HOME=os.path.join(self.base_dir, "config"))
            self.base = [args.baseline_tarvo, "run", "--quiet"] + args.base_jobs_args

        self.watch_dir = os.path.join(self.folder, "urlwatch")
        os.makedirs(self.watch_dir)
        with open(os.path.join(self.watch_dir, "urls.yaml"), "w") as f:
            f.write("\n---\n".join(f'name: "Site {i:04d}"\nurl: "{url}"' for i, url in enumerate(urls)) + "\n")
        # Its own configuration, cache and hooks folders, so that it neither reads nor
        # leaves anything in the caller's home.
        self.watch_env = dict(env, XDG_CONFIG_HOME=os.path.join(self.watch_dir, "config"),
                              XDG_CACHE_HOME=os.path.join(self.watch_dir, "cache"))
        files = ["--urls", "urls.yaml", "--config", "config.yaml", "--hooks", "hooks.py"]
        self.watch = [args.urlwatch] + files + ["--cache", "cache.db"]
        subprocess.run([args.urlwatch] + files + ["--list"], cwd=self.watch_dir, env=self.watch_env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # writes its default config

        with open(os.path.join(self.folder, "curl.cfg"), "w") as f:
            f.writelines(f'url = "{url}"\noutput = "/dev/null"\n' for url in urls)
        self.curl = ["curl", "--silent", "--show-error", "--fail", "--noproxy", "*"]
        if args.floor_parallel > 1:
            self.curl += ["--parallel", "--parallel-max", str(args.floor_parallel)]
        self.curl += ["--config", os.path.join(self.folder, "curl.cfg")]

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarvo", default=os.path.join(ROOT, "build", "native", "tarvo"))
    parser.add_argument("--urlwatch", default=shutil.which("urlwatch"))
    parser.add_argument("--sites", type=number_list, default=[10, 100, 1000], help="site counts, e.g. 10,100,1000")
    parser.add_argument("--hosts", type=number_list, default=[1, 100], help="loopback hosts, e.g. 1,100")
    parser.add_argument("--delay-ms", type=number_list, default=[0, 50], help="answer delays, e.g. 0,50")
    parser.add_argument("--rounds", type=int, default=3, help="round 1 new, the others unchanged")
    parser.add_argument("--baseline-tarvo", help="an older tarvo to run beside it, on settings of its own")
    parser.add_argument("--jobs", type=int, help="for a tarvo whose run has --jobs (default: its own)")
    parser.add_argument("--no-mix", action="store_true", help="leave out the mix of one slow host among fast ones")
    parser.add_argument("--tarvo-args", default="", help='more options for tarvo run, as one string: --tarvo-args="--mark-read"')
    parser.add_argument("--no-curl", action="store_true", help="no curl floor")
    parser.add_argument("--no-conditional", action="store_true", help="the server never answers 304")
    parser.add_argument("--quick", action="store_true", help="a smoke test: 10 sites, one round of each kind")
    args = parser.parse_args()
    if args.quick:
        args.sites, args.rounds, args.no_mix = [10], 2, True
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    if min(args.sites) < 1 or min(args.hosts) < 1 or max(args.hosts) > 253:
        parser.error("--sites must be at least 1, --hosts from 1 to 253")
    args.sites.sort()
    args.tarvo = os.path.abspath(args.tarvo)
    if args.baseline_tarvo:
        args.baseline_tarvo = os.path.abspath(args.baseline_tarvo)
    args.extra_tarvo_args = shlex.split(args.tarvo_args)
    return args


def main():
    args = parse_arguments()
    corpus = os.path.join(os.environ.get("TARVO_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")), "pages")
    if not os.path.isdir(corpus):
        print(f"skipped: no corpus pages at {corpus} (set TARVO_CORPUS)")
        return
    if args.urlwatch is None:
        print("skipped: urlwatch is not installed (tools/setup installs it)")
        return
    if not os.access(args.tarvo, os.X_OK):
        sys.exit(f"no tarvo command at {args.tarvo}: build the native preset first")
    if not args.no_curl and shutil.which("curl") is None:
        sys.exit("no curl command: install curl or pass --no-curl")

    env = clean_environment()

    def run_options(tarvo):
        """--jobs when given and the build has it, and how many it downloads at once per host."""
        text = subprocess.run([tarvo, "run", "--help"], env=env, capture_output=True, text=True)
        text = text.stdout + text.stderr
        jobs = ["--jobs", str(args.jobs)] if args.jobs and "--jobs" in text else []
        return jobs, "--jobs" in text, 6 if "--per-host" in text else 1

    args.jobs_args, has_jobs, per_host = run_options(args.tarvo)
    args.base_jobs_args = run_options(args.baseline_tarvo)[0] if args.baseline_tarvo else []
    jobs = args.jobs or (32 if per_host > 1 else 16)
    pages = sorted(name for name in os.listdir(corpus) if name.endswith(".html"))
    page_bytes = [os.path.getsize(os.path.join(corpus, name)) for name in pages]

    print(f"tarvo: {args.tarvo} run {' '.join(args.jobs_args + args.extra_tarvo_args) or '(its defaults)'}")
    if args.baseline_tarvo:
        print(f"baseline: {args.baseline_tarvo} run {' '.join(args.base_jobs_args) or '(its defaults)'}")
    print(f"urlwatch: {args.urlwatch}, default configuration; {len(pages)} corpus pages, "
          f"{sum(page_bytes) / len(pages) / 1e3:.0f} kB on average; "
          f"the server {'never answers 304' if args.no_conditional else 'answers If-Modified-Since with 304'}")
    header = (f"{'sites':>5} {'hosts':>5} {'delay':>5} {'round':>6} | {'tarvo s':>7} {'urlwatch s':>10} "
              f"{'ratio':>6} | {'curl s':>6} {'÷curl':>6} | {'1k÷100':>6} {'conns':>5} {'at once':>7} | "
              f"{'base s':>6} {'÷base':>6} {'b÷uw':>6}  notes")
    print(header)
    print("-" * len(header))

    work = tempfile.mkdtemp(prefix="tarvo-vs-urlwatch-")
    tarvo_times = {}
    started = time.perf_counter()
    try:
        for delay in args.delay_ms:
            server = PageServer(corpus, max(args.hosts), delay, not args.no_conditional)
            try:
                for hosts in args.hosts:
                    args.floor_parallel = min(jobs, hosts * per_host) if has_jobs else 1
                    for sites in args.sites:
                        measure(args, server, work, env, pages, sites, hosts, delay, tarvo_times)
            finally:
                server.stop()
        if not args.no_mix:
            # One host of ten far away: its 20 sites answer 1.5 s late, the others 50 ms.
            server = PageServer(corpus, 10, 50, not args.no_conditional, [(site_host(0, 10), 1500)])
            try:
                args.floor_parallel = min(jobs, 10 * per_host) if has_jobs else 1
                print("mix: 200 sites on 10 hosts, the 20 of one answering 1.5 s late, the others 50 ms")
                measure(args, server, work, env, pages, 200, 10, "mix", tarvo_times)
            finally:
                server.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ratio = tarvo ÷ urlwatch, ÷curl = tarvo ÷ curl floor ({'curl --parallel-max min(jobs, hosts x per host)' if has_jobs else 'one curl, one address after another'}), "
          f"1k÷100 = tarvo at 1,000 sites ÷ tarvo at 100; {time.perf_counter() - started:.0f} s in all")


def measure(args, server, work, env, pages, sites, hosts, delay, tarvo_times):
    urls = [f"http://{site_host(i, hosts)}:{server.port}/{i % len(pages)}?site={i}" for i in range(sites)]
    setting = Setting(args, work, urls, env)
    try:
        curl_time = None
        server.take_stats()
        for round_number in range(1, args.rounds + 1):
            # 1 is a run that went through with some sites failed or empty (or, from an older
            # tarvo, a save that failed): the time still counts and the note says why.
            t_tarvo, tarvo_result = timed(setting.tarvo, setting.tarvo_dir, setting.tarvo_env, (0, 1))
            tarvo_stats = server.take_stats()
            t_base = None
            if setting.base:
                t_base, _ = timed(setting.base, setting.base_dir, setting.base_env, (0, 1))
                server.take_stats()
            t_watch, _ = timed(setting.watch, setting.watch_dir, setting.watch_env)
            watch_stats = server.take_stats()
            notes = [tarvo_trouble(tarvo_result)] if tarvo_result.returncode else []
            if round_number == 1 and not args.no_curl:
                curl_time, _ = timed(setting.curl, setting.folder, env)
                curl_stats = server.take_stats()
                if curl_stats["requests"] != sites:
                    notes.append(f"curl asked {curl_stats['requests']}")
            for name, stats in (("tarvo", tarvo_stats), ("urlwatch", watch_stats)):
                if stats["requests"] != sites:
                    notes.append(f"{name} asked {stats['requests']}")
            if tarvo_stats["not_modified"]:
                notes.append(f"tarvo 304s: {tarvo_stats['not_modified']}")
            if watch_stats["not_modified"]:
                notes.append(f"urlwatch 304s: {watch_stats['not_modified']}")
            tarvo_times[(sites, hosts, delay, round_number)] = t_tarvo
            print(row(sites, hosts, delay, round_number, t_tarvo, t_watch, curl_time,
                      tarvo_times.get((100, hosts, delay, round_number)) if sites >= 1000 else None,
                      tarvo_stats, notes, t_base), flush=True)
    finally:
        setting.remove()


def row(sites, hosts, delay, round_number, t_tarvo, t_watch, curl_time, tarvo_at_100, stats, notes, t_base=None):
    label = f"{round_number} {'new' if round_number == 1 else 'same'}"
    curl = f"{curl_time:>6.2f} {t_tarvo / curl_time:>6.2f}" if curl_time else f"{'':>6} {'':>6}"
    scale = f"{t_tarvo / tarvo_at_100:>6.1f}" if tarvo_at_100 else f"{'':>6}"
    at_once = f"{stats['max_in_flight']}/{stats['max_per_host']}"
    base = (f"{t_base:>6.2f} {t_tarvo / t_base:>6.2f} {t_base / t_watch:>6.2f}" if t_base
            else f"{'':>6} {'':>6} {'':>6}")
    delay_text = delay if isinstance(delay, str) else f"{delay}ms"
    return (f"{sites:>5} {hosts:>5} {delay_text:>5} {label:>6} | {t_tarvo:>7.2f} {t_watch:>10.2f} "
            f"{t_tarvo / t_watch:>6.2f} | {curl} | {scale} {stats['connections']:>5} {at_once:>7} | {base}  "
            f"{'; '.join(notes)}")


if __name__ == "__main__":
    main()
