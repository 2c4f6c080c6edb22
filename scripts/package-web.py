#!/usr/bin/env python3
"""Makes the browser build an installable app, after the program is linked:

    scripts/package-web.py BUILD_WEB_DIR SOURCE_DIR

- the app icons, rasterised from web/icon.svg by rsvg-convert: icon-192.png, icon-512.png and
  icon-maskable-512.png (the art inside the safe circle of a maskable icon, on the icon's own background);
- manifest.webmanifest, the app's name, portrait, standalone, colours and icons;
- index.html, told the sizes of the .wasm and the packed files (its loading bar counts their bytes) and the
  build's version, which it asks for the game's files with ("tovrin.wasm?v=VERSION");
- sw.js, the service worker, with the list of the build's files and a version made from their contents;
- FILE.gz beside every file, so that a server sends it compressed without compressing at every request
  (zopfli's deflate where it is installed: about 5 % smaller than gzip -9, read by every gzip reader);

and prints the download: every file's .gz together, against the budget of a phone's first visit; a build
over the budget fails, naming each file's compressed size.
"""
import gzip
import shutil
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

# The files of one build, as the page and the service worker fetch them (the page itself first).
PAGE = ["index.html", "tovrin.js", "tovrin.wasm", "tovrin.data", "icon.svg", "manifest.webmanifest",
        "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
# What a maskable icon may show: the circle of 80 % of its side (the rest may be cut by the launcher).
MASKABLE_SAFE_SHARE = 0.8
# The icon's background and the page's: the app's splash screen and its bar show these.
BACKGROUND = "#1d1b3a"
THEME = "#000000"
# The game's own files, asked for under their build's version.
VERSIONED = ["tovrin.js", "tovrin.wasm", "tovrin.data"]
# The most a first visit may download, compressed, in bytes (a phone on a slow network starts within seconds).
DOWNLOAD_BUDGET = 1_000_000
# zopfli's iterations: 5 gives nearly all of its gain over gzip -9 in a few seconds for the .wasm.
ZOPFLI_ITERATIONS = 5
# How the page names its build and asks for the game's files (the version is filled in after every build).
BUILD_LINE = re.compile(rb"var BUILD = '[0-9a-f]*';")
VERSIONED_NAME = re.compile(rb"(tovrin\.(?:js|wasm|data))\?v=[0-9a-f]*")


def rasterise(svg_text: str, size: int, out: str) -> None:
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", out], input=svg_text.encode(),
                   check=True)


def maskable(svg_text: str) -> str:
    view = re.search(r'viewBox="0 0 ([\d.]+) ([\d.]+)"', svg_text)
    inner = re.search(r"<svg[^>]*>(.*)</svg>", svg_text, re.S)
    if not view or not inner:
        raise SystemExit("package-web: web/icon.svg needs a viewBox from 0 0 and one <svg> element")
    w, h = float(view.group(1)), float(view.group(2))
    pad = (1 - MASKABLE_SAFE_SHARE) / 2
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {w} {h}">'
            f'<rect width="{w}" height="{h}" fill="{BACKGROUND}"/>'
            f'<g transform="translate({w * pad} {h * pad}) scale({MASKABLE_SAFE_SHARE})">{inner.group(1)}</g></svg>')


