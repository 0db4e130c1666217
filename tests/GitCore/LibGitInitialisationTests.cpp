#include "GitCore/git/LibGitInitialisation.h"

#include <git2.h>
#include <libssh2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vantry;

namespace {

// A hashed known-hosts entry as OpenSSH writes it: the salt, then the
// HMAC-SHA1 of "git.example.org" under it, so that matching a host name
// computes an HMAC through libssh2's crypto library.
constexpr const char* kHashedHost =
    "|1|AQIDBAUGBwgJCgsMDQ4PEBESExQ=|OzDarj42Xh1Hhl9gCjlFcBGXeZY= ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQC7\n";
constexpr const char* kKnownKey = "AAAAB3NzaC1yc2EAAAADAQABAAAAgQC7";
constexpr const char* kOtherKey = "AAAAB3NzaC1yc2EAAAADAQABAAAAgQC8";

// Run in a process of its own, so that no other test's set-up of libgit2 or
// libssh2 came first: the number of checks that failed, each told on
// stderr.
int sshChecksAfterSetUps() {
  int failures = 0;
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  };
  // Set up, torn down and set up again, as repositories come and go.
  const int first = initialiseLibGit();
  if (initialiseLibGit() != first + 1) fail("set-ups are counted as libgit2 counts them");
  git_libgit2_shutdown();
  git_libgit2_shutdown();
  if (initialiseLibGit() != first) fail("a set-up after a tear-down counts as before it");

  LIBSSH2_SESSION* session = libssh2_session_init();
  if (!session) {
    fail("an SSH session can be made");
    return failures;
  }
  LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(session);
  if (!hosts || libssh2_knownhost_readline(hosts, kHashedHost, std::strlen(kHashedHost),
                                           LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0) {
    fail("the hashed entry reads");
  } else {
    struct Case {
      const char* name;
      const char* host;
      const char* key;
      int expected;
    };
    const std::vector<Case> cases{
        {"the hashed host with its key", "git.example.org", kKnownKey, LIBSSH2_KNOWNHOST_CHECK_MATCH},
        {"the hashed host with another key", "git.example.org", kOtherKey, LIBSSH2_KNOWNHOST_CHECK_MISMATCH},
        {"another host", "other.example.org", kKnownKey, LIBSSH2_KNOWNHOST_CHECK_NOTFOUND},
    };
    for (const Case& c : cases) {
      const int found = libssh2_knownhost_check(
          hosts, c.host, c.key, std::strlen(c.key),
          LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_BASE64 | LIBSSH2_KNOWNHOST_KEY_SSHRSA,
          nullptr);
      if (found != c.expected) fail(c.name);
    }
  }
  if (hosts) libssh2_knownhost_free(hosts);
  libssh2_session_free(session);
  git_libgit2_shutdown();
  return failures;
}

}  // namespace

// libssh2 is set up without its crypto library's start-up step; what SSH
// needs of that library must still work, here the HMAC that matches a
// hashed known host.
TEST(LibGitInitialisationDeathTest, SshCryptoWorksAfterTheApplicationsSetUps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(sshChecksAfterSetUps()), ::testing::ExitedWithCode(0), "");
}
