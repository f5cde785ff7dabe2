# Two commands: `make run` builds quorvel and qvl and converts the bundled sample, `make test` runs the
# whole suite (`make fuzz` runs the fuzz targets, `make web` builds the browser page and `make web-serve`
# serves it); `make install PREFIX=DIR` puts both programs in DIR/bin (default /usr/local).
# Both install the Debian packages they need first (scripts/install-deps).
JOBS ?= $(shell nproc)
BUILD := build
BUILD_SAN := build-sanitize
BUILD_FUZZ := build-fuzz
BUILD_WEB := build-web
WEB_PORT ?= 8000
# emscripten's tools run on the machine's node, which finds Debian's JavaScript packages here.
WEB_ENV := NODE_PATH=/usr/share/nodejs
FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local

.PHONY: deps build build-sanitize run install test bench conformance fuzz web web-bench web-serve clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCH=OFF >/dev/null
	cmake --build $(BUILD_SAN) -j $(JOBS)

run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quorvel qvl
	bash scripts/run-sample $(BUILD)/quorvel

# qvl finds the converter in its own folder, so both go to the same one.
# A build folder that exists is built as it is configured.
install:
	test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quorvel qvl
	install -d $(DESTDIR)$(PREFIX)/bin
	install -m 755 $(BUILD)/quorvel $(BUILD)/qvl $(DESTDIR)$(PREFIX)/bin/

test: build build-sanitize web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)
	node --test --test-concurrency=1 tests/web/

# The browser page (web/): the converter and the toolbox built by Debian's emscripten into static
# files in $(BUILD_WEB)/dist; the browser tests' packages (package-lock.json) are installed with it.
web:
	@bash scripts/install-deps web
	$(WEB_ENV) emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(WEB_ENV) cmake --build $(BUILD_WEB) -j $(JOBS)
	@echo "make web: the page is $(BUILD_WEB)/dist/index.html; serve the folder (make web-serve) and open it"

# The page's sizes, its first screen and qvl make in the page beside the native programs.
web-bench: build web
	node bench/web-page.mjs $(BUILD) $(BUILD_WEB)/dist

web-serve: web
	@echo "make web-serve: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	cd $(BUILD_WEB)/dist && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

conformance: build
	bash scripts/conformance $(BUILD)/quorvel-replay

# The libFuzzer targets (fuzz/), built by clang 16 with AddressSanitizer and
# UndefinedBehaviorSanitizer, each run for FUZZ_SECONDS at once.
fuzz:
	@bash scripts/install-deps fuzz
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
	  -DQUORVEL_FUZZ=ON -DQUORVEL_BENCH=OFF >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers
	bash fuzz/run-fuzzers $(BUILD_FUZZ) $(FUZZ_SECONDS)

# The primitive benchmarks, then the end-to-end table against the floor and ImageMagick; qvl make's
# batches against shell loops of quorvel and of the floor.
# The dithering figures of qvl prep beside ImageMagick and netpbm (Debian's photographs, numpy, scipy);
# qvl prep's time and memory beside ImageMagick and ffmpeg, and on hostile and large files; the own
# palettes against the fixed one; the load times of the PC-BASIC programs in PC-BASIC.
bench: build
	@bash scripts/install-deps bench
	$(BUILD)/quorvel_bench
	/usr/bin/python3 bench/end-to-end $(BUILD)
	/usr/bin/python3 bench/prep-quality --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/prep-vs-tools --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/prep-hostile --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/palette-quality --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/make-batch $(BUILD)
	/usr/bin/python3 bench/pcbasic-load --qvl $(BUILD)/qvl

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ) $(BUILD_WEB)
