#!/usr/bin/env python3
"""Serves the browser build and prints its address.

    scripts/serve-web.py [BUILD_DIR] [PORT] [HOST]      (defaults: build-web, 8080, 127.0.0.1)

HOST=0.0.0.0 makes the game reachable from a phone on the same network. Only the page's own files are
served, by name; every other path is refused. A file is sent as its .gz (made at build time) to a browser
that takes gzip, with an ETag and a Last-Modified date: a browser that has the file gets a 304 and nothing
else.
"""
import email.utils
import hashlib
import http.server
import ipaddress
import os
import socket
import sys

PAGE_FILES = {
    "/": ("index.html", "text/html; charset=utf-8"),
    "/index.html": ("index.html", "text/html; charset=utf-8"),
    "/icon.svg": ("icon.svg", "image/svg+xml"),
    "/tovrin.js": ("tovrin.js", "text/javascript"),
    "/tovrin.wasm": ("tovrin.wasm", "application/wasm"),
    "/tovrin.data": ("tovrin.data", "application/octet-stream"),
    "/sw.js": ("sw.js", "text/javascript"),
    "/manifest.webmanifest": ("manifest.webmanifest", "application/manifest+json"),
    "/icon-192.png": ("icon-192.png", "image/png"),
    "/icon-512.png": ("icon-512.png", "image/png"),
    "/icon-maskable-512.png": ("icon-maskable-512.png", "image/png"),
}


def main() -> int:
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    port_text = sys.argv[2] if len(sys.argv) > 2 else "8080"
    host = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else "127.0.0.1"
    if not port_text.isdigit() or not 1 <= int(port_text) <= 65535:
        print(f"serve-web: PORT must be a whole number from 1 to 65535, not '{port_text}'", file=sys.stderr)
        return 2
    try:
        ipaddress.ip_address(host)
    except ValueError:
        print(f"serve-web: HOST must be an IP address (0.0.0.0 for every network), not '{host}'", file=sys.stderr)
        return 2
    port = int(port_text)
    missing = [f for f, _ in PAGE_FILES.values() if not os.path.isfile(os.path.join(folder, f))]
    if missing:
        print(f"serve-web: {folder} lacks {', '.join(sorted(set(missing)))} (run make web)", file=sys.stderr)
        return 1

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self) -> None:
            self.answer(with_body=True)

        def do_HEAD(self) -> None:
            self.answer(with_body=False)

        def answer(self, with_body: bool) -> None:
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            entry = PAGE_FILES.get(path)
            if entry is None:
                self.send_error(404)
                return
            name = os.path.join(folder, entry[0])
            gzipped = name + ".gz"
            takes_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
            send = gzipped if takes_gzip and os.path.isfile(gzipped) else name
            with open(send, "rb") as f:
                body = f.read()
            modified = os.stat(name).st_mtime
            # The tag names the bytes sent: the compressed copy has a tag of its own.
            tag = '"' + hashlib.sha256(body).hexdigest()[:20] + ('-gz"' if send == gzipped else '"')
            self.send_response(304 if tag in self.headers.get("If-None-Match", "") else 200)
            self.send_header("Content-Type", entry[1])
            self.send_header("ETag", tag)
            self.send_header("Last-Modified", email.utils.formatdate(modified, usegmt=True))
            self.send_header("Vary", "Accept-Encoding")
            # Asked again every time, answered with 304 while unchanged: a new build is never missed.
            self.send_header("Cache-Control", "no-cache")
            if tag in self.headers.get("If-None-Match", ""):
                self.end_headers()
                return
            if send == gzipped:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if with_body:
                self.wfile.write(body)

    class Server(http.server.ThreadingHTTPServer):
        address_family = socket.AF_INET6 if ":" in host else socket.AF_INET

    try:
        server = Server((host, port), Handler)
    except OSError as e:
        print(f"serve-web: cannot listen on {host}:{port}: {e.strerror}", file=sys.stderr)
        return 1
    shown = host if host not in ("0.0.0.0", "::") else socket.gethostname()
    print(f"Tovrin is served at http://{shown}:{port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
