# make play: installs what is missing, builds, plays.  make test: installs, builds, runs every test.
# make web: the game for browsers in build-web/.  make serve-web: serves it on HOST (127.0.0.1; 0.0.0.0 for a
# phone on the same network) and PORT (8080).
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
FUZZ_SECONDS ?= 60
# The sanitizer build's compilers (clang and its libFuzzer, installed by deps: that build is also the clang
# warnings check and the fuzz build) and its optimisation and debug information.
SAN_CXX    ?= clang++-14
SAN_CC     ?= clang-14
SAN_FLAGS  ?= -O1 -gline-tables-only
# A build folder outside the source tree (one for each checkout), for the out-of-tree check.
OUT_OF_TREE ?= $(or $(TMPDIR),/tmp)/tovrin-out-of-tree-$(shell printf %s "$(CURDIR)" | md5sum | cut -c1-12)
WEB        ?= build-web
PORT       ?= 8080
HOST       ?= 127.0.0.1
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
# Builds go through ccache when it is there, keyed on paths relative to the checkout: a scratch copy of the tree
# (the change-table test) finds the objects of the files it leaves as they were.
CCACHE     := $(shell command -v ccache 2> /dev/null)
LAUNCHER   := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all deps build build-sanitize fuzz test-out-of-tree play test test-fast bench format clean \
        web serve-web web-test-deps

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DTOVRIN_WERROR=ON $(LAUNCHER) $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build, compiled by clang with warnings as errors. It is also the clang check (building is the
# check: clang's warnings come from its front end, which neither the sanitizers nor the optimiser change), so it
# builds the benchmarks too, and the fuzz build: its libraries carry libFuzzer's coverage, which the fuzz
# programs link libFuzzer over and the test programs leave unread. Clang's undefined-behaviour checks hold
# GCC's and more (floats cast out of range); the check of calls through a wrongly typed function pointer is
# left out, as clang 14 cannot assemble it beside the coverage counters. It is optimised a little, as
# AddressSanitizer is meant to be used: a game there plays about ten times faster than without the optimiser,
# for two thirds more to compile; its debug information is line tables only, all the sanitizers' reports need.
# A folder configured for another compiler (GCC built it before) is started afresh: CMake cannot switch one.
SAN_CONFIGURE = { [ ! -f $(BUILD_SAN)/CMakeCache.txt ] || \
    grep -qx 'CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$(SAN_CXX)' $(BUILD_SAN)/CMakeCache.txt || \
    { echo "$(BUILD_SAN)/ was configured for another compiler: building it afresh with $(SAN_CXX)"; \
      rm -rf $(BUILD_SAN); }; } && \
    cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_CXX_COMPILER=$(SAN_CXX) -DCMAKE_C_COMPILER=$(SAN_CC) \
    -DTOVRIN_WERROR=ON -DTOVRIN_SANITIZE=ON -DTOVRIN_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DTOVRIN_PCH=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="$(SAN_FLAGS)" -DCMAKE_C_FLAGS_DEBUG="$(SAN_FLAGS)" $(CMAKE_FLAGS) > /dev/null
build-sanitize: deps
	@$(SAN_CONFIGURE)
	@cmake --build $(BUILD_SAN) -j $(JOBS)

# The libFuzzer programs of fuzz/ (in the sanitizer build), run FUZZ_SECONDS each, together.
fuzz: deps
	@$(SAN_CONFIGURE)
	@cmake --build $(BUILD_SAN) -j $(JOBS) --target fuzzers
	@bash scripts/fuzz.sh $(BUILD_SAN) $(FUZZ_SECONDS)

play: build
	@./$(BUILD)/tovrin

# The browser build: emscripten, the libraries (built once into $(WEB)/deps) and the game, page included.
web:
	@bash scripts/build-web.sh $(WEB) $(JOBS)

# The browser build's libraries alone, into $(WEB)/deps (make web builds them too when they are missing).
web-libs:
	@bash scripts/install-web-deps.sh
	@bash scripts/build-web-libs.sh $(WEB)/deps $(JOBS)

serve-web: web
	@python3 scripts/serve-web.py $(WEB) $(PORT) $(HOST)

web-test-deps:
	@bash scripts/install-web-test-deps.sh

# Every test, in the normal build and again under AddressSanitizer and UndefinedBehaviorSanitizer, after a
# bounded fuzz run; the normal build (GCC) and the sanitizer build (clang) must compile without a warning; the
# browser build's tests run with the normal build's.
test:
	@MAKE="$(MAKE)" bash scripts/make-test.sh

# The phases of make test, in their order (scripts/make-test.sh runs them and prints the time of each). The
# browser build's libraries (web-libs&) are built in the background, on one job, beside the builds up to the
# fuzz run; "wait" waits for them.
TEST_PHASES := deps web-libs& build build-sanitize fuzz wait web web-test-deps test-normal \
               test-sanitized test-out-of-tree
.PHONY: test-phases test-normal test-sanitized web-libs
test-phases:
	@echo '$(TEST_PHASES)'

# The normal build's tests, the browser build's among them (their order after web and web-test-deps is make test's).
test-normal: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# The sanitizer build's tests.
test-sanitized: build-sanitize
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(BUILD_SAN) -j $(JOBS) --output-on-failure

# The game built in a folder outside the source tree draws the title screen of the build tree's game.
test-out-of-tree: build
	@cd $(BUILD) && bash $(CURDIR)/tests/e2e/assets_test.sh out-of-tree $(CURDIR) $(OUT_OF_TREE) \
	    $(abspath $(BUILD))/tovrin $(JOBS)

# The normal build's tests only.
test-fast: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: build
	@./$(BUILD)/tovrin_bench

format:
	@clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	@rm -rf $(BUILD) $(BUILD_SAN) $(OUT_OF_TREE)

# The screenshots of docs/screenshots/ (the README's picture among them), remade from the scripts of docs/screens/.
SCREENS := title play pause gameover shop-balls shop-skins shop-heroes shop-coins popup rewarded interstitial celebration \
           settings first-hint title-muted title-after-game shop-notice danger bursts celebration-gameover
SIZES   := 1080x1920 1080x2340
.PHONY: screenshots
screenshots: build
	@mkdir -p docs/screenshots
	@for size in $(SIZES); do for s in $(SCREENS); do \
	    dir=$$(mktemp -d); \
	    ./$(BUILD)/tovrin --headless --screen $$size --data-dir $$dir --screenshot docs/screenshots/$$s-$$size.png \
	        --script docs/screens/$$s.txt > /dev/null || exit 1; \
	    rm -rf $$dir; \
	done; done
	@# A long volley of seed 7 with the recall and speed-up buttons, and hurried twice as fast; then the title with a saved game to
	@# continue: one run leaves a game in progress, the next one shows it.
	@for size in $(SIZES); do \
	    dir=$$(mktemp -d); \
	    ./$(BUILD)/tovrin --headless --seed 7 --screen $$size --data-dir $$dir --screenshot docs/screenshots/comforts-$$size.png \
	        --script docs/screens/comforts.txt > /dev/null || exit 1; \
	    rm -rf $$dir; dir=$$(mktemp -d); \
	    ./$(BUILD)/tovrin --headless --seed 7 --screen $$size --data-dir $$dir --screenshot docs/screenshots/speed-up-$$size.png \
	        --script docs/screens/speed-up.txt > /dev/null || exit 1; \
	    rm -rf $$dir; dir=$$(mktemp -d); \
	    ./$(BUILD)/tovrin --headless --seed 7 --screen $$size --data-dir $$dir \
	        --script docs/screens/continue-setup.txt > /dev/null || exit 1; \
	    ./$(BUILD)/tovrin --headless --screen $$size --data-dir $$dir --screenshot docs/screenshots/continue-$$size.png \
	        --script docs/screens/continue.txt > /dev/null || exit 1; \
	    rm -rf $$dir; \
	done
	@echo "docs/screenshots/ remade"
