# Frettle: `make run` installs what is needed, builds and plays the demo song;
# `make test` builds and runs the test suite.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DFRETTLE_WERROR=ON
endif

.PHONY: all setup configure build run test test-asan test-tsan clean

all: build

setup:
	bash scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run-demo $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The suite under AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer.
test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DFRETTLE_SANITIZE=address,undefined -DFRETTLE_BENCH=OFF"

test-tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="$(CMAKE_FLAGS) -DFRETTLE_SANITIZE=thread -DFRETTLE_BENCH=OFF"

clean:
	rm -rf build build-asan build-tsan
