#!/usr/bin/env bash
# A replay plays to the same end in both builds: a game recorded by the native program verifies in the
# WebAssembly program under node, and one recorded there verifies natively. The daily game of a date is the
# same game in both.
#   replay_test.sh PATH/TO/tovrin BUILD_WEB_DIR      (status 77: skipped, there is no browser build)
set -euo pipefail

# shellcheck source=native_and_web.sh
source "$(dirname "$0")/native_and_web.sh" "${1:-}" "${2:-}" replay
in_node() { node --no-experimental-fetch "$here/run_in_node.cjs" "$web" "$@"; }

# A free game with a shot sideways and the speed-up, and the day's game of a date.
cat > "$tmp/free.txt" <<'SCRIPT'
frames 2
click PlayButton
wait-aim
shoot -79
seconds 5.3
click FastForwardButton
wait-aim
autoshoot 12 500
SCRIPT
cat > "$tmp/daily.txt" <<'SCRIPT'
frames 2
click DailyButton
autoshoot -8 500
SCRIPT

runs=0
for game in free daily; do
  # Recorded natively, verified in the browser build.
  rm -rf "$tmp/native"
  "$native" --headless --seed 4 --daily 2026-12-25 --data-dir "$tmp/native" --script "$tmp/$game.txt" > /dev/null
  recorded="$tmp/native/replays/game-1.txt.gz"
  [ -f "$recorded" ] || { echo "FAIL ($game): the native game left no replay" >&2; exit 1; }
  "$native" --headless --verify-replay "$recorded" > "$tmp/native-check.txt"
  in_node --put "$recorded=/in/replay.txt" -- --headless --verify-replay /in/replay.txt > "$tmp/web-check.txt" ||
    { echo "FAIL ($game): the browser build did not verify the native replay:" >&2; cat "$tmp/web-check.txt" >&2; exit 1; }
  diff -u "$tmp/native-check.txt" "$tmp/web-check.txt" ||
    { echo "FAIL ($game): the two builds came to other ends" >&2; exit 1; }
  echo "native replay ($game) verified in the browser build: $(cat "$tmp/web-check.txt")"

  # Recorded in the browser build, verified natively.
  in_node --put "$tmp/$game.txt=/in/script.txt" --get "/data/replays/game-1.txt.gz=$tmp/web-replay.txt.gz" -- \
    --headless --seed 4 --daily 2026-12-25 --data-dir /data --script /in/script.txt > /dev/null
  [ -f "$tmp/web-replay.txt.gz" ] || { echo "FAIL ($game): the browser game left no replay" >&2; exit 1; }
  "$native" --headless --verify-replay "$tmp/web-replay.txt.gz" --daily 2026-12-25 > "$tmp/check.txt" ||
    { echo "FAIL ($game): the native build did not verify the browser's replay:" >&2; cat "$tmp/check.txt" >&2; exit 1; }
  # Both builds played the same game: the same replay, frame for frame and to the same end.
  cmp "$recorded" "$tmp/web-replay.txt.gz" ||
    { echo "FAIL ($game): the browser build recorded another game than the native build" >&2; exit 1; }
  echo "browser replay ($game) verified natively: $(cat "$tmp/check.txt")"
  runs=$((runs + 1))
done
echo "replays play to the same end in both builds in $runs runs"
