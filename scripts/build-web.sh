#!/usr/bin/env bash
# Builds the game for browsers into build-web/: index.html, tovrin.js, tovrin.wasm, tovrin.data (the packed
# sprites and font), icon.svg, and the app around them (scripts/package-web.py: the icons, the manifest, the
# service worker sw.js and a .gz of each file). Installs what is missing first and builds the libraries once into
# build-web/deps (kept across runs), then prints the download size.
#
#   scripts/build-web.sh [BUILD_DIR] [JOBS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-web}
jobs=${2:-$(nproc)}
case "$jobs" in '' | *[!0-9]*) echo "build-web: JOBS must be a whole number, not '$jobs'" >&2; exit 2 ;; esac
[ "$jobs" -ge 1 ] || jobs=1
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/install-web-deps.sh"
bash "$root/scripts/build-web-libs.sh" "$build/deps" "$jobs"
prefix=$(cd "$build/deps/prefix" && pwd)

emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVRIN_WERROR=ON \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" > /dev/null
cmake --build "$build" -j "$jobs"

# The download: each file as the servers send it, its .gz (scripts/package-web.py).
total=0
for f in index.html icon.svg tovrin.js tovrin.wasm tovrin.data manifest.webmanifest icon-192.png icon-512.png \
  icon-maskable-512.png sw.js; do
  [ -f "$build/$f" ] && [ -f "$build/$f.gz" ] || { echo "build-web: $build/$f or its .gz was not made" >&2; exit 1; }
  size=$(wc -c < "$build/$f.gz")
  total=$((total + size))
  printf '  %-21s %9d bytes, %8d gzipped\n' "$f" "$(wc -c < "$build/$f")" "$size"
done
printf 'build-web: the page is in %s; its download is %d bytes gzipped\n' "$build" "$total"
