# The two set-up commands (see README.md): `make run` and `make test`.
# `make test-whole` runs each test executable of the same build whole and
# shuffled; `make bench` builds and runs the benchmarks; `make test-asan`
# runs every test under AddressSanitizer and UndefinedBehaviorSanitizer;
# `make fuzz` builds the libFuzzer targets with clang; `make bench-build`
# builds the benchmarks without running them. `make install`
# installs the release build's programs under PREFIX (/usr/local unless
# given; DESTDIR stages them), `make uninstall` removes what it installed,
# and `make package` makes a Debian package of them in build/release.

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
# The sanitizer and fuzz builds compile everything again: through ccache
# when there is one.
CCACHE := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# For every process of the sanitizer run, the services that tests start
# included (they inherit the environment). Reports go to the output of the
# test that ran them; a leak is suppressed only in tests/sanitizers/lsan.supp.
# Allocations are unwound in full, so that a suppression can name the
# library function that made them; tests/sanitizers/<program>.asan-options
# changes that for one program: the highlighting service runs Python, too
# slow for its tests when each allocation is unwound through DWARF.
SANITIZERS := $(CURDIR)/tests/sanitizers
SANITIZER_ENV := \
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:strict_string_checks=1:include_if_exists=$(SANITIZERS)/%b.asan-options \
  LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(SANITIZERS)/ubsan.supp

.PHONY: run test test-whole test-asan bench bench-build fuzz deps programs install uninstall package

PREFIX ?= /usr/local

deps:
	@scripts/install-deps

# Only what runs is built: the programs, not the tests.
programs: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target VantryPrograms

run: programs
	build/release/bin/Vantry

install: programs
	cmake --install build/release --prefix $(PREFIX)

# Removes what the last install recorded, and the folders of Vantry's own
# that it leaves empty; shared folders stay.
uninstall:
	@test -f build/release/install_manifest.txt || { echo 'Nothing was installed from build/release' >&2; exit 1; }
	xargs -d '\n' rm -f -- < build/release/install_manifest.txt
	sed -n 's,^\(.*/vantry\)/[^/]*$$,\1,p' build/release/install_manifest.txt | sort -u | \
	  xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	-update-mime-database $(DESTDIR)$(PREFIX)/share/mime 2>/dev/null
	-update-desktop-database $(DESTDIR)$(PREFIX)/share/applications 2>/dev/null
	@# Caches of nothing: the type database with no type left, the entries'
	@# index with no entry left.
	@share=$(DESTDIR)$(PREFIX)/share; \
	if [ -d "$$share/mime" ] && [ -z "$$(ls -A "$$share/mime/packages" 2>/dev/null)" ]; then rm -rf "$$share/mime"; fi; \
	if [ -d "$$share/applications" ] && ! ls "$$share/applications" | grep -q '\.desktop$$'; then \
	  rm -f "$$share/applications/mimeinfo.cache"; rmdir --ignore-fail-on-non-empty "$$share/applications"; fi

package: programs
	cd build/release && cpack -G DEB

test: deps
	cmake -S . -B build/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS)
	cd build/debug && ctest --output-on-failure -j $(JOBS)

# CTest runs each test in a process of its own; this runs each test
# executable of build/debug once more, whole and shuffled, with CTest's
# environment, so that a test that passes only alone, or only after
# another, fails. The seed is fixed so that a red run can be repeated; each
# executable is bounded in time.
TEST_WHOLE_SEED ?= 1
test-whole: deps
	cmake -S . -B build/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS)
	scripts/test-whole build/debug --seed $(TEST_WHOLE_SEED) --timeout 600 --jobs $(JOBS)

# The build runs the test executables too (to list their tests), so it gets
# the options as well. ccache must not rewrite source paths: tests find
# their data through __FILE__. A hang (a report printed while the process
# exits can deadlock) fails its test after 5 minutes. A service that a
# passing test started can report and die unseen by the test: the run fails
# on any report in the whole log.
# clang's runtime, not gcc 12's: gcc's holds none of its allocator's locks
# across fork, so a child forked while another thread allocates (the
# highlighting service's lexer workers) could wait on them for good.
test-asan: deps
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DVANTRY_SANITIZE=ON $(CCACHE)
	CCACHE_BASEDIR= $(SANITIZER_ENV) cmake --build build/asan -j $(JOBS)
	cd build/asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300
	@if grep -n 'SUMMARY: [A-Za-z]*Sanitizer' build/asan/Testing/Temporary/LastTest.log; then \
	  echo 'Sanitizer reports in build/asan/Testing/Temporary/LastTest.log' >&2; exit 1; fi

bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVANTRY_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	build/bench/bin/vantry-bench

# The benchmarks in the tests' own tree, built and not run: CI's check that
# none has stopped compiling. Their figures come from `make bench`.
BENCH_TARGETS := vantry-bench vantry-bench-ui vantry-pictures
bench-build: deps
	cmake -S . -B build/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVANTRY_BUILD_BENCH=ON
	cmake --build build/debug -j $(JOBS) --target $(BENCH_TARGETS)

fuzz: deps
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DVANTRY_FUZZ=ON $(CCACHE)
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
