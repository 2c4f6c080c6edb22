#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 and prints its address.

    scripts/serve-web.py [BUILD_DIR] [PORT]      (defaults: build-web, 8080)

Only the page's own files are served, by name; every other path is refused.
"""
import http.server
import os
import sys

PAGE_FILES = {
    "/": ("index.html", "text/html; charset=utf-8"),
    "/index.html": ("index.html", "text/html; charset=utf-8"),
    "/icon.svg": ("icon.svg", "image/svg+xml"),
    "/tovrin.js": ("tovrin.js", "text/javascript"),
    "/tovrin.wasm": ("tovrin.wasm", "application/wasm"),
    "/tovrin.data": ("tovrin.data", "application/octet-stream"),
}


def main() -> int:
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    port_text = sys.argv[2] if len(sys.argv) > 2 else "8080"
    if not port_text.isdigit() or not 1 <= int(port_text) <= 65535:
        print(f"serve-web: PORT must be a whole number from 1 to 65535, not '{port_text}'", file=sys.stderr)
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
            with open(os.path.join(folder, entry[0]), "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", entry[1])
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            if with_body:
                self.wfile.write(body)

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError as e:
        print(f"serve-web: cannot listen on 127.0.0.1:{port}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"Tovrin is served at http://127.0.0.1:{port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
