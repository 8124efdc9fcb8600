# Thin wrapper around CMake so that the README can give one-line commands.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build check test asan fuzz demo bench clean deps test-deps

all: build

deps:
	@scripts/ensure-deps.sh

# What only the tests use (python3-jsonschema checks the JSON export).
test-deps:
	@scripts/ensure-deps.sh --tests

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS)

test: build test-deps
	@cd build && ctest --output-on-failure -j $(JOBS)

asan: deps test-deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

check: test asan

# Builds the program, runs it on a scratch copy of examples/demo-board and
# shows the main bulletin.
demo: build
	@scripts/demo.sh

# Runs every fuzz target for FUZZ_SECONDS seconds (default 60).
FUZZ_SECONDS ?= 60
fuzz:
	@JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_SECONDS)

# Generates a large board under bench-data/ (kept for the next run) and
# prints the time of each step, throughputs and peak memory of one run.
bench: deps
	@JOBS=$(JOBS) scripts/bench.sh

clean:
	rm -rf build build-asan build-fuzz demo-run
