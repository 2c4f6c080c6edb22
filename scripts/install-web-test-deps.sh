#!/usr/bin/env bash
# Installs the browser test's npm packages (tests/web/package-lock.json) with npm ci, when they are missing or
# differ from the lock file.
set -euo pipefail

dir=$(cd "$(dirname "$0")/../tests/web" && pwd)
bash "$(dirname "$0")/install-web-deps.sh"
stamp=$dir/node_modules/.package-lock.json
if [ -f "$stamp" ] && [ -d "$dir/node_modules/playwright-core" ] && [ "$stamp" -nt "$dir/package-lock.json" ]; then
  exit 0
fi
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
