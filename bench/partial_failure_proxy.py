#!/usr/bin/env python3
"""A back end in partial failure, in front of a real one (the demo's fake back end).

    partial_failure_proxy.py --upstream PORT [--port N] [--port-file FILE] [--log FILE]
    partial_failure_proxy.py --summary LOG [--seconds S]

Listens on 127.0.0.1 and answers GET /api/games with 503 and every game picture (/api/games/<appid>/icons/<name>)
with 404, as a gateway in front of a back end that is half down would; everything else goes to the upstream port
as it came, one request per connection. Each request is logged as a line "<seconds since the start> <method>
<path> <status>". --summary reads such a log and prints the requests of the first S seconds (all without
--seconds), the catalogue's among them, and the most requests in any second.

Test tooling: it measures how hard the launcher presses on such a back end (see the start-up benchmark's
--partial-failure reading for the same scene against the test back end).
"""

import argparse
import re
import socket
import sys
import threading
import time

PICTURE = re.compile(r"^/api/games/[0-9]+/icons/[^/]+$")
CATALOGUE = "/api/games"


def read_request(connection):
    """One request: (head bytes, body bytes), or None when the peer closed first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(rest) < length:
        chunk = connection.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head, rest[:length]


def with_connection_close(head):
    """The head with its Connection header (if any) replaced by "Connection: close"."""
    lines = [line for line in head.split(b"\r\n") if not line.lower().startswith(b"connection:")]
    return b"\r\n".join(lines + [b"Connection: close"])


def canned(status, reason, body):
    return (f"HTTP/1.1 {status} {reason}\r\nContent-Type: text/html\r\nContent-Length: {len(body)}\r\n"
            f"Connection: close\r\n\r\n{body}").encode()


class Proxy:
    def __init__(self, upstream, log):
        self.upstream = upstream
        self.log = log
        self.start = time.monotonic()
        self.lock = threading.Lock()

    def note(self, method, path, status):
        with self.lock:
            self.log.write(f"{time.monotonic() - self.start:.3f} {method} {path} {status}\n")
            self.log.flush()

    def serve(self, connection):
        with connection:
            request = read_request(connection)
            if request is None:
                return
            head, body = request
            request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
            parts = request_line.split(" ")
            method = parts[0] if parts else "?"
            path = parts[1].split("?", 1)[0] if len(parts) > 1 else "?"
            if method == "GET" and path == CATALOGUE:
                self.note(method, path, 503)
                connection.sendall(canned(503, "Service Unavailable", "<html>503 Service Unavailable</html>"))
                return
            if method == "GET" and PICTURE.match(path):
                self.note(method, path, 404)
                connection.sendall(canned(404, "Not Found", "<html>404 Not Found</html>"))
                return
            status = 0
            try:
                with socket.create_connection(("127.0.0.1", self.upstream), timeout=60) as upstream:
                    upstream.sendall(with_connection_close(head) + b"\r\n\r\n" + body)
                    first = True
                    while True:
                        chunk = upstream.recv(65536)
                        if not chunk:
                            break
                        if first:
                            first = False
                            status_line = chunk.split(b"\r\n", 1)[0].split(b" ")
                            status = int(status_line[1]) if len(status_line) > 1 and status_line[1].isdigit() else 0
                            # (one request per connection: the client is told so)
                            head_end = chunk.find(b"\r\n\r\n")
                            if head_end >= 0:
                                chunk = with_connection_close(chunk[:head_end]) + chunk[head_end:]
                        connection.sendall(chunk)
            except OSError:
                pass
            self.note(method, path, status)


def summary(log, seconds):
    times = []
    catalogue = 0
    with open(log) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) < 4:
                continue
            at = float(fields[0])
            if seconds is not None and at >= seconds:
                continue
            times.append(at)
            catalogue += fields[2] == CATALOGUE
    per_second = {}
    for at in times:
        per_second[int(at)] = per_second.get(int(at), 0) + 1
    busiest = max(per_second.values()) if per_second else 0
    span = f"first {seconds:g} s" if seconds is not None else "whole log"
    print(f"{span}: {len(times)} requests, {catalogue} catalogue requests, at most {busiest} in one second")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--upstream", type=int)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--log")
    parser.add_argument("--summary")
    parser.add_argument("--seconds", type=float)
    options = parser.parse_args()
    if options.summary:
        summary(options.summary, options.seconds)
        return 0
    if not options.upstream:
        parser.error("--upstream is needed")
    log = open(options.log, "a") if options.log else sys.stdout
    proxy = Proxy(options.upstream, log)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", options.port))
    listener.listen(64)
    port = listener.getsockname()[1]
    if options.port_file:
        with open(options.port_file, "w") as file:
            file.write(f"{port}\n")
    else:
        print(port, flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=proxy.serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(0)
