#!/usr/bin/env bash
# The browser build plays the same games as the native build: the autoplay bots, run by the WebAssembly
# program under node and by the native program with the same seeds, must report the same turns, balls and
# frames for every game.
#   same_game_test.sh PATH/TO/tovrin BUILD_WEB_DIR      (status 77: skipped, there is no browser build)
set -euo pipefail

# shellcheck source=native_and_web.sh
source "$(dirname "$0")/native_and_web.sh" "${1:-}" "${2:-}" same

# The games (and the line that sums them up) without the seconds they took on this machine.
games() { sed -E 's/ in [0-9.]+ s \([0-9.]+ simulated seconds per second\)//'; }

runs=0
for args in "--seed 1 --bot random" "--seed 7 --bot lowest" "--seed 5 --bot random --screen 1080x2340" \
  "--seed 3 --bot lowest --set numberOfColumn=9"; do
  status=0
  # Each run starts from an empty data folder, as the browser's does: the saved game-over count decides when
  # an interstitial comes, and so how long a game lasts.
  rm -rf "$tmp/native"
  # shellcheck disable=SC2086 # the options are split on purpose
  "$native" --headless --autoplay 3 $args --data-dir "$tmp/native" > "$tmp/native.raw" 2> "$tmp/native.err" ||
    status=$?
  [ "$status" -eq 0 ] || { echo "FAIL ($args): the native run ended with status $status:" >&2; cat "$tmp/native.err" >&2; exit 1; }
  # node finds tovrin.data in the build folder; its global fetch cannot read files, so it is turned off.
  # shellcheck disable=SC2086
  node --no-experimental-fetch "$here/run_in_node.cjs" "$web" -- --headless --autoplay 3 $args --data-dir /data \
    > "$tmp/web.raw" 2> "$tmp/web.err" || status=$?
  [ "$status" -eq 0 ] || { echo "FAIL ($args): the browser build ended with status $status:" >&2; cat "$tmp/web.err" >&2; exit 1; }
  games < "$tmp/native.raw" > "$tmp/native.txt"
  games < "$tmp/web.raw" > "$tmp/web.txt"
  grep -q '^game 3: turns [0-9]' "$tmp/native.txt" || { echo "FAIL ($args): the native run played no 3 games:" >&2; cat "$tmp/native.txt" >&2; exit 1; }
  if ! diff -u "$tmp/native.txt" "$tmp/web.txt" > "$tmp/diff.txt"; then
    echo "FAIL ($args): the browser build played other games than the native build:" >&2
    cat "$tmp/diff.txt" >&2
    exit 1
  fi
  echo "same games ($args): $(tail -n 1 "$tmp/native.txt")"
  runs=$((runs + 1))
done
echo "the browser build played the same games as the native build in $runs runs"
