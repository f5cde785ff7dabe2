# Two commands: `make run` converts the bundled sample, `make test` runs the whole suite.
# Both install the Debian packages they need first (scripts/install-deps).
JOBS ?= $(shell nproc)
BUILD := build
BUILD_SAN := build-sanitize

.PHONY: deps build build-sanitize run test bench conformance clean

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

bench: build
	$(BUILD)/quorvel_bench

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
