#!/usr/bin/env python3
"""A public ClickHouse endpoint's front, on loopback, in front of a test server.

usage: public_front.py --target-port PORT --user USER --port-file FILE
                       [--log FILE] [--interval SECONDS] [--cut-rows N]
                       [--fault 429|503|cut|stop] [--fault-after N]
                       [--control FILE] [--lifetime SECONDS]

It behaves as the community's public server is known to behave, so that a
client is tested against those rules and not against our guess of them:
- GET only, the SQL in ?query=; any other method gets a bare 403.
- Every request runs as USER, a read-only user of the server without a
  password, whatever user or password the client names (the query's user
  and password, Basic authentication, X-ClickHouse-User/-Key are dropped).
  The server itself refuses a setting sent with the query (Code 164) and
  caps the answer's rows.
- system.tables and system.columns give no rows and SHOW TABLES is empty,
  in the format the query asks for; DESCRIBE TABLE and SHOW CREATE TABLE
  pass.
- A request line over 8 KiB gets 414, as proxies in front of such servers
  answer.
- A request sooner than --interval seconds after the end of the previous
  answer (or while one is still running) gets 429 with Retry-After, the
  whole seconds left. 0 (the default) turns it off.
- --cut-rows N ends every answer after its first N lines, silently and
  well-formed, as the endpoint's daily throttle cuts answers (meant for
  row-per-line formats such as TabSeparated).
The answer is the server's: status, headers (X-ClickHouse-Exception-Code,
X-ClickHouse-Summary, ...) and body, streamed as it comes, chunked where
the server's is, so that a cut connection shows as one; 502, as a proxy
says, where the server behind does not answer.

Faults, from the request after the first --fault-after N (default 0) on:
  429, 503  that status with Retry-After: 1, always (retries run out);
  cut       the server's headers and part of its body, then the connection
            is closed, no closing chunk;
  stop      the connection is closed unanswered and the front ends: the
            server is gone.
--control FILE, read at each request where it exists, holds a line
"FAULT [AFTER]" (or "none") that overrides both options, so a test can
change the fault while the front runs.

The port is written to --port-file once it listens. Each request is one line
in --log, tab-separated, in the order the answers end:
  ARRIVAL(UTC ISO 8601)  METHOD  STATUS  URL_LENGTH  SECONDS  QUERY
URL_LENGTH counts the request target's bytes (path and query string),
SECONDS the time to the answer's end, QUERY the decoded SQL on one line
("-" for none). STATUS is 0 where the connection closed unanswered (the
"stop" fault); a 429 of the pause is logged too, so the requests a server
answered are the lines of status 200. The front ends after --lifetime seconds (default 600) and on
SIGTERM.
"""
import argparse
import datetime
import http.client
import http.server
import math
import os
import re
import signal
import socketserver
import sys
import threading
import time
import urllib.parse

MAX_REQUEST_LINE = 8192
# Hop-by-hop headers, and those the front writes itself.
DROPPED_ANSWER_HEADERS = {"date", "connection", "keep-alive", "transfer-encoding", "content-length"}
CLIENT_IDENTITY_HEADERS = {"authorization", "x-clickhouse-user", "x-clickhouse-key"}
SYSTEM_TABLE = re.compile(r"`?\bsystem\b`?\s*\.\s*`?\b(tables|columns)\b`?", re.IGNORECASE)
SHOW_TABLES = re.compile(r"^\s*SHOW\s+TABLES\b", re.IGNORECASE)
FORMAT_CLAUSE = re.compile(r"\bFORMAT\s+(\w+)\s*;?\s*$", re.IGNORECASE)

options = None
log_lock = threading.Lock()
pace_lock = threading.Lock()
pace = {"busy": 0, "last_end": None}
requests_seen = 0


def parse_options():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--target-port", type=int, required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--port-file", required=True)
    p.add_argument("--log")
    p.add_argument("--interval", type=float, default=0)
    p.add_argument("--cut-rows", type=int)
    p.add_argument("--fault", choices=["none", "429", "503", "cut", "stop"], default="none")
    p.add_argument("--fault-after", type=int, default=0)
    p.add_argument("--control")
    p.add_argument("--lifetime", type=float, default=600)
    return p.parse_args()


def current_fault():
    fault, after = options.fault, options.fault_after
    if options.control and os.path.exists(options.control):
        with open(options.control) as f:
            words = f.read().split()
        if words:
            fault = words[0]
            after = int(words[1]) if len(words) > 1 else 0
    return fault, after


def hidden_from_public(query):
    """The query as the public user's view of the catalogue answers it."""
    if SHOW_TABLES.match(query):
        fmt = FORMAT_CLAUSE.search(query)
        return "SELECT name FROM system.tables WHERE 0" + (
            " FORMAT " + fmt.group(1) if fmt else "")
    return SYSTEM_TABLE.sub(lambda m: "(SELECT * FROM system.%s WHERE 0)" % m.group(1).lower(),
                            query)


