#!/usr/bin/env python3
"""A keep-alive HTTP/1.1 server of the corpus pages on many loopback addresses, for benchmarks.

    bench/keepalive_server.py [--corpus DIR] [--hosts 100] [--delay-ms 50] [--no-conditional]
                              [--slow-host 127.0.0.2=1500 ...]

"GET /K?site=I" answers with the K-th saved page of the corpus (sorted by name); the query
only makes every site's address its own. Every answer has a Content-Length and the
connection stays open for the next request. The server listens on 127.0.0.1 and, with
--hosts N above 1, also on 127.0.0.2 ... 127.0.0.(N+1), all on one port that the system
picked: the first line on stdout is "port P". It binds loopback addresses only, never
0.0.0.0, so nothing outside the machine reaches it.

--delay-ms holds every answer back that long, as a distant server would. Like a static
file server it sends Last-Modified and answers 304 to an If-Modified-Since that is not
older than the page; --no-conditional turns that off.

"GET /-/stats" answers with a JSON object of counters since the start or the last
"/-/stats?reset=1": requests, connections, not_modified, bytes, the most requests served
at once (max_in_flight) and the most at once on one address (max_per_host). The stats
request and its connection are not counted.
"""
import argparse
import email.utils
import errno
import http.server
import json
import os
import selectors
import socket
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CORPUS = os.path.join(os.environ.get("TARVO_CORPUS", os.path.join(ROOT, "..", "shared", "corpus")), "pages")


def loopback_hosts(count):
    """127.0.0.1 alone for one host; otherwise 127.0.0.2 ... 127.0.0.(count + 1), as the sites use them."""
    if count <= 1:
        return ["127.0.0.1"]
    if count > 253:
        raise ValueError("at most 253 loopback hosts")
    return [f"127.0.0.{2 + i}" for i in range(count)]


def load_pages(folder):
    """The corpus pages, sorted by name, as (name, bytes, Last-Modified text, mtime)."""
    pages = []
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".html")):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            body = f.read()
        mtime = int(os.path.getmtime(path))
        pages.append((name, body, email.utils.formatdate(mtime, usegmt=True), mtime))
    return pages


class Counters:
    """What the clients did, for the stats request; one lock, held only to count."""

    def __init__(self):
        self.lock = threading.Lock()
        self.in_flight = 0
        self.per_host = {}
        self.reset()

    def reset(self):
        # What is in flight now stays counted, so that it ends at zero.
        with self.lock:
            self.requests = self.connections = self.not_modified = self.bytes = 0
            self.max_in_flight = self.in_flight
            self.max_per_host = max(self.per_host.values(), default=0)

    def snapshot(self):
        with self.lock:
            return {"requests": self.requests, "connections": self.connections,
                    "not_modified": self.not_modified, "bytes": self.bytes,
                    "max_in_flight": self.max_in_flight, "max_per_host": self.max_per_host}

    def connected(self):
        with self.lock:
            self.connections += 1

    def begin(self, host):
        with self.lock:
            self.requests += 1
            self.in_flight += 1
            self.max_in_flight = max(self.max_in_flight, self.in_flight)
            busy = self.per_host.get(host, 0) + 1
            self.per_host[host] = busy
            self.max_per_host = max(self.max_per_host, busy)

    def end(self, host, sent, not_modified):
        with self.lock:
            self.in_flight -= 1
            self.per_host[host] -= 1
            self.bytes += sent
            self.not_modified += not_modified


class PageHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # An idle keep-alive connection is dropped after this long, so no thread waits forever.
    timeout = 120
    counted = False

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/-/stats":
            if query == "reset=1":
                stats = self.server.counters.snapshot()
                self.server.counters.reset()
            else:
                stats = self.server.counters.snapshot()
            self.answer(200, json.dumps(stats).encode(), "application/json")
            return
        host = self.connection.getsockname()[0]
        counters = self.server.counters
        if not self.counted:
            self.counted = True  # a connection that only asked for stats is not counted
            counters.connected()
        counters.begin(host)
        sent, not_modified = 0, 0
        try:
            delay = self.server.slow.get(host, self.server.delay)
            if delay > 0:
                time.sleep(delay)
            page = self.page(path)
            if page is None:
                sent = self.answer(404, b"no such page\n", "text/plain")
            elif self.unchanged_since(page[3]):
                not_modified = 1
                self.answer(304, b"", None, page[2])
            else:
                sent = self.answer(200, page[1], "text/html", page[2])
        finally:
            counters.end(host, sent, not_modified)

    def page(self, path):
        index = path.lstrip("/")
        if not index.isdigit() or int(index) >= len(self.server.pages):
            return None
        return self.server.pages[int(index)]

    def unchanged_since(self, mtime):
        since = self.headers.get("If-Modified-Since")
        if not self.server.conditional or since is None:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError):
            return False
        return when is not None and when.timestamp() >= mtime

    def answer(self, status, body, content_type, last_modified=None):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        if last_modified:
            self.send_header("Last-Modified", last_modified)
        if status != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)
        return len(body)

    def log_message(self, format, *args):
        pass


class KeepAliveServer:
    """Listening sockets on the given loopback addresses, all on one port that the system chose.

    One thread accepts on every socket; each connection gets a thread of its own that serves
    requests until the client closes it. The threads are daemons: stopping closes the
    listening sockets and leaves open connections to the end of the process.
    """

    def __init__(self, pages, hosts, delay=0.0, conditional=True, slow=None):
        self.pages = pages
        self.delay = delay
        self.slow = dict(slow or {})  # host -> its own delay, in seconds
        self.conditional = conditional
        self.counters = Counters()
        self.listeners = self.bind_all(hosts)
        self.port = self.listeners[0].getsockname()[1]
        self.selector = selectors.DefaultSelector()
        for listener in self.listeners:
            self.selector.register(listener, selectors.EVENT_READ)
        self.stopping = threading.Event()
        self.thread = None

    @staticmethod
    def bind_all(hosts, attempts=50):
        # The first address gets a port from the system; when another program holds that port
        # on one of the other addresses, all are closed and the system is asked again.
        addresses = ["127.0.0.1"] + [h for h in hosts if h != "127.0.0.1"]
        for _ in range(attempts):
            listeners = []
            try:
                port = 0
                for address in addresses:
                    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    listeners.append(listener)
                    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                    listener.bind((address, port))
                    port = listener.getsockname()[1]
                    listener.listen(128)
                return listeners
            except OSError as error:
                for listener in listeners:
                    listener.close()
                if error.errno != errno.EADDRINUSE:
                    raise
        raise OSError(errno.EADDRINUSE, "no port free on every loopback address")

    def start(self):
        self.thread = threading.Thread(target=self.accept_loop, daemon=True)
        self.thread.start()

    def accept_loop(self):
        while not self.stopping.is_set():
            for key, _ in self.selector.select(timeout=0.2):
                try:
                    connection, client = key.fileobj.accept()
                except OSError:
                    continue
                connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                threading.Thread(target=self.serve, args=(connection, client), daemon=True).start()

    def serve(self, connection, client):
        try:
            PageHandler(connection, client, self)
        except OSError:
            pass  # the client went away mid-answer
        finally:
            connection.close()

    def stop(self):
        self.stopping.set()
        if self.thread is not None:
            self.thread.join()
        self.selector.close()
        for listener in self.listeners:
            listener.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=DEFAULT_CORPUS, help="folder of the saved pages")
    parser.add_argument("--hosts", type=int, default=1, help="loopback addresses beside 127.0.0.1")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="wait before every answer")
    parser.add_argument("--no-conditional", action="store_true", help="never answer 304")
    parser.add_argument("--slow-host", action="append", default=[], metavar="ADDRESS=MS",
                        help="one host that answers later than the others (repeatable)")
    args = parser.parse_args()
    slow = {}
    for given in args.slow_host:
        address, _, ms = given.partition("=")
        try:
            slow[address] = float(ms) / 1000.0
        except ValueError:
            parser.error(f"--slow-host takes ADDRESS=MS, not {given!r}")

    pages = load_pages(args.corpus)
    if not pages:
        sys.exit(f"no .html pages in {args.corpus}")
    server = KeepAliveServer(pages, loopback_hosts(args.hosts), args.delay_ms / 1000.0, not args.no_conditional, slow)
    server.start()
    print(f"port {server.port}", flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()


if __name__ == "__main__":
    main()
