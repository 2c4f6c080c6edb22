#!/usr/bin/env bash
# A replay recorded natively, opened in chromium through a link to the page with the replay in its address
# (replay_link_test.mjs), plays to the turn the native build verified. Skipped (status 77) without the browser
# build or the test's npm packages.
#   replay_link_test.sh PATH/TO/tovrin BUILD_WEB_DIR
set -euo pipefail

# shellcheck source=native_and_web.sh
source "$(dirname "$0")/native_and_web.sh" "${1:-}" "${2:-}" link
[ -d "$here/node_modules/playwright-core" ] ||
  { echo "SKIP: playwright-core is not installed (run scripts/install-web-test-deps.sh)"; exit 77; }
command -v chromium > /dev/null || { echo "FAIL: chromium is not installed (run scripts/install-web-deps.sh)" >&2; exit 1; }

printf 'frames 2\nclick PlayButton\nautoshoot 0 500\n' > "$tmp/game.txt"
"$native" --headless --seed 4 --data-dir "$tmp/data" --set numberOfRow=3 --script "$tmp/game.txt" > /dev/null
replay="$tmp/data/replays/game-1.txt.gz"
check=$("$native" --headless --verify-replay "$replay")
turn=$(echo "$check" | sed -E 's/.*"turn":([0-9]+).*/\1/')
echo "native: $check"
node "$here/replay_link_test.mjs" "$web" "$replay" "$turn"