class Front(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        self.arrival = datetime.datetime.now(datetime.timezone.utc)
        self.started = time.monotonic()
        self.status = None
        self.query_text = "-"
        try:
            super().handle_one_request()
        except OSError:
            # The client went away mid-answer: still one request to log.
            self.close_connection = True
        if self.status is not None:
            self.write_log()

    def send_response(self, code, message=None):
        self.status = code
        super().send_response(code, message)

    def write_log(self):
        if not options.log:
            return
        path = getattr(self, "path", "") or ""
        if self.query_text == "-":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(path).query).get("query")
            self.query_text = query[0] if query else "-"
        line = "\t".join([
            self.arrival.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z",
            getattr(self, "command", None) or "-",
            str(self.status),
            str(len(path.encode())),
            "%.3f" % (time.monotonic() - self.started),
            " ".join(self.query_text.split()) or "-",
        ])
        with log_lock, open(options.log, "a") as f:
            f.write(line + "\n")

    def bare(self, code, extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        # The body is read and dropped: a client that is still sending when
        # the connection closes would see a reset instead of the 403.
        self.drop_body()
        self.bare(403)

    def drop_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return
                self.rfile.read(size + 2)
        length = int(self.headers.get("Content-Length") or 0)
        while length > 0:
            piece = self.rfile.read(min(length, 65536))
            if not piece:
                return
            length -= len(piece)

    do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = do_POST

    def do_GET(self):
        global requests_seen
        target = urllib.parse.urlsplit(self.path)
        params = urllib.parse.parse_qsl(target.query, keep_blank_values=True)
        self.query_text = next((v for k, v in params if k == "query"), "-")
        if len(self.requestline.encode()) > MAX_REQUEST_LINE:
            self.close_connection = True
            return self.bare(414, [("Connection", "close")])
        with pace_lock:
            requests_seen += 1
            number = requests_seen
            fault, after = current_fault()
            wait = 0.0
            if options.interval > 0:
                if pace["busy"]:
                    wait = options.interval
                elif pace["last_end"] is not None:
                    wait = pace["last_end"] + options.interval - time.monotonic()
            if wait <= 0 and not (fault in ("429", "503") and number > after):
                pace["busy"] += 1
        faulty = fault != "none" and number > after
        if faulty and fault in ("429", "503"):
            return self.bare(int(fault), [("Retry-After", "1")])
        if wait > 0:
            return self.bare(429, [("Retry-After", str(max(1, math.ceil(wait))))])
        try:
            if faulty and fault == "stop":
                self.close_connection = True
                self.status = 0
                threading.Thread(target=self.server.shutdown, daemon=True).start()
                return
            self.forward(target, params, cut=faulty and fault == "cut")
        finally:
            with pace_lock:
                pace["busy"] -= 1
                pace["last_end"] = time.monotonic()

    def forward(self, target, params, cut):
        sent = []
        for name, value in params:
            if name in ("user", "password"):
                continue
            if name == "query":
                value = hidden_from_public(value)
            sent.append((name, value))
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in CLIENT_IDENTITY_HEADERS
                   and k.lower() not in ("host", "connection", "keep-alive", "content-length",
                                         "transfer-encoding")}
        headers["X-ClickHouse-User"] = options.user
        server = http.client.HTTPConnection("127.0.0.1", options.target_port, timeout=600)
        try:
            try:
                server.request("GET", target.path + "?" + urllib.parse.urlencode(sent),
                               headers=headers)
                answer = server.getresponse()
            except OSError:
                # The server behind is gone: a proxy's answer.
                return self.bare(502)
            self.send_response(answer.status, answer.reason)
            for name, value in answer.getheaders():
                if name.lower() not in DROPPED_ANSWER_HEADERS:
                    self.send_header(name, value)
            length = answer.getheader("Content-Length")
            chunked = length is None or options.cut_rows is not None
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", length)
            self.end_headers()
            rows_left = options.cut_rows
            first = True
            while True:
                data = answer.read1(65536)
                if not data:
                    break
                if rows_left is not None:
                    end = 0
                    while rows_left > 0 and end < len(data):
                        nl = data.find(b"\n", end)
                        if nl < 0:
                            end = len(data)
                            break
                        end = nl + 1
                        rows_left -= 1
                    data = data[:end] if rows_left == 0 else data
                if cut:
                    # Part of the first piece: the client has begun reading.
                    self.write_piece(data[:max(1, len(data) // 2)], chunked)
                    self.close_connection = True
                    self.wfile.flush()
                    return
                if data:
                    self.write_piece(data, chunked)
                first = False
                if rows_left == 0:
                    break
            if cut and first:
                self.close_connection = True
                return
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        finally:
            server.close()

    def write_piece(self, data, chunked):
        if chunked:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
        else:
            self.wfile.write(data)
        self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global options
    options = parse_options()
    server = Server(("127.0.0.1", 0), Front)
    with open(options.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(options.port_file + ".tmp", options.port_file)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    timer = threading.Timer(options.lifetime, stop)
    timer.daemon = True
    timer.start()
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
