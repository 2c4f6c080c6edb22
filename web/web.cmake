# The browser build (included by CMakeLists.txt under emscripten): the game as tovrin.js + tovrin.wasm, the
# sprites and the font packed into tovrin.data, and the page that runs them.

# The font the game draws its text with sits at the same path in the browser's file system as on Debian.
set(TOVRIN_WEB_FONT /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
if(NOT EXISTS ${TOVRIN_WEB_FONT})
  message(FATAL_ERROR "${TOVRIN_WEB_FONT} is missing (scripts/install-deps.sh installs fonts-comfortaa)")
endif()

target_link_options(tovrin PRIVATE
  # Memory grows with the game instead of being sized for the worst case up front.
  -sALLOW_MEMORY_GROWTH=1
  # The same program runs the page (its main loop outlives main) and, under node, the headless game.
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,UTF8ToString,callMain]
  # SDL's audio and main-loop glue call these from JavaScript (listed in a file: their names start with '$').
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json
  -lidbfs.js
  # (SHELL: keeps CMake from merging the repeated option names.)
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/sprites@/assets/sprites"
  "SHELL:--preload-file ${TOVRIN_WEB_FONT}@${TOVRIN_WEB_FONT}"
  "SHELL:--exclude-file '*.md'")
set_property(TARGET tovrin APPEND PROPERTY LINK_DEPENDS ${TOVRIN_WEB_FONT})
file(GLOB TOVRIN_WEB_SPRITES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sprites/*)
set_property(TARGET tovrin APPEND PROPERTY LINK_DEPENDS ${TOVRIN_WEB_SPRITES})

# The page and its icon, beside the program. The page keeps the game's screen within the portrait shapes the
# layout is made for: their two ratios are read from the layout's constants.
file(READ ${CMAKE_SOURCE_DIR}/src/core/layout_constants.h TOVRIN_LAYOUT_TEXT)
foreach(bound WIDEST TALLEST)
  string(TOLOWER ${bound} lower)
  string(SUBSTRING ${lower} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${lower} 1 -1 rest)
  if(NOT TOVRIN_LAYOUT_TEXT MATCHES "k${first}${rest}ScreenRatio = ([0-9.]+)f;")
    message(FATAL_ERROR "src/core/layout_constants.h lacks k${first}${rest}ScreenRatio")
  endif()
  set(TOVRIN_${bound}_RATIO ${CMAKE_MATCH_1})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/core/layout_constants.h)
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/icon.svg ${CMAKE_BINARY_DIR}/icon.svg COPYONLY)

# The app around the page: icons, manifest, service worker and the precompressed files, made after every
# build from the files as they are (scripts/package-web.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(tovrin_web_package ALL
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/package-web.py ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
  DEPENDS tovrin ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/icon.svg
  COMMENT "The app's icons, manifest, service worker and compressed files"
  VERBATIM)

# Emscripten's clang 14 and libc++ have coroutines only in <experimental/coroutine> (platform/coro.h), which
# that clang calls deprecated on every routine.
target_compile_options(tovrin_warnings INTERFACE -Wno-deprecated-experimental-coroutine)
# Code no frame of play runs (the command line, the headless scripts and dumps, a replay's text read and
# written at a game's end) is compiled for size: the first visit downloads less, and no frame is slower.
set_source_files_properties(src/app/command_line.cpp src/app/script.cpp src/app/dump.cpp src/app/replay.cpp
  PROPERTIES COMPILE_OPTIONS -Os)
# EM_ASM's JavaScript names its arguments $0, $1...
set_source_files_properties(${TOVRIN_WEB_SOURCES} PROPERTIES COMPILE_OPTIONS -Wno-dollar-in-identifier-extension)

# The browser's frame benchmark (bench/web/): the native drawing benchmarks' frames of play, the real scene's
# and the stand-in's, in a page of its own (bench/web/measure.mjs reads it).
add_executable(tovrin_frame_bench bench/web/frame_bench.cpp)
target_include_directories(tovrin_frame_bench PRIVATE bench src)
target_link_libraries(tovrin_frame_bench PRIVATE tovrin_app tovrin_sdl SDL2::SDL2 tovrin_warnings)
set_source_files_properties(bench/web/frame_bench.cpp PROPERTIES COMPILE_OPTIONS -Wno-dollar-in-identifier-extension)
target_link_options(tovrin_frame_bench PRIVATE -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_RUNTIME_METHODS=[UTF8ToString]
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/sprites@/assets/sprites"
  "SHELL:--preload-file ${TOVRIN_WEB_FONT}@${TOVRIN_WEB_FONT}"
  "SHELL:--exclude-file '*.md'")
set_target_properties(tovrin_frame_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
configure_file(${CMAKE_SOURCE_DIR}/bench/web/frame_bench.html ${CMAKE_BINARY_DIR}/frame_bench.html COPYONLY)

# The per-pixel alpha blend the browser's software renderer draws with (SDL's, with the vector version of
# scripts/web-libs/sdl2-wasm-simd-blend.patch) against SDL's scalar one, and the game's blitter against SDL's
# blits, run under node by web.blend.
add_executable(tovrin_blend_check tests/web/blend_check.cpp src/platform/backends/pixel_blit.cpp)
target_include_directories(tovrin_blend_check PRIVATE src)
target_link_libraries(tovrin_blend_check PRIVATE SDL2::SDL2 tovrin_warnings)
set_target_properties(tovrin_blend_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
