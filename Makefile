# The two set-up commands: `make run` builds and starts Vemo, `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

deps:
	scripts/install-deps

configure: deps
	cmake --preset default

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program: the tests and benchmarks are built by `make test` and `make bench`.
run: configure
	cmake --build $(BUILD_DIR) --target vemo -j $(JOBS)
	scripts/run-vemo $(BUILD_DIR)

test: build
	scripts/run-tests $(BUILD_DIR)

bench: build
	scripts/run-bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
