# The two commands a new user needs:
#   make run    set up, build, and start the launcher against the fake back end's demo catalogue
#   make test   set up, build, and run the whole test suite
# Variants: SANITIZE=address (ASan+UBSan) or SANITIZE=thread (TSan) build into build-<sanitizer>/.
#   make fuzz   build the fuzz targets with clang into build-fuzz/ and run each for FUZZ_SECONDS (300)
SANITIZE ?=
BUILD_DIR ?= build$(if $(SANITIZE),-$(SANITIZE))

.PHONY: run test build bench fuzz install-kill update-kill zip64-check

build:
	@prefix=$$(scripts/setup) && \
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_PREFIX_PATH="$$prefix" -DHALVANE_SANITIZE=$(SANITIZE) >/dev/null && \
	cmake --build $(BUILD_DIR)

test: build
	scripts/run-tests $(BUILD_DIR)

run: build
	scripts/run-demo $(BUILD_DIR)

# Benchmarks are built on demand and never gate the tests.
bench:
	@prefix=$$(scripts/setup) && \
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$$prefix" -DHALVANE_BUILD_BENCH=ON >/dev/null && \
	cmake --build build-bench

# Checks outside the default test run: an installation killed 20 times at random moments, and zip64
# packages over 4 GiB (about 10 GB free under /tmp for a few minutes).
install-kill: build
	cmake --build $(BUILD_DIR) --target install_probe
	bench/install_kill.sh $(BUILD_DIR)

# The update program killed 20 times at random moments of a launcher update's download and copy.
update-kill: build
	cmake --build $(BUILD_DIR) --target update_probe RVO-UpdateService
	bench/update_kill.sh $(BUILD_DIR)

zip64-check: build
	cmake --build $(BUILD_DIR) --target zip64_probe
	bench/zip64_check.sh $(BUILD_DIR)

# libFuzzer targets of tests/fuzz/ (clang from Debian, installed when missing); never part of `make test`,
# which runs their seed corpora and regressions as ordinary tests.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 2
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TARGETS="$(FUZZ_TARGETS)" scripts/run-fuzz
