#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, FreeType, SDL2_ttf, SDL2_image, Box2D, zlib) with emscripten,
# from Debian's source packages, into a cache folder. Each library is built once: a finished one leaves a stamp
# file and is skipped on later runs. The libraries that need none of the others build at the same time, then
# the two over SDL2: most of a library's time is its configure, whose checks run one by one on one core.
#
#   scripts/build-web-libs.sh CACHE_DIR [JOBS]
#
# The sources come through apt-get with a source list and package lists of our own (under CACHE_DIR/apt), made
# from the machine's own package sources, so the machine's package lists stay as they are.
set -euo pipefail

cache=${1:?usage: build-web-libs.sh CACHE_DIR [JOBS]}
jobs=${2:-$(nproc)}
case "$jobs" in '' | *[!0-9]*) echo "build-web-libs: JOBS must be a whole number, not '$jobs'" >&2; exit 2 ;; esac
[ "$jobs" -ge 1 ] || jobs=1
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
prefix=$cache/prefix
src=$cache/src
apt=$cache/apt
mkdir -p "$prefix" "$src" "$apt/lists/partial" "$apt/sources.list.d" "$apt/archives/partial" "$apt/cache"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The library source packages, by Debian's source package names.
sources=(libsdl2 freetype libsdl2-ttf libsdl2-image box2d zlib)

# Our own source list, package lists and caches: the machine's stay as they are. The downloads run as the
# calling user (apt's own download user may not write here).
apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Dir::Cache::Archives=$apt/archives"
  -o "APT::Sandbox::User=$(id -un)")

fetch_sources() {
  # deb-src entries of the same archives the machine installs its packages from.
  : > "$apt/sources.list"
  rm -f "$apt/sources.list.d/"*
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$apt/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$apt/sources.list.d/$(basename "$f")"
  done
  apt-get "${apt_opts[@]}" update -qq
}

# The unpacked source folder of a source package (fetched when missing), of VERSION when given.
source_dir() {
  local pkg=$1 version=${2:-} dir
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-[0-9]*" 2> /dev/null | head -n 1)
  if [ -z "$dir" ]; then
    [ -f "$apt/updated" ] || { fetch_sources >&2 && touch "$apt/updated"; }
    (cd "$src" && apt-get "${apt_opts[@]}" source -qq "$pkg${version:+=$version}" >&2)
    dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n 1)
  fi
  [ -n "$dir" ] || { echo "build-web-libs: the source of $pkg did not unpack" >&2; exit 1; }
  echo "$dir"
}

# Configures, builds and installs one CMake project into the prefix. A library's stamp names its build's
# identity (STAMP_ID: its flags and patches), so that a change of them builds it again.
build_cmake() {
  local name=$1 dir=$2
  shift 2
  local stamp=$prefix/.built-$name${STAMP_ID:+-$STAMP_ID} began=$SECONDS
  [ -f "$stamp" ] && return 0
  echo "build-web-libs: building $name"
  rm -rf "$cache/build/$name"
  emcmake cmake -S "$dir" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$cache/build-$name.log" 2>&1 || {
    tail -n 40 "$cache/build-$name.log" >&2
    exit 1
  }
  cmake --build "$cache/build/$name" -j "$jobs" >> "$cache/build-$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >> "$cache/build-$name.log" 2>&1 || {
    tail -n 40 "$cache/build-$name.log" >&2
    exit 1
  }
  touch "$stamp"
  echo "build-web-libs: $name built in $((SECONDS - began)) s"
}

# Runs the named steps at once; fails when any of them failed (each has printed the end of its log).
together() {
  local pids=() failed=0
  for step in "$@"; do
    "$step" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  [ $failed -eq 0 ] || exit 1
}

# SDL's own patches (scripts/web-libs/sdl2-*.patch), applied once to its unpacked source: the browser has no
# MMX for SDL's fast blenders, so the per-pixel alpha blend of every sprite and translucent bar gets a version
# with WebAssembly's 128-bit vectors (the same pixels; that function alone is compiled with them: the whole
# library or game compiled so gained a few percent more for 15 to 34 KB more download).
sdl_dir=$(source_dir libsdl2)
sdl_patches=("$(cd "$(dirname "$0")" && pwd)"/web-libs/sdl2-*.patch)
for p in "${sdl_patches[@]}"; do
  applied=$sdl_dir/.patched-$(basename "$p")
  [ -f "$applied" ] && continue
  patch -d "$sdl_dir" -p1 --forward -s < "$p" || { echo "build-web-libs: $p does not apply to $sdl_dir" >&2; exit 1; }
  touch "$applied"
done
sdl_id=$(cat "${sdl_patches[@]}" | cksum | cut -d' ' -f1)
sdl2() {
  STAMP_ID=$sdl_id build_cmake sdl2 "$sdl_dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_THREADS=OFF
}
# zlib (the replays are stored compressed): its static library alone, from its own configure script, compiled
# for size like the other libraries below that no frame waits on (a replay is compressed once, at its end).
build_zlib() {
  local dir=$1 stamp=$prefix/.built-zlib-Os
  [ -f "$stamp" ] && return 0
  echo "build-web-libs: building zlib"
  rm -rf "$cache/build/zlib"
  mkdir -p "$cache/build"
  cp -r "$dir" "$cache/build/zlib"
  (cd "$cache/build/zlib" && CFLAGS=-Os emconfigure ./configure --static --prefix="$prefix" &&
    emmake make -j "$jobs" libz.a && emmake make install) > "$cache/build-zlib.log" 2>&1 || {
    tail -n 40 "$cache/build-zlib.log" >&2
    exit 1
  }
  touch "$stamp"
}
# The sources first, one download at a time (apt's own folders are shared).
# The same zlib as the native build links (zlib1g's version): both builds then write a replay's bytes alike.
zlib_src=$(source_dir zlib "$(dpkg-query -W -f='${Version}' zlib1g)")
freetype_src=$(source_dir freetype)
sdl2_ttf_src=$(source_dir libsdl2-ttf)
sdl2_image_src=$(source_dir libsdl2-image)
box2d_src=$(source_dir box2d)

# The libraries no frame waits on are compiled for size (-Os): FreeType and SDL2_ttf draw a text once into the
# sprite cache, SDL2_image only writes a screenshot's PNG. FreeType's gzip reader uses the zlib above (its own
# copy of zlib would clash with it at the link; the replays' reading links zlib's inflate all the same). The
# stamps' names changed with their flags, so libraries built before are built again.
size_flags=(-DCMAKE_C_FLAGS_RELEASE="-Os -DNDEBUG")
zlib_and_freetype() {
  build_zlib "$zlib_src"
  build_cmake freetype-zlib-Os "$freetype_src" "${size_flags[@]}" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
sdl2_ttf() {
  build_cmake sdl2_ttf-Os "$sdl2_ttf_src" "${size_flags[@]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON
}
sdl2_image() {
  build_cmake sdl2_image-Os "$sdl2_image_src" "${size_flags[@]}" -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_PNG=ON \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_INSTALL=ON
}
box2d() {
  build_cmake box2d "$box2d_src" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF
}
# SDL2_ttf needs SDL2 and FreeType; SDL2_image needs SDL2.
together sdl2 zlib_and_freetype box2d
together sdl2_ttf sdl2_image
echo "build-web-libs: the libraries are in $prefix"
