# shellcheck shell=bash
# shellcheck disable=SC2154 # `game` and `out` are set by the test that sources this file
# The shared part of the window tests: a private Xvfb display, the game started in it, and helpers to turn
# the game's screen, canvas and world points into window pixels, take screenshots, read a pixel's colour,
# wait for one and click. Sourced by the tests after they set `game` (the binary) and `out` (their folder),
# and `game_args` (more options for the game, split at blanks) when they need any.
fail() {
    echo "FAIL: $*" >&2
    echo "      screenshots and logs: $out" >&2
    exit 1
}

for tool in Xvfb xdotool import convert awk timeout; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "'$tool' is not installed (packages xvfb, xdotool, imagemagick; run scripts/install-deps.sh)"
done
[ -x "$game" ] || fail "the game binary '$game' is not an executable file"

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-e2e.XXXXXX")
xvfb_pid=""
game_pid=""

cleanup() {
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        kill "$game_pid" 2>/dev/null || true
        sleep 0.5
        kill -9 "$game_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# --- a private X display ------------------------------------------------------------------------------
display=""
for n in 91 92 93 94 95 96 97 98 99; do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
        continue
    fi
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
            display=":$n"
            break
        fi
        sleep 0.1
    done
    [ -n "$display" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$display" ] || fail "could not start Xvfb on any of the displays :91..:99 (see $out/xvfb.log)"
export DISPLAY="$display"
echo "Xvfb on $DISPLAY: $(xdotool getdisplaygeometry)"

# --- the game -----------------------------------------------------------------------------------------
# In a sanitizer build the window's system libraries leave allocations behind at exit (D-Bus, reached by
# SDL's video start, and Mesa's GLX driver; a bare SDL program that opens a window and quits leaks the same
# 1032 + 128 bytes). Their stacks are cut at frames without frame pointers, so no suppression can name them:
# leak checking is turned off for this one process. Memory errors and undefined behaviour stay fatal, and
# the game's code is leak-checked by the unit tests of the same build.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" SDL_AUDIODRIVER=dummy \
    "$game" --data-dir "$tmp/data" ${game_args:-} >"$out/game.log" 2>&1 &
game_pid=$!

wid=$(timeout 20 xdotool search --sync --name '^Tovrin$' 2>/dev/null | head -n 1) || true
[ -n "$wid" ] || fail "no window named 'Tovrin' within 20 s; game output: $(cat "$out/game.log")"

geometry=$(xdotool getwindowgeometry "$wid")
win_w=$(echo "$geometry" | awk '/Geometry:/ { split($2, a, "x"); print a[1] }')
win_h=$(echo "$geometry" | awk '/Geometry:/ { split($2, a, "x"); print a[2] }')
if [ "${win_w:-0}" -le 0 ] || [ "${win_h:-0}" -le 0 ]; then
    fail "cannot read the window's size from: $geometry"
fi
echo "window $wid: ${win_w}x${win_h}"

# The game's 1080x1920 screen is letterboxed into the window: as large as fits, centred.
read -r scale off_x off_y < <(awk -v w="$win_w" -v h="$win_h" 'BEGIN {
    s = w / 1080; if (h / 1920 < s) s = h / 1920
    printf "%.6f %.3f %.3f\n", s, (w - 1080 * s) / 2, (h - 1920 * s) / 2 }')
echo "letterbox: scale $scale, offset ($off_x, $off_y)"

# Window pixel (from the top left) of a point of the game's screen given in pixels from its top left.
screen_to_window() {
    awk -v x="$1" -v y="$2" -v s="$scale" -v ox="$off_x" -v oy="$off_y" \
        'BEGIN { printf "%d %d\n", ox + x * s + 0.5, oy + y * s + 0.5 }'
}
# A canvas position (reference units from the screen's centre, y up).
canvas_to_window() {
    awk -v cx="$1" -v cy="$2" 'BEGIN { printf "%s %s\n", 540 + cx, 960 - cy }' | {
        read -r x y
        screen_to_window "$x" "$y"
    }
}
# A world point: the orthographic camera (size 5, at x = 0) shows x in [-2.8125, 2.8125], y in [-5, 5].
world_to_window() {
    awk -v wx="$1" -v wy="$2" 'BEGIN { printf "%s %s\n", (wx + 2.8125) / 5.625 * 1080, 1920 - (wy + 5) / 10 * 1920 }' | {
        read -r x y
        screen_to_window "$x" "$y"
    }
}

shot() { # shot NAME: a picture of the window's contents, kept in $out
    import -window "$wid" "$out/$1.png" || fail "could not take the screenshot $1"
}

# The colour class (yellow, green, blue, red or other) of one window pixel of a screenshot.
colour_at() {
    convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info: |
        awk '{ r = $1; g = $2; b = $3
               if (r > 200 && g > 150 && b < 120) print "yellow"
               else if (g > r + 60 && g > b + 30) print "green"
               else if (b > r + 80 && b > g + 30) print "blue"
               else if (r > g + 80 && r > b + 40) print "red"
               else print "other" }'
}

# wait_for NAME X Y COLOUR SECONDS: screenshots until the window pixel (X, Y) has COLOUR; fails otherwise.
wait_for() {
    local name=$1 x=$2 y=$3 want=$4 seconds=$5 got="no picture"
    for _ in $(seq $((seconds * 5))); do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $name; output: $(cat "$out/game.log")"
        # The window may not be viewable yet: try again.
        if import -window "$wid" "$out/$name.png" 2>/dev/null; then
            got=$(colour_at "$name" "$x" "$y")
            [ "$got" = "$want" ] && return 0
        fi
        sleep 0.2
    done
    fail "waiting for $name: the pixel ($x, $y) is $got, not $want, after $seconds s"
}

click() { # click X Y: a left click at a window pixel
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.1
    xdotool click 1
}


# shoot_up_left: the aim of a volley, a mouse drag from the launcher up and to the left, and its release.
# Leaves launcher_x, launcher_y (where the drag began) and x, y (where it ended).
shoot_up_left() {
    read -r launcher_x launcher_y < <(world_to_window 0 -4.25)
    xdotool mousemove --window "$wid" "$launcher_x" "$launcher_y"
    sleep 0.1
    xdotool mousedown 1
    for point in "-0.3 -3.2" "-0.7 -1.5" "-1.0 0" "-1.2 1"; do
        sleep 0.08
        # shellcheck disable=SC2086
        read -r x y < <(world_to_window $point)
        xdotool mousemove --window "$wid" "$x" "$y"
    done
    sleep 0.2
    xdotool mouseup 1
}
