# Thin wrapper around CMake so that the README can give one-line commands.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# make install: where the files go (PREFIX) and the staging root (DESTDIR).
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build check test asan tsan fuzz demo bench install package clean deps windows windows-test

all: build

deps:
	@scripts/ensure-deps.sh

# The optimised program alone: build/quorvale. No test library needed, and
# no fault hook of the tests (a build dir that make check used is turned back).
build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF -DQUORVALE_FAULT_HOOK=OFF >/dev/null
	@cmake --build build -j $(JOBS) --target quorvale

# Release tests, then the same tests under ASan + UBSan; one closing line
# "N passed, M failed" over both.
check:
	@JOBS=$(JOBS) scripts/check.sh

test:
	@JOBS=$(JOBS) scripts/check.sh release

asan:
	@JOBS=$(JOBS) scripts/check.sh asan

# The concurrent code's tests and whole runs on 1, 2 and 15 jobs under
# ThreadSanitizer (build-tsan/).
tsan:
	@JOBS=$(JOBS) scripts/check.sh tsan

install: build
	@cmake -S . -B build -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@DESTDIR="$(DESTDIR)" cmake --install build

# Removes what the last `make install` of this tree put in place (give it
# the same DESTDIR), as build/install_manifest.txt lists it.
.PHONY: uninstall
uninstall:
	@scripts/uninstall.sh build/install_manifest.txt "$(DESTDIR)"

# A Debian package of the install tree under /usr: build-package/package/*.deb
package: deps
	@scripts/ensure-deps.sh dpkg-dev file
	@cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build build-package -j $(JOBS) --target quorvale
	@cd build-package && cpack -G DEB >/dev/null
	@ls build-package/package/*.deb

# The Windows program, cross-built with MinGW-w64: build-windows/quorvale.exe
# (static; SQLite from Debian's source package, see
# scripts/sqlite-amalgamation.sh).
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev tcl
windows: deps
	@scripts/ensure-deps.sh $(WINDOWS_PACKAGES)
	@scripts/sqlite-amalgamation.sh build-windows/sqlite
	@cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DQUORVALE_SQLITE_AMALGAMATION=$(CURDIR)/build-windows/sqlite >/dev/null
	@cmake --build build-windows -j $(JOBS) --target quorvale

# The unit tests of the Windows build, run under Wine by ctest; one closing
# line "N passed, M failed, K skipped" (scripts/check-windows.sh).
windows-test: deps
	@JOBS=$(JOBS) scripts/check-windows.sh

# Builds the program, runs it on a scratch copy of examples/demo-board and
# shows the main bulletin (through less -R on a terminal).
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
	rm -rf build build-asan build-tsan build-fuzz build-package build-windows demo-run
