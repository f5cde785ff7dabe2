# Two commands: `make run` converts the bundled sample, `make test` runs the whole suite
# (`make fuzz` runs the fuzz targets).
# Both install the Debian packages they need first (scripts/install-deps).
JOBS ?= $(shell nproc)
BUILD := build
BUILD_SAN := build-sanitize
BUILD_FUZZ := build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps build build-sanitize run test bench conformance fuzz clean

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
	cmake --build $(BUILD) -j $(JOBS) --target quorvel
	bash scripts/run-sample $(BUILD)/quorvel

test: build build-sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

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
# palettes against the fixed one.
bench: build
	@bash scripts/install-deps bench
	$(BUILD)/quorvel_bench
	/usr/bin/python3 bench/end-to-end $(BUILD)
	/usr/bin/python3 bench/prep-quality --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/prep-vs-tools --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/prep-hostile --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/palette-quality --qvl $(BUILD)/qvl
	/usr/bin/python3 bench/make-batch $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
