#!/usr/bin/env bash
# End-to-end check of the real game window under a private Xvfb display:
#   title screen -> shop: open, page on and back with mouse drags and the arrow keys, close -> Play ->
#   drag an aim from the launcher -> balls must fly -> Escape (pause) -> home ->
#   exit button -> the process must end by itself with status 0.
# Usage: window_test.sh PATH/TO/tovrin
# Screenshots and the game's output are kept in ./e2e-window/ (the ctest working folder) for debugging.
set -euo pipefail

game=${1:?usage: window_test.sh PATH/TO/tovrin}
out="$PWD/e2e-window"

# shellcheck source=tests/e2e/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

# --- title screen: Play --------------------------------------------------------------------------------
# The Play button is 320 units across at canvas (0, 60); its green ring is sampled 120 units left of the
# white arrow in its middle.
read -r play_x play_y < <(canvas_to_window 0 60)
read -r play_ring_x play_ring_y < <(canvas_to_window -120 60)
wait_for title "$play_ring_x" "$play_ring_y" green 15
echo "title shown; Play at window ($play_x, $play_y)"

# --- the shop: open it, drag its pages on and back with the mouse, close it -----------------------------
# The shop button is 180 units across at canvas (0, -200). The page icons stand in a row under the pages at
# canvas y = -835, 70 units apart; the icon of the page on show is gold, the others night blue.
read -r shop_x shop_y < <(canvas_to_window 0 -200)
read -r icon0_x icon0_y < <(canvas_to_window -70 -835)
read -r icon1_x icon1_y < <(canvas_to_window 0 -835)
click "$shop_x" "$shop_y"
wait_for shop-page0 "$icon0_x" "$icon0_y" yellow 5
echo "shop opened on its first page"

# drag_pages X0 X1: a mouse drag across the pages at canvas y = 250, from canvas x X0 to X1. It covers 700
# of a page's 1000 units, so the view turns one page whether or not it counts as a fast swipe.
drag_pages() {
    local x y
    read -r x y < <(canvas_to_window "$1" 250)
    xdotool mousemove --window "$wid" "$x" "$y"
    sleep 0.1
    xdotool mousedown 1
    for step in 1 2 3 4 5 6; do
        sleep 0.03
        read -r x y < <(canvas_to_window "$(awk -v a="$1" -v b="$2" -v k="$step" 'BEGIN { print a + (b - a) * k / 6 }')" 250)
        xdotool mousemove --window "$wid" "$x" "$y"
    done
    sleep 0.05
    xdotool mouseup 1
}
drag_pages 250 -450
wait_for shop-page1 "$icon1_x" "$icon1_y" yellow 5
[ "$(colour_at shop-page1 "$icon0_x" "$icon0_y")" = blue ] || fail "the first page's icon is still marked on page 2"
echo "dragged to the second page"
drag_pages -450 250
wait_for shop-back "$icon0_x" "$icon0_y" yellow 5
echo "dragged back to the first page"
# The arrow keys turn the pages too.
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool key Right
wait_for shop-key-right "$icon1_x" "$icon1_y" yellow 5
xdotool key Left
wait_for shop-key-left "$icon0_x" "$icon0_y" yellow 5
echo "paged on and back with the Right and Left keys"

# The close button, 130 units across, hangs 30 units in from the top right corner and 40 down.
read -r close_x close_y < <(canvas_to_window 445 855)
click "$close_x" "$close_y"
wait_for shop-closed "$play_ring_x" "$play_ring_y" green 5
echo "shop closed"

click "$play_x" "$play_y"

# The first row slides in, then the launcher waits for an aim.
sleep 2
shot before
[ "$(colour_at before "$play_ring_x" "$play_ring_y")" != green ] ||
    fail "the title screen is still shown 2 s after clicking Play at ($play_x, $play_y)"

# --- the aim: a drag from the launcher, up and to the left -----------------------------------------------
shoot_up_left
echo "dragged from the launcher at window ($launcher_x, $launcher_y) to ($x, $y)"
sleep 0.4
shot after

