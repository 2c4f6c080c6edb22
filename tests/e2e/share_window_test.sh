#!/usr/bin/env bash
# End-to-end check of the desktop's SHARE button in the real game window under a private Xvfb display:
#   title -> DAILY -> every turn a shot recalled at once (the rows come down untouched) -> the daily game
#   over -> SHARE -> the X clipboard (read with xclip) holds "Tovrin daily DATE: turn N, 1 day in a row" and,
#   on the next line, the path of the day's replay file, which verifies to that turn.
# Skipped (status 77) without xclip (scripts/install-deps.sh installs it).
# Usage: share_window_test.sh PATH/TO/tovrin
# Screenshots and the game's output are kept in ./e2e-share/ (the ctest working folder) for debugging.
set -euo pipefail

game=${1:?usage: share_window_test.sh PATH/TO/tovrin}
out="$PWD/e2e-share"
command -v xclip >/dev/null 2>&1 || { echo "SKIP: xclip is not installed (run scripts/install-deps.sh)"; exit 77; }
date=2026-12-25
game_args="--daily $date"

# shellcheck source=tests/e2e/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null || true; }
# Something else on the clipboard first: the test must see the game's text replace it.
printf 'not the game' | timeout 5 xclip -i -selection clipboard -loops 1 2>/dev/null &
sleep 0.3

# The title's DAILY button stands left of Play, at screen pixel (240, 896); its face is sampled left of the
# white word.
read -r daily_x daily_y < <(screen_to_window 240 896)
read -r daily_face_x daily_face_y < <(screen_to_window 170 860)
wait_for title "$daily_face_x" "$daily_face_y" green 15
click "$daily_x" "$daily_y"
sleep 2

# The HUD's recall button in the bottom-left corner (screen pixel (86, 1844)); the game over's green SHARE
# button at (540, 1516), its face sampled left of the word.
read -r recall_x recall_y < <(screen_to_window 86 1844)
read -r share_x share_y < <(screen_to_window 540 1516)
read -r share_face_x share_face_y < <(screen_to_window 410 1516)
# A shot to one side or the other (whichever the launcher has room for), recalled before it breaks much.
shoot_to() { # shoot_to WORLD_X: a drag from above the launcher's row out to (WORLD_X, -2.5), let go there
    read -r from_x from_y < <(world_to_window 0 -4.25)
    xdotool mousemove --window "$wid" "$from_x" "$from_y"
    sleep 0.1
    xdotool mousedown 1
    for t in 0.3 0.6 1; do
        read -r x y < <(awk -v t="$t" -v wx="$1" 'BEGIN { print wx * t, -4.25 + 1.75 * t }' | {
            read -r wx wy
            world_to_window "$wx" "$wy"
        })
        sleep 0.08
        xdotool mousemove --window "$wid" "$x" "$y"
    done
    sleep 0.15
    xdotool mouseup 1
}
over=""
for turn in $(seq 40); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended; output: $(cat "$out/game.log")"
    if import -window "$wid" "$out/turn.png" 2>/dev/null && [ "$(colour_at turn "$share_face_x" "$share_face_y")" = green ]; then
        over=$turn
        break
    fi
    if [ $((turn % 2)) -eq 0 ]; then shoot_to -2.5; else shoot_to 2.5; fi
    sleep 0.4
    click "$recall_x" "$recall_y"
    sleep 1.2
done
[ -n "$over" ] || fail "no daily game over with its SHARE button after 40 turns"
shot gameover
echo "the daily game is over after $over tries; SHARE at window ($share_x, $share_y)"
[[ "$(clipboard)" != "Tovrin daily"* ]] || fail "the clipboard held the day's result before SHARE was clicked"

click "$share_x" "$share_y"
text=""
for _ in $(seq 25); do
    text=$(clipboard)
    [[ "$text" == "Tovrin daily"* ]] && break
    sleep 0.2
done
printf '%s\n' "$text" > "$out/clipboard.txt"
first=$(printf '%s\n' "$text" | sed -n 1p)
path=$(printf '%s\n' "$text" | sed -n 2p)
[[ "$first" =~ ^Tovrin\ daily\ $date:\ turn\ ([0-9]+),\ 1\ day\ in\ a\ row$ ]] ||
    fail "the clipboard does not hold the day's result: '$(printf '%s' "$text" | head -c 200)'"
turn=${BASH_REMATCH[1]}
[ "$(printf '%s\n' "$text" | wc -l)" -eq 2 ] || fail "the clipboard holds more than the result and the path: '$text'"
[ -f "$path" ] || fail "the clipboard's second line is not the replay file: '$path'"
check=$("$game" --headless --verify-replay "$path" --daily "$date") || fail "the shared replay does not verify: $check"
[[ "$check" == *"\"turn\":$turn,"* ]] || fail "the shared replay ends at another turn than $turn: $check"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended; output: $(cat "$out/game.log")"
echo "PASS: SHARE put '$first' and the replay's path ($path, verified: $check) on the clipboard"
