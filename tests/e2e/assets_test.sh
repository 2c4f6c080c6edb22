#!/usr/bin/env bash
# The game finds its art wherever it was built or installed: an installed game, and a game built outside the
# source tree, each draw the same title screen as the game of the normal build tree.
#   assets_test.sh installed BUILD_DIR
#       installs BUILD_DIR (cmake --install) under a scratch prefix and runs the installed game; then takes the
#       installed art away and expects a different picture, so the installed game is known to read its own art.
#   assets_test.sh out-of-tree SOURCE_DIR OUT_OF_TREE_DIR REFERENCE_GAME [JOBS]
#       configures and builds the game alone in OUT_OF_TREE_DIR (a folder outside SOURCE_DIR) and runs it.
# Every game runs from a scratch folder with TOVRIN_ASSETS unset, so no folder of the caller's is seen.
# Pictures are kept in ./e2e-assets/ for debugging.
set -euo pipefail

mode=${1:?usage: assets_test.sh installed BUILD_DIR | out-of-tree SOURCE_DIR OUT_OF_TREE_DIR REFERENCE_GAME}
here=$(cd "$(dirname "$0")" && pwd)
title_script="$here/../../docs/screens/title.txt"
out="$PWD/e2e-assets"

fail() {
    echo "FAIL: $*" >&2
    echo "      pictures: $out" >&2
    exit 1
}

command -v compare >/dev/null 2>&1 || fail "'compare' is not installed (package imagemagick; run scripts/install-deps.sh)"
[ -f "$title_script" ] || fail "no title script at $title_script"

mkdir -p "$out"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-assets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# draw GAME NAME: the title screen of GAME, drawn headless, in $out/NAME.png.
draw() {
    local game=$1 name=$2
    [ -x "$game" ] || fail "the game binary '$game' is not an executable file"
    mkdir -p "$tmp/run-$name"
    (cd "$tmp/run-$name" && env -u TOVRIN_ASSETS timeout 60 "$game" --headless --data-dir "$tmp/data-$name" \
        --screenshot "$out/$name.png" --script "$title_script" >"$out/$name.log" 2>&1) ||
        fail "$game did not draw its title screen (see $out/$name.log)"
}

# differing A B: the number of pixels that differ between two pictures of $out.
differing() {
    local n
    n=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
    n=${n%% *}
    printf '%.0f' "$n" 2>/dev/null || fail "cannot compare $1.png with $2.png: $n"
}

# same_as_reference NAME: the picture NAME is the reference's, pixel for pixel.
same_as_reference() {
    local n
    n=$(differing reference "$1")
    [ "$n" -eq 0 ] || fail "$1: $n pixels differ from the title screen of the build tree"
    echo "ok: $1 draws the title screen of the build tree"
}

case "$mode" in
installed)
    build=${2:?usage: assets_test.sh installed BUILD_DIR}
    prefix="$tmp/prefix"
    cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 || fail "cmake --install failed (see $out/install.log)"
    [ -x "$prefix/bin/tovrin" ] || fail "no bin/tovrin under the prefix"
    [ -d "$prefix/share/tovrin/sprites" ] || fail "no share/tovrin/sprites under the prefix"
    draw "$build/tovrin" reference
    draw "$prefix/bin/tovrin" installed
    same_as_reference installed

    # Without its installed art the game draws something else: the picture above came from share/tovrin.
    configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
    if [ -d "$configured/share/tovrin" ]; then
        echo "note: $configured/share/tovrin exists, so the check without the installed art is left out"
    else
        mv "$prefix/share/tovrin" "$prefix/share/tovrin-away"
        draw "$prefix/bin/tovrin" installed-without-art
        n=$(differing reference installed-without-art)
        [ "$n" -gt 0 ] || fail "the installed game drew its title the same without its art"
        echo "ok: without share/tovrin the installed game draws something else ($n pixels differ)"
    fi
    ;;
out-of-tree)
    source=${2:?source folder}
    oot=${3:?out-of-tree build folder}
    reference=${4:?the game of the build tree}
    jobs=${5:-2}
    source=$(cd "$source" && pwd)
    mkdir -p "$oot"
    oot=$(cd "$oot" && pwd)
    case "$oot/" in "$source"/*) fail "$oot is inside the source tree $source" ;; esac
    # The normal build's flags without its debug information, which changes no instruction and costs a quarter
    # to a third of the compile.
    cmake -S "$source" -B "$oot" -G Ninja -DTOVRIN_WERROR=ON -DTOVRIN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" >"$out/configure.log" 2>&1 ||
        fail "configuring $oot failed (see $out/configure.log)"
    cmake --build "$oot" --target tovrin -j "$jobs" >"$out/build.log" 2>&1 || fail "building in $oot failed (see $out/build.log)"
    [ ! -e "$oot/../assets" ] && [ ! -e "$oot/assets" ] || fail "$oot has an assets folder beside it: the check would prove nothing"
    draw "$reference" reference
    draw "$oot/tovrin" out-of-tree
    same_as_reference out-of-tree
    ;;
*)
    fail "unknown mode '$mode'"
    ;;
esac
