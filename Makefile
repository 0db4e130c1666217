# The two set-up commands (see README.md): `make run` and `make test`.
# `make bench` builds and runs the benchmarks.

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: run test bench deps

deps:
	@scripts/install-deps

run: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)
	build/release/bin/vantry --help

test: deps
	cmake -S . -B build/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS)
	cd build/debug && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVANTRY_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	build/bench/bin/vantry-bench
