# The two set-up commands: `make run` and `make test`.
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := fuzz-build
JOBS ?= $(shell nproc)

.PHONY: all build run test test-tools unit asan fuzz bench format check-format demo clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# Builds the door and starts it in local mode in demo/ (made on first use).
run: build demo
	cd demo && ../$(BUILD)/scrivlet /L

demo:
	@./scripts/make-demo demo

# Every test: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the formatting check.
test: test-tools unit asan check-format

test-tools:
	@./scripts/install-test-tools

unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSCRIV_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The fuzz targets, built with clang and run briefly.
fuzz:
	@./scripts/run-fuzz $(FUZZ_BUILD)

bench: build
	@./bench/run

format:
	@git ls-files --cached --others --exclude-standard '*.cc' '*.h' | xargs -r clang-format -i

check-format:
	@./scripts/check-format

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
