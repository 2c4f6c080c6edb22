#!/usr/bin/env bash
# End-to-end check of the ads in the real game window under a private Xvfb display:
#   title -> Play -> the +10 offer -> its pop-up (green confirm button) -> confirm with the mouse -> the ad
#   fills the window (green "learn more") -> its close button once the reward is earned -> the game is back
#   and the offer is greyed; the game must still be running.
# Usage: ads_window_test.sh PATH/TO/tovrin
# Screenshots and the game's output are kept in ./e2e-ads/ (the ctest working folder) for debugging.
set -euo pipefail

game=${1:?usage: ads_window_test.sh PATH/TO/tovrin}
out="$PWD/e2e-ads"

# shellcheck source=tests/e2e/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

read -r play_x play_y < <(canvas_to_window 0 60)
read -r play_ring_x play_ring_y < <(canvas_to_window -120 60)
wait_for title "$play_ring_x" "$play_ring_y" green 15
click "$play_x" "$play_y"
# The first row slides in and the first rewarded ad loads (1 s).
sleep 3

# The +10 offer: 150 x 70 units in the HUD's top-left corner, 30 units in and 110 down.
# Its face is sampled left of the white "+10" caption in its middle.
read -r offer_x offer_y < <(canvas_to_window -435 815)
read -r face_x face_y < <(canvas_to_window -495 815)
shot hud
[ "$(colour_at hud "$face_x" "$face_y")" = green ] || fail "the +10 offer is not shown at ($face_x, $face_y)"
click "$offer_x" "$offer_y"

# The pop-up's confirm button (green) at canvas (0, -130), once it has grown open.
read -r confirm_x confirm_y < <(canvas_to_window 0 -130)
wait_for popup "$confirm_x" "$confirm_y" green 5
sleep 0.3
click "$confirm_x" "$confirm_y"

# The ad covers the window: its green "learn more" button stands 160 units above the bottom edge.
read -r more_x more_y < <(canvas_to_window 0 -720)
wait_for ad "$more_x" "$more_y" green 5
echo "the ad is on screen"

# A rewarded ad runs 5 s; its red close button stands in the middle of the top edge, clear of the pause
# button in the top-right corner under the ad.
sleep 5.5
# Its red face is sampled left of the white cross in its middle.
read -r close_x close_y < <(canvas_to_window 0 861)
read -r cross_x cross_y < <(canvas_to_window -45 861)
wait_for ad_closable "$cross_x" "$cross_y" red 5
click "$close_x" "$close_y"
sleep 1
shot back
[ "$(colour_at back "$more_x" "$more_y")" != green ] || fail "the ad is still up after its close button"
[ "$(colour_at back "$face_x" "$face_y")" != green ] || fail "the +10 offer is not greyed after its reward"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended; output: $(cat "$out/game.log")"
echo "PASS: the pop-up and the ad answered the mouse in the window"
