#!/usr/bin/env bash
# The change table of docs/architecture.md, followed as a newcomer would: a new ball skin, hero, brick shape
# and sound are made together in a scratch copy of the source, each by editing only the files its row of the
# table names. The copy is built (through ccache when there is one, so the normal build's objects are reused
# for every file the changes do not reach), its content and app tests must pass, and a dump of a started game
# must show each new item.
#   change_table_test.sh SOURCE BUILD SCRATCH JOBS
set -euo pipefail

source_dir=$1
build_dir=$2
scratch=$3
jobs=${4:-2}
table=$source_dir/docs/architecture.md

fail() {
  echo "change table: $*" >&2
  exit 1
}

# The row of the change table for `what`, exactly one.
row_of() {
  local rows
  rows=$(grep -F "| $1 |" "$table" || true)
  [ "$(printf '%s\n' "$rows" | grep -c .)" -eq 1 ] || fail "no single row for '$1' in docs/architecture.md"
  printf '%s\n' "$rows"
}

# Every file or folder a change edits must be named by its row.
expect_named() {
  local what=$1 row
  shift
  row=$(row_of "$what")
  for path in "$@"; do
    printf '%s\n' "$row" | grep -qF "\`$path\`" || fail "the row for '$what' does not name $path, which the change edits"
  done
}

expect_named "a ball skin" src/content/ball_skins.h assets/sprites/
expect_named "a hero" src/content/heroes.cpp assets/sprites/
expect_named "a brick shape" src/content/brick_shapes.h assets/sprites/
expect_named "a sound" src/content/sound_bank.cpp src/presentation/sound_names.h

# The scratch copy: the sources with their times kept, so only what the changes touch is newer than the build.
rm -rf "$scratch"
mkdir -p "$scratch/tree"
copy=$scratch/tree
for entry in CMakeLists.txt src third_party tests assets web fuzz bench docs README.md; do
  [ -e "$source_dir/$entry" ] && cp -a "$source_dir/$entry" "$copy/"
done

# Edits one file with a perl substitution; refuses an edit that changed nothing.
edit() {
  local file=$copy/$1 expr=$2
  [ -f "$file" ] || fail "$1 is missing"
  cp "$file" "$file.before"
  perl -0pi -e "$expr" "$file"
  if cmp -s "$file" "$file.before"; then
    fail "the edit of $1 found nothing to change"
  fi
  rm "$file.before"
}

sprites=$copy/assets/sprites

# A ball skin: a row of kBallSkins, its art named by its row.
skins=$(ls "$sprites" | grep -c '^ball_skin_[0-9]*\.svg$')
edit src/content/ball_skins.h 's/(kBallSkins\[\] = \{.*?\})\};/$1, {"TABLE SKIN", 45}};/s'
cp "$sprites/ball_skin_0.svg" "$sprites/ball_skin_$skins.svg"

# A hero: a row of kHeroRows (the tabby's animations, under names of its own) and its art.
heroes=$(ls "$sprites" | sed -n 's/^hero\([0-9]*\)_.*/\1/p' | sort -un | wc -l)
edit src/content/heroes.cpp "s/(const HeroRow kHeroRows\\[\\] = \\{.*?)\\n\\};/\$1\\n    {{\"TABLE HERO\", 30}, false, {{{\"idle\", \"hero${heroes}_idle_\", 2, 3, true}, {\"run\", \"hero${heroes}_run_\", 4, 12, true}, {\"attack\", \"hero${heroes}_attack_\", 3, 12, false}, {\"die\", \"hero${heroes}_die_\", 2, 6, false}}}, false, false, false, 0.7f, {0.8f, 0, 0}},\\n};/s"
for f in "$sprites"/hero1_*.svg; do
  cp "$f" "$sprites/$(basename "$f" | sed "s/^hero1_/hero${heroes}_/")"
done

