#!/usr/bin/env python3
"""The browser build's server (scripts/serve-web.py) on a build folder: compressed files with validators, 304
for a file the browser has, nothing but the page's files, every network with HOST=0.0.0.0, a bad HOST refused.

    serve_test.py BUILD_WEB_DIR      (status 77: no browser build)
"""
import gzip
import http.client
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "serve-web.py")


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, headers=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request("GET", path, headers=headers or {})
    r = c.getresponse()
    body = r.read()
    c.close()
    return r.status, {k.lower(): v for k, v in r.getheaders()}, body


def main() -> int:
    web = sys.argv[1]
    if not os.path.isfile(os.path.join(web, "sw.js.gz")):
        print(f"SKIP: {web} has no browser build (run make web)")
        return 77
    failures = []

    def check(ok, why):
        if not ok:
            failures.append(why)
            print("FAIL: " + why)

    try:
        bad = subprocess.run([sys.executable, SERVER, web, str(free_port()), "phone.local"], capture_output=True,
                             text=True, timeout=10)
        check(bad.returncode == 2 and "HOST" in bad.stderr,
              f"a HOST that is no address: {bad.returncode} {bad.stderr}")
    except subprocess.TimeoutExpired:
        check(False, "a HOST that is no address was not refused")

    port = free_port()
    server = subprocess.Popen([sys.executable, SERVER, web, str(port), "0.0.0.0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        with open(os.path.join(web, "tovrin.wasm"), "rb") as f:
            wasm = f.read()
        status, h, body = get(port, "/tovrin.wasm", {"Accept-Encoding": "gzip, deflate"})
        check(status == 200 and h.get("content-encoding") == "gzip", f"the .wasm compressed: {status} {h}")
        try:
            check(gzip.decompress(body) == wasm, "the compressed .wasm is not the .wasm")
        except OSError as e:
            check(False, f"the .wasm sent as gzip is not gzip: {e}")
        check(len(body) < len(wasm) / 2, f"the .wasm went {len(body)} bytes of {len(wasm)}")
        check("etag" in h and "last-modified" in h, f"no validators: {h}")
        status, h2, body = get(port, "/tovrin.wasm", {"Accept-Encoding": "gzip", "If-None-Match": h.get("etag", "")})
        check(status == 304 and body == b"", f"the .wasm asked again with its tag: {status}, {len(body)} bytes")
        status, h3, body = get(port, "/tovrin.wasm")
        check(status == 200 and "content-encoding" not in h3 and body == wasm, f"the plain .wasm: {status} {h3}")
        check(h3.get("etag") != h.get("etag"), "the plain and the compressed .wasm share a tag")
        for path, kind in (("/", "text/html"), ("/sw.js", "text/javascript"),
                           ("/manifest.webmanifest", "application/manifest+json"), ("/icon-512.png", "image/png")):
            status, h, _ = get(port, path, {"Accept-Encoding": "gzip"})
            check(status == 200 and h.get("content-type", "").startswith(kind), f"{path}: {status} {h}")
        for path in ("/../CMakeLists.txt", "/deps/prefix", "/tovrin.wasm.gz", "/etc/passwd"):
            status, _, _ = get(port, path)
            check(status == 404, f"{path} is served ({status})")
    finally:
        server.terminate()
        server.wait(10)
    print("serve-web: ok" if not failures else f"serve-web: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
