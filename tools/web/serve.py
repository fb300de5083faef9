"""Serves the web page's folder as a real host should (docs/web.md), and prints its address.

    python3 tools/web/serve.py SITE PORT [--host ADDRESS] [--log]

Files named by their content (index.1a2b3c4d5e.wasm) may be kept by browsers for a year; the page, its
service worker and its manifest are asked for again each time. A brotli (.br) or gzip (.gz) copy beside
a file is sent in its place to a browser that takes it. --log prints one line per answer
("GET /path 200 BYTES ENCODING"), which the browser tests read.
"""
import argparse
import email.utils
import http.server
import os
import re
import socket
import sys
import urllib.parse

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".wasm": "application/wasm", ".data": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".json": "application/json",
         ".svg": "image/svg+xml", ".png": "image/png", ".txt": "text/plain; charset=utf-8"}
BY_CONTENT = re.compile(r"\.[0-9a-f]{10}\.[a-z]+$")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = "."
    log = False

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def answer(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        name = os.path.normpath(path).lstrip("/")
        full = os.path.join(self.site, name)
        if name.startswith("..") or not os.path.isfile(full) or name.endswith((".br", ".gz")):
            return self.send_plain(404, "not found\n", body)
        ext = os.path.splitext(name)[1]
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        encoding = None
        for enc, suffix in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(full + suffix):
                encoding, full = enc, full + suffix
                break
        stat = os.stat(os.path.join(self.site, name))
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        tag = f'"{int(stat.st_mtime_ns):x}-{stat.st_size:x}-{encoding or "identity"}"'
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_common(name)
            self.end_headers()
            self.note(304, 0, encoding)
            return
        size = os.path.getsize(full)
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(size))
        self.send_header("Last-Modified", modified)
        self.send_header("ETag", tag)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_common(name)
        self.end_headers()
        sent = 0
        if body:
            with open(full, "rb") as f:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)
                    sent += len(chunk)
        self.note(200, sent, encoding)

    def send_common(self, name):
        if BY_CONTENT.search(name):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")

    def send_plain(self, status, text, body):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if body:
            self.wfile.write(data)
        self.note(status, len(data) if body else 0, None)

    def note(self, status, sent, encoding):
        if self.log:
            print(f"{self.command} {urllib.parse.urlsplit(self.path).path} {status} {sent} {encoding or '-'}", flush=True)

    def log_message(self, format, *args):
        pass


def lan_address():
    """This machine's address on the local network (the one its default route leaves by)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.connect(("192.0.2.1", 9))  # nothing is sent: connecting a UDP socket only picks the route
            return s.getsockname()[0]
        except OSError:
            return "127.0.0.1"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("port", type=int)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--log", action="store_true")
    args = parser.parse_args()
    Handler.site = args.site
    Handler.log = args.log
    server = http.server.ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    host = lan_address() if args.host in ("0.0.0.0", "") else args.host
    print(f"Field to Loaf: http://{host}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
