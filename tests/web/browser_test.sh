#!/usr/bin/env bash
# Runs the browser test (browser_test.mjs) on the browser build. Skipped (status 77) when the browser build or
# the test's npm packages are missing: `make web` and scripts/install-web-test-deps.sh make them, and
# `make test` runs both first.
#   browser_test.sh BUILD_WEB_DIR [TEST_SCRIPT]      (browser_test.mjs unless named)
set -euo pipefail

web=${1:?usage: browser_test.sh BUILD_WEB_DIR}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$web/tovrin.js" ]; then
  echo "SKIP: $web has no browser build (run make web)"
  exit 77
fi
if [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "SKIP: playwright-core is not installed (run scripts/install-web-test-deps.sh)"
  exit 77
fi
command -v chromium > /dev/null || { echo "FAIL: chromium is not installed (run scripts/install-web-deps.sh)" >&2; exit 1; }
script=${2:-browser_test.mjs}
exec node "$here/$script" "$web" "$PWD/web-${script%_test.mjs}"