# A brick shape: an enumerator before Count and its row. Its weight is kept tiny, so that the seeded games of the
# app tests draw the shapes they drew before and still earn what they earned; the scene's tests find its
# template by its row.
edit src/content/brick_shapes.h 's/, Count \}/, TableShape, Count }/'
# The new row is the square's, under the new names, with the weight (its last field) changed.
square=$(grep -E '^\s*\{CellType::Square, "Square", ".*\},\s*$' "$copy/src/content/brick_shapes.h" | head -1)
[ -n "$square" ] || fail "no one-line row for the square in src/content/brick_shapes.h"
row=$(printf '%s' "$square" | sed -E 's/CellType::Square/CellType::TableShape/; s/"Square"/"TableShape"/;
  s/"brick_square"/"brick_table_shape"/; s/, [0-9.]+f?\},[[:space:]]*$/, 0.001f},/')
ROW=$row edit src/content/brick_shapes.h 's/(kBrickShapes = \{\{.*?)\n\}\};/$1\n$ENV{ROW}\n}};/s'
cp "$sprites/brick_square.svg" "$sprites/brick_table_shape.svg"

# A sound: its name and its row (the pop-up's recipe).
edit src/presentation/sound_names.h 's/(inline constexpr char )/$1TableSound[] = "TableSound";\n$1/'
edit src/content/sound_bank.cpp 's/(constexpr Recipe kRecipes\[\] = \{.*?)\n\};/$1\n    {SoundNames::TableSound, PopUp, PopUpFrames, ClipShape::Effect, false, false, 1},\n};/s'

# The build, with the normal build's compiler and flags. ccache keys on paths relative to the tree, so the copy
# finds the normal build's objects for every file the changes leave as they were.
cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"
}
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$copy CCACHE_NOHASHDIR=1
fi
cmake -S "$copy" -B "$copy/build" -G Ninja -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" \
  -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" -DTOVRIN_WERROR="$(cache_value TOVRIN_WERROR)" \
  -DTOVRIN_BENCH=OFF "${launcher[@]}" > "$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "configure failed"; }
start=$(date +%s)
cmake --build "$copy/build" -j "$jobs" --target tovrin tests_content tests_app > "$scratch/build.log" 2>&1 \
  || { tail -50 "$scratch/build.log"; fail "the copy with the four new items does not build"; }
echo "built in $(( $(date +%s) - start )) s: $(grep -c 'Building CXX' "$scratch/build.log") files compiled"

# The content and the app tests, each as one program.
"$copy/build/tests_content" --gtest_brief=1 > "$scratch/tests_content.log" 2>&1 \
  || { tail -40 "$scratch/tests_content.log"; fail "the content tests fail with the four new items"; }
"$copy/build/tests_app" --gtest_brief=1 > "$scratch/tests_app.log" 2>&1 \
  || { tail -40 "$scratch/tests_app.log"; fail "the app tests fail with the four new items"; }

# A dump of the started game: the catalogues name each new item, and the shop sells the new skin and hero.
mkdir -p "$scratch/data"
printf 'click PlayButton\nwait-aim\ndump\n' > "$scratch/script.txt"
"$copy/build/tovrin" --headless --seed 5 --data-dir "$scratch/data" --script "$scratch/script.txt" \
  > "$scratch/dump.json" 2> "$scratch/dump.err" || { cat "$scratch/dump.err"; fail "the scripted game failed"; }
first=$(sed -n 1p "$scratch/dump.json")
expect_in() {
  printf '%s' "$2" | grep -qF -- "$3" || fail "the dump does not show $1 ($3)"
}
expect_in "the new ball skin" "$first" '"ballSkins":["CREAM"'
expect_in "the new ball skin" "$first" '"TABLE SKIN"]'
expect_in "the new hero" "$first" '"TABLE HERO"]'
expect_in "the new brick shape" "$first" '"TableShape"]'
expect_in "the new sound" "$first" '"TableSound"]'
expect_in "the new skin's shop row" "$first" '{"price":45,'
expect_in "the new hero's shop row" "$first" '{"price":30,'
# The copy's build is large; its logs and the dump stay beside it.
rm -rf "$copy"
echo "change table: a skin, a hero, a shape and a sound made from their rows; tests pass; each shows in a dump"
