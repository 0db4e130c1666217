# Build options that instrument every target of the build.

# AddressSanitizer and UndefinedBehaviorSanitizer (`make test-asan`). Any
# undefined behaviour aborts, so that it fails the test that reached it.
# -O1 keeps the instrumented suite fast enough to run in CI on every change.
# gcc's instrumentation makes -Wmaybe-uninitialized report moves of Qt
# containers out of variants that are initialised; the plain builds keep it.
# The vptr check alone recovers, so that tests/sanitizers/ubsan.supp can
# take back its false reports; UBSAN_OPTIONS' halt_on_error still ends the
# test at any other.
if(VANTRY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=vptr
                      -fno-omit-frame-pointer -O1 $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer executables (`make fuzz`): coverage for the fuzzer and address
# checks in every module a target reaches.
if(VANTRY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTRY_FUZZ needs clang (CXX=clang++)")
  endif()
  if(VANTRY_SANITIZE)
    message(FATAL_ERROR "VANTRY_FUZZ already builds with the sanitizers; leave VANTRY_SANITIZE off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
