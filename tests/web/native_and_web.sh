# The shared start of the tests that run both builds: sourced with the native program and the browser
# build's folder as $1 and $2 and the test's name as $3. Sets native, web, here (the tests' folder) and tmp
# (removed at exit); exits 77 (skipped) when there is no browser build.
native=${1:?usage: $3 PATH/TO/tovrin BUILD_WEB_DIR}
web=${2:?usage: $3 PATH/TO/tovrin BUILD_WEB_DIR}
[ -x "$native" ] || { echo "FAIL: '$native' is not an executable file" >&2; exit 1; }
if [ ! -f "$web/tovrin.js" ] || [ ! -f "$web/tovrin.wasm" ]; then
  echo "SKIP: $web has no browser build (run make web)"
  exit 77
fi
native=$(cd "$(dirname "$native")" && pwd)/$(basename "$native")
web=$(cd "$web" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-$3.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
