# Frettle: `make run` installs what is needed, builds and plays the demo song;
# `make test` builds and runs the test suite.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DFRETTLE_WERROR=ON
endif

.PHONY: all setup configure build run test test-asan test-tsan fuzz clean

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

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, in its own build folder.
# .ci/lsan.supp names the system libraries that keep their memory to the end of the process.
test-asan:
	LSAN_OPTIONS="suppressions=$(CURDIR)/.ci/lsan.supp $$LSAN_OPTIONS" UBSAN_OPTIONS="print_stacktrace=1 $$UBSAN_OPTIONS" \
	  $(MAKE) test BUILD=build-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DFRETTLE_SANITIZE=address,undefined -DFRETTLE_BENCH=OFF"

# The threaded tests under ThreadSanitizer: only their programs are built, and each is run whole.
# .ci/tsan.supp holds suppressions for uninstrumented libraries, each with its reason.
TSAN_TESTS ?= playback_tests songbook_tests platform_qt_tests
TSAN_BUILD ?= build-tsan
test-tsan: setup
	cmake -S . -B $(TSAN_BUILD) -G Ninja $(CMAKE_FLAGS) -DFRETTLE_SANITIZE=thread -DFRETTLE_BENCH=OFF
	@have=$$(cmake --build $(TSAN_BUILD) --target help | sed -n 's/^\([A-Za-z0-9_]*\):.*/\1/p'); \
	tests=; for t in $(TSAN_TESTS); do \
	  if echo "$$have" | grep -qx "$$t"; then tests="$$tests $$t"; else echo "test-tsan: no $$t in this build (skipped)"; fi; \
	done; \
	[ -n "$$tests" ] || { echo "test-tsan: none of $(TSAN_TESTS) in this build" >&2; exit 1; }; \
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target $$tests || exit 1; \
	status=0; for t in $$tests; do \
	  exe=$$(find $(TSAN_BUILD) -name $$t -type f -perm -u+x | head -n 1); \
	  [ -n "$$exe" ] || { echo "test-tsan: $$t was not built" >&2; status=1; continue; }; \
	  echo "== $$t (ThreadSanitizer)"; \
	  QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="suppressions=$(CURDIR)/.ci/tsan.supp second_deadlock_stack=1 $$TSAN_OPTIONS" \
	    $$exe --gtest_brief=1 || status=1; \
	done; exit $$status

# Every libFuzzer target for FUZZ_SECONDS each (clang; corpus and findings under build-fuzz/).
FUZZ_SECONDS ?= 45
fuzz: setup
	bash scripts/fuzz all $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-fuzz
