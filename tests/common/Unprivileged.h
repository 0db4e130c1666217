#pragma once

namespace vantry::test {

// The superuser may read and write every file, so a test of what a user may
// not read or write proves nothing run as root, as CI runs. Such a test runs
// its body once more, in a new process of the unprivileged user "nobody"
// (the test executable again, given this test alone), and takes that run's
// result as its own.
enum class UnprivilegedRun {
  here,          // this process is unprivileged: run the body
  ranElsewhere,  // the body ran in the child, and its result is reported
  impossible,    // no unprivileged process could run this executable here
};
UnprivilegedRun runUnprivileged();

}  // namespace vantry::test

// At the top of such a test's body.
#define VANTRY_TEST_AS_UNPRIVILEGED_USER()                                                     \
  switch (::vantry::test::runUnprivileged()) {                                                 \
    case ::vantry::test::UnprivilegedRun::ranElsewhere:                                        \
      return;                                                                                  \
    case ::vantry::test::UnprivilegedRun::impossible:                                          \
      GTEST_SKIP() << "run as the superuser, and no unprivileged user can run this test here"; \
    case ::vantry::test::UnprivilegedRun::here:                                                \
      break;                                                                                   \
  }