# --- are balls in flight? -------------------------------------------------------------------------------
# Balls are drawn near-white cream; the aim dots are white too, and so are the bricks' numbers and the
# ball inside an extra-ball pick-up. The criterion:
#  * Only the field is looked at: below the HUD (its panel and offer buttons take the top 200 of the 1920
#    reference pixels; 230 are skipped) and above world y = -3, so the launcher, the ball resting on it,
#    the hero beside it and the ball count under it are left out.
#  * A pixel is "bright" when its red, green and blue are all above 220.
#  * "before" is taken at the launcher's turn, before the press: nothing flies yet and no aim dot shows.
#    Only pixels bright in "after" but not in "before" are kept, which removes everything that did not
#    change (brick numbers, pick-ups, stars).
#  * Those pixels are grouped into 8-connected blobs. A ball is a blob of a ball's size and round shape:
#    its box between 0.45 and 1.6 ball diameters a side, at most 2:1, filled at least half, with an area of
#    at least 0.15 of a diameter squared. A ball (0.2 world units, about 19 window pixels here) leaves a
#    bright core of about 12x12 = 110 pixels; an aim dot, should the release be lost and the dots stay, is
#    a 5x5 blob of about 22 pixels and does not count, nor do thin strokes of text.
#  At least one such blob must be found.
read -r field_x0 field_y0 < <(screen_to_window 0 230)
read -r field_x1 field_y1 < <(world_to_window 2.8125 -3)
field_w=$((field_x1 - field_x0))
field_h=$((field_y1 - field_y0))
crop="${field_w}x${field_h}+${field_x0}+${field_y0}"
ball_d=$(awk -v s="$scale" 'BEGIN { printf "%.2f\n", 0.2 / 5.625 * 1080 * s }')

bright_mask() { # bright_mask NAME: white where red, green and blue are all above 220, in the field
    convert "$out/$1.png" -crop "$crop" +repage -channel RGB -threshold "$(awk 'BEGIN { print 220 / 255 * 100 }')%" \
        -separate +channel -evaluate-sequence min "$tmp/$1-bright.png"
}
pixel_count() { convert "$1" -format '%[fx:int(mean * w * h + 0.5)]' info:; }

bright_mask before
bright_mask after
convert "$tmp/after-bright.png" \( "$tmp/before-bright.png" -negate \) -compose multiply -composite \
    "$out/new-bright.png"
before_count=$(pixel_count "$tmp/before-bright.png")
after_count=$(pixel_count "$tmp/after-bright.png")
new_count=$(pixel_count "$out/new-bright.png")

# One line per white blob: "WxH+X+Y area".
blobs=$(convert "$out/new-bright.png" -define connected-components:verbose=true -connected-components 8 null: |
    awk 'NR > 1 && ($NF ~ /255|FFFFFF|white/) { print $2, $4 }')
balls=$(echo "$blobs" | awk -v d="$ball_d" 'NF == 2 {
    split($1, g, "[x+]"); w = g[1]; h = g[2]; area = $2
    long = (w > h) ? w : h; short = (w > h) ? h : w
    if (short >= 0.45 * d && long <= 1.6 * d && long <= 2 * short && area >= 0.5 * w * h && area >= 0.15 * d * d)
        n++ }
    END { print n + 0 }')

echo "field (window pixels): $crop; ball diameter $ball_d px"
echo "bright pixels in the field: before $before_count, after $after_count, new $new_count"
echo "new bright blobs (box area): $(echo "$blobs" | tr '\n' ';')"
echo "balls in flight seen: $balls"
[ "$balls" -ge 1 ] || fail "no ball in flight in the field 0.4 s after the release (see after.png, new-bright.png)"

# --- a clean quit: Escape (pause) -> home -> exit ------------------------------------------------------
xdotool mousemove --window "$wid" "$play_x" "$play_y"
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool key Escape
# The pause screen's home button: 180 units across at canvas (0, -200); its blue is sampled 60 units left of
# the white house in its middle.
read -r home_x home_y < <(canvas_to_window 0 -200)
read -r home_ring_x home_ring_y < <(canvas_to_window -60 -200)
wait_for pause "$home_ring_x" "$home_ring_y" blue 5
click "$home_x" "$home_y"
# The title's exit button, the red one at the right of the row of four: 150 units across at (285, -420);
# its red is sampled 55 units below its middle.
read -r exit_x exit_y < <(canvas_to_window 285 -420)
read -r exit_ring_x exit_ring_y < <(canvas_to_window 285 -475)
wait_for menu "$exit_ring_x" "$exit_ring_y" red 5
click "$exit_x" "$exit_y"
clicked=$(date +%s.%N)

for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then
    shot not-quit || true
    fail "the game did not quit within 10 s of clicking the exit button at ($exit_x, $exit_y)"
fi
status=0
wait "$game_pid" || status=$?
game_pid=""
echo "the game quit $(awk -v a="$clicked" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after the exit click, status $status"
[ "$status" -eq 0 ] || fail "the game exited with status $status; output: $(cat "$out/game.log")"
echo "PASS"