def write_if_changed(path: str, data: bytes) -> None:
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def compress(data: bytes) -> bytes:
    """The gzip file of `data`: zopfli's when it is installed, else Python's at level 9."""
    zopfli = shutil.which("zopfli")
    if not zopfli:
        return gzip.compress(data, compresslevel=9, mtime=0)
    # zopfli reads a file of known size, not a pipe.
    with tempfile.NamedTemporaryFile(suffix=".raw") as raw:
        raw.write(data)
        raw.flush()
        return subprocess.run([zopfli, f"--i{ZOPFLI_ITERATIONS}", "-c", raw.name], stdout=subprocess.PIPE,
                              check=True).stdout


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: package-web.py BUILD_WEB_DIR SOURCE_DIR", file=sys.stderr)
        return 2
    build, source = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, "web", "icon.svg"), encoding="utf-8") as f:
        icon = f.read()
    for size in (192, 512):
        rasterise(icon, size, os.path.join(build, f"icon-{size}.png"))
    rasterise(maskable(icon), 512, os.path.join(build, "icon-maskable-512.png"))

    manifest = {
        "name": "Tovrin",
        "short_name": "Tovrin",
        "description": "A brick breaker for phones: aim, fire every ball, break the rows before they reach you.",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": BACKGROUND,
        "theme_color": THEME,
        "icons": [
            {"src": "icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": "icon-maskable-512.png", "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
            {"src": "icon.svg", "sizes": "any", "type": "image/svg+xml", "purpose": "any"},
        ],
    }
    write_if_changed(os.path.join(build, "manifest.webmanifest"),
                     (json.dumps(manifest, indent=2) + "\n").encode())

    # The page counts the bytes of the .wasm and the packed files against their sizes as they arrive.
    page_path = os.path.join(build, "index.html")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    for name, file in (("WASM_BYTES", "tovrin.wasm"), ("DATA_BYTES", "tovrin.data")):
        page, n = re.subn(r"var " + name + r" = \d+;",
                          f"var {name} = {os.path.getsize(os.path.join(build, file))};", page)
        if n != 1:
            print(f"package-web: index.html has no 'var {name} = N;'", file=sys.stderr)
            return 1
    write_if_changed(page_path, page.encode())

    # The version: every file's contents, so that any change makes a new cache and none mixes two builds.
    digest = hashlib.sha256()
    for name in PAGE:
        path = os.path.join(build, name)
        if not os.path.isfile(path):
            print(f"package-web: {path} is missing", file=sys.stderr)
            return 1
        with open(path, "rb") as f:
            data = f.read()
        if name == "index.html":
            data = VERSIONED_NAME.sub(rb"\1?v=", BUILD_LINE.sub(b"var BUILD = '';", data))
        digest.update(name.encode() + b"\0" + hashlib.sha256(data).digest())
    version = digest.hexdigest()[:16]
    # The page knows its build and asks for its files under it (these lines are not in the version).
    with open(page_path, "rb") as f:
        page = f.read()
    page, n = BUILD_LINE.subn(f"var BUILD = '{version}';".encode(), page)
    if n != 1:
        print("package-web: index.html has no \"var BUILD = '';\"", file=sys.stderr)
        return 1
    page = VERSIONED_NAME.sub(rb"\1?v=" + version.encode(), page)
    write_if_changed(page_path, page)
    with open(os.path.join(source, "web", "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    files = [f"{name}?v={version}" if name in VERSIONED else name for name in PAGE]
    worker = worker.replace("@TOVRIN_VERSION@", version).replace("@TOVRIN_FILES@", json.dumps(files))
    write_if_changed(os.path.join(build, "sw.js"), worker.encode())

    sizes = {}
    for name in PAGE + ["sw.js"]:
        path = os.path.join(build, name)
        with open(path, "rb") as f:
            data = f.read()
        gz = path + ".gz"
        write_if_changed(gz, compress(data))
        sizes[name] = os.path.getsize(gz)
    total = sum(sizes.values())
    print(f"package-web: build {version}: icons, manifest, service worker and .gz files in {build}")
    print(f"package-web: the download is {total} bytes compressed (budget {DOWNLOAD_BUDGET})")
    zopfli = shutil.which("zopfli")
    if not zopfli:
        print("package-web: zopfli is not installed (scripts/install-web-deps.sh): compressed with gzip -9")
    if total > DOWNLOAD_BUDGET:
        # A build over the budget fails, so that a grown library or asset is seen the day it grows.
        print(f"package-web: the download is OVER ITS BUDGET of {DOWNLOAD_BUDGET} bytes by "
              f"{total - DOWNLOAD_BUDGET}; its files, compressed:", file=sys.stderr)
        for name, size in sorted(sizes.items(), key=lambda item: -item[1]):
            print(f"  {name:22} {size:9d}", file=sys.stderr)
        if not zopfli:
            print("  (compressed with gzip -9: zopfli, scripts/install-web-deps.sh, makes them about 5 % smaller)",
                  file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
