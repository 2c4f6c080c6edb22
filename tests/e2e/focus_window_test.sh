#!/usr/bin/env bash
# End-to-end check of the desktop window turning away during a volley, under a private Xvfb display:
#   Play -> a volley in flight -> the window loses the keyboard focus (it goes to the display's root) ->
#   the pause screen shows and the field stands still while the focus is away -> the focus comes back, the
#   pause screen stays -> the window is unmapped (as when it is minimised) and mapped again -> still paused.
# "Stands still": two screenshots 1.5 s apart while away are the same picture.
# Usage: focus_window_test.sh PATH/TO/tovrin      (status 77: Xvfb, xdotool or ImageMagick missing)
# Screenshots and the game's output are kept in ./e2e-focus/ (the ctest working folder) for debugging.
set -euo pipefail

game=${1:?usage: focus_window_test.sh PATH/TO/tovrin}
out="$PWD/e2e-focus"
for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: '$tool' is not installed"; exit 77; }
done

# shellcheck source=tests/e2e/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

read -r play_x play_y < <(canvas_to_window 0 60)
read -r play_ring_x play_ring_y < <(canvas_to_window -120 60)
wait_for title "$play_ring_x" "$play_ring_y" green 15
click "$play_x" "$play_y"
sleep 2.5

# A volley: a drag from the launcher, up and to the left.
shoot_up_left
sleep 0.3

# same NAME1 NAME2: the two screenshots are the same picture (no pixel differs).
same() { [ "$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)" = 0 ]; }
# The pause screen's resume button, 240 units across at canvas (0, 60): green 80 units left of its middle.
read -r resume_x resume_y < <(canvas_to_window -80 60)
paused() { [ "$(colour_at "$1" "$resume_x" "$resume_y")" = green ]; }

shot flying1
sleep 0.3
shot flying2
same flying1 flying2 && fail "nothing moved during the volley"
paused flying2 && fail "the pause screen shows before the window turned away"
echo "a volley in flight"

# Away: the keyboard focus goes to the display's root window.
root=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1)
[ -n "$root" ] || fail "cannot find the root window"
xdotool windowfocus "$root"
wait_for unfocused "$resume_x" "$resume_y" green 5
# A sprite that kept changing size (a pick-up's pulsing ring) is drawn from a texture of a rounded size and
# gets its exact one after 3 steady frames, which moves a few pixels at its outline once play pauses; under
# load those frames can take a second or more. So the still picture is awaited first (two screenshots 0.5 s
# apart the same, within about 5 s): balls that fly on behind the pause screen never let it get there.
still=""
for _ in $(seq 10); do
    shot settling1
    sleep 0.5
    shot settling2
    if same settling1 settling2; then
        still=yes
        break
    fi
done
[ -n "$still" ] || fail "the game went on while the window had no focus (never still for 0.5 s in 5 s)"
shot away1
sleep 1.5
shot away2
same away1 away2 || fail "the game went on while the window had no focus (away1 and away2 differ)"
echo "focus lost: the pause screen shows and the field stands still"

# Back: the pause screen stays until the player resumes.
xdotool windowfocus "$wid"
sleep 0.8
shot refocused
paused refocused || fail "the pause screen went away when the focus came back"
click "$resume_x" "$resume_y"
sleep 0.5
shot resumed1
sleep 0.3
shot resumed2
paused resumed2 && fail "the resume button did not resume"
# Something moves: the volley, or once it is over the pick-ups' pulsing rings (under load, with slow frames,
# two screenshots 0.3 s apart may show the same frame: a few more tries within about 3 s).
for _ in $(seq 10); do
    same resumed1 resumed2 || break
    sleep 0.3
    shot resumed2
done
same resumed1 resumed2 && fail "nothing moves after resuming"
echo "resumed"

# Minimised: the window unmapped (what a minimise does to it) and mapped again.
xdotool windowunmap "$wid"
sleep 1.5
xdotool windowmap "$wid"
wait_for remapped "$resume_x" "$resume_y" green 5
sleep 1
shot remapped2
same remapped remapped2 || fail "the game went on behind the pause screen after the window came back"
echo "unmapped and mapped again: paused, standing still"
echo "PASS"
