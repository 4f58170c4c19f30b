# The two set-up commands: `make run` and `make test`.
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := fuzz-build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# More CMake options for every configure, for example
# CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
CMAKE_FLAGS ?=

.PHONY: all build build-deps run test test-tools unit asan check-bare-build check-layers fuzz check-fuzz bench kill-saves kill-tosses hostile format check-format demo pictures deb check-package check-fresh-install clean

all: build

# The two programs, which need only a C++ compiler and CMake; no test.
build: build-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSCRIV_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target scrivlet scrivcfg

# Builds the door and starts it in local mode in demo/ (made on first use).
run: build demo
	cd demo && ../$(BUILD)/scrivlet /L

demo:
	@./scripts/make-demo demo

# Every test: the test tools installed, a normal build, one with
# AddressSanitizer and UndefinedBehaviorSanitizer, the formatting and layer
# checks, the fuzz targets built with clang and run briefly, a fresh copy
# built and run with only a compiler and CMake, and the Debian package
# built, checked, installed, run and purged.
test: test-tools unit asan check-format check-layers check-fuzz check-bare-build check-package

test-tools:
	@./scripts/install-test-tools

# The libraries the programs are built with (libtelnet), when missing.
build-deps:
	@./scripts/install-build-deps

unit: build-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSCRIV_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

asan: build-deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSCRIV_SANITIZE=ON -DSCRIV_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

check-bare-build:
	@./scripts/check-bare-build

# The Debian package, built from a copy of the source in build-deb/; prints
# the .deb's path (build-deb/scrivlet_<version>_<arch>.deb).
deb:
	@./scripts/make-deb

# Builds the package, checks it with lintian, installs it, runs what it
# installed, and removes and purges it again.
check-package:
	@./scripts/check-package

# A minimal Debian root made with debootstrap (make and git only), where
# the README's make run must reach the wall and make test pass
# (CHECK_FRESH_FLAGS=--package: the package check alone). Needs root and a
# Debian mirror; slow, so not part of make test.
CHECK_FRESH_FLAGS ?=
check-fresh-install:
	@./scripts/check-fresh-install $(CHECK_FRESH_FLAGS)

# Which folder includes which; fails on an include against the layers.
check-layers:
	@./scripts/check-layers

# The fuzz targets, built with clang and run briefly (FUZZ_SECONDS each,
# 20 unless told), growing their corpora in $(FUZZ_BUILD)/corpus/.
fuzz: build-deps
	@JOBS=$(JOBS) ./scripts/run-fuzz $(FUZZ_BUILD)

# The quick form for make test: the same build, then FUZZ_RUNS inputs for
# each target (2000 unless told) from an empty start.
check-fuzz: build-deps
	@JOBS=$(JOBS) FUZZ_RUNS=$(or $(FUZZ_RUNS),2000) ./scripts/run-fuzz $(FUZZ_BUILD)

bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target picture_bytes
	@./bench/run

# Kills saving doors at random moments and checks the wall and the log
# after each round (slow; not part of make test). ROUNDS and SECONDS bound it.
kill-saves: build
	@./bench/kill-saves $(or $(ROUNDS),100) $(or $(SECONDS),150)

# The same for tosses and posting doors on an echomail network: packets from
# a second board's door tossed, postings exported, every run killed at random
# calls, then checked for lost or doubled messages (slow; not part of make
# test). ROUNDS and SECONDS bound it.
kill-tosses: build
	@./bench/kill-tosses $(or $(ROUNDS),60) $(or $(SECONDS),300)

# Hostile callers (floods, long telnet subnegotiations, cooked keys), doors
# killed inside saves, a log renamed away every 2 ms and planted links, round
# after round, with the wall and the log checked after each (slow; not part
# of make test). ROUNDS and SECONDS bound it.
hostile: build
	@./bench/hostile $(or $(ROUNDS),60) $(or $(SECONDS),120)

# The README's pictures of every screen, drawn from the programs' bytes
# into docs/pictures/ (needs ansilove, and RIPTERM_TREE and riprender for the
# RIP ones; PICTURES_FLAGS=--ansi-only draws only the others). Not part of
# make test.
pictures: build
	@./scripts/render-screens $(PICTURES_FLAGS)

format:
	@git ls-files --cached --others --exclude-standard '*.cc' '*.h' | xargs -r clang-format -i

check-format:
	@./scripts/check-format

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-deb
