# Thin front for CMake and Ninja. Two build trees: the firmware (freestanding, linked for UEFI)
# and the host (Linux, sanitizers, unit tests over the fake UEFI); the benchmarks build a third, the host's
# without sanitizers and optimised like the firmware (-O2).
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
PY := /usr/bin/python3

FW_DIR := $(BUILD)/fw
HOST_DIR := $(BUILD)/host
BENCH_DIR := $(BUILD)/bench
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: all deps firmware host run run-online test unit system lint format screenshots bench fuzz clean

all: firmware

deps:
	@tools/deps.sh

$(FW_DIR)/build.ninja: | deps
	cmake -S . -B $(FW_DIR) $(CMAKE_COMMON) -DVORN_TARGET=firmware -DCMAKE_TOOLCHAIN_FILE=cmake/Firmware.cmake \
		-DVORN_IMAGE_DIR=$(abspath $(BUILD))

$(HOST_DIR)/build.ninja: | deps
	cmake -S . -B $(HOST_DIR) $(CMAKE_COMMON) -DVORN_TARGET=host -DCMAKE_BUILD_TYPE=Debug

$(BENCH_DIR)/build.ninja: | deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_COMMON) -DVORN_TARGET=host -DVORN_SANITIZE=OFF

firmware: deps $(FW_DIR)/build.ninja
	cmake --build $(FW_DIR) -j $(JOBS)
	cmake --build $(FW_DIR) --target flash-image -j $(JOBS)

host: deps $(HOST_DIR)/build.ninja
	cmake --build $(HOST_DIR) -j $(JOBS)

run: firmware
	$(PY) tools/run_pc.py

# The PC on a network of its own with a local update server (DHCP, DNS, HTTP) that offers build/firmware.fd.
run-online: firmware
	$(PY) tools/update_server.py

unit: host
	cd $(HOST_DIR) && ctest --output-on-failure -j $(JOBS)

# Each system test boots its own PC; they run side by side, one per core.
system: firmware
	$(PY) -m pytest -q -n auto tests/system

lint: deps
	tools/lint.sh

format:
	tools/lint.sh --fix

test: unit lint system
	@echo "make test: all checks passed"

screenshots: firmware host
	$(PY) tools/screenshots.py

bench: firmware $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) --target benchmarks -j $(JOBS)
	$(PY) tools/bench.py

fuzz: deps
	tools/fuzz.sh

clean:
	rm -rf $(BUILD)
