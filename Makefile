# make play: installs what is missing, builds, plays.  make test: installs, builds, runs every test.
# make web: the game for browsers in build-web/.  make serve-web: serves it on 127.0.0.1 (PORT, 8080).
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
WEB        ?= build-web
PORT       ?= 8080
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build build-sanitize play test test-fast bench format clean web serve-web web-test-deps

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DTOVRIN_WERROR=ON $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	@cmake -S . -B $(BUILD_SAN) -G Ninja -DTOVRIN_WERROR=ON -DTOVRIN_SANITIZE=ON -DTOVRIN_BENCH=OFF \
	    -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)

play: build
	@./$(BUILD)/tovrin

# The browser build: emscripten, the libraries (built once into $(WEB)/deps) and the game, page included.
web:
	@bash scripts/build-web.sh $(WEB) $(JOBS)

serve-web: web
	@python3 scripts/serve-web.py $(WEB) $(PORT)

web-test-deps:
	@bash scripts/install-web-test-deps.sh

# Every test, in the normal build and again under AddressSanitizer and UndefinedBehaviorSanitizer; the
# browser build's tests run with the normal build's.
test: build build-sanitize web web-test-deps
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(BUILD_SAN) -j $(JOBS) --output-on-failure

# The normal build's tests only.
test-fast: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: build
	@./$(BUILD)/tovrin_bench

format:
	@clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	@rm -rf $(BUILD) $(BUILD_SAN)

# The screenshots of docs/screenshots/ (the README's picture among them), remade from the scripts of docs/screens/.
SCREENS := title play pause gameover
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
	@echo "docs/screenshots/ remade"
