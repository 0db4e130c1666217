#include "tests/common/Unprivileged.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace vantry::test {

namespace {

// Set in the child: the file it creates once it runs the body unprivileged,
// so that a filter that matched nothing is never taken for a pass.
constexpr const char* kMarkerVariable = "VANTRY_TEST_UNPRIVILEGED_MARKER";
// The child could not become the user, or could not start the executable.
constexpr int kCannotDrop = 125;
constexpr int kCannotStart = 126;
constexpr auto kBound = std::chrono::minutes(3);

}  // namespace

UnprivilegedRun runUnprivileged() {
  if (::geteuid() != 0) {
    if (const char* marker = std::getenv(kMarkerVariable)) {
      if (FILE* file = std::fopen(marker, "w")) std::fclose(file);
    }
    return UnprivilegedRun::here;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  char exe[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  const passwd* nobody = ::getpwnam("nobody");
  if (!info || length <= 0 || !nobody || nobody->pw_uid == 0) return UnprivilegedRun::impossible;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;

  // A folder the child may write its marker into.
  std::string folder = "/tmp/vantry-unprivileged-XXXXXX";
  if (!::mkdtemp(folder.data()) || ::chmod(folder.c_str(), 0777) != 0) return UnprivilegedRun::impossible;
  const std::string marker = folder + "/ran";

  // Everything the child needs is made before the fork: between fork and
  // exec a child of a threaded process may only make system calls. The
  // marker goes to the child's environment only: setting it in this
  // process's could move the environment's table under readers on other
  // threads.
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<char*> argv = {exe, const_cast<char*>(filter.c_str()), nullptr};
  const std::string markerEntry = std::string(kMarkerVariable) + "=" + marker;
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(const_cast<char*>(markerEntry.c_str()));
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
      ::_exit(kCannotDrop);
    ::execve(exe, argv.data(), envp.data());
    ::_exit(kCannotStart);
  }
  int status = 0;
  bool ended = false;
  if (child > 0) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!(ended = ::waitpid(child, &status, WNOHANG) == child) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
  }
  const bool ran = ::access(marker.c_str(), F_OK) == 0;
  ::unlink(marker.c_str());
  ::rmdir(folder.c_str());
  if (child < 0) return UnprivilegedRun::impossible;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!ended) {
    ADD_FAILURE() << "the run as user nobody did not end within three minutes";
  } else if (!ran) {
    // The user could not be taken, the executable or its folders are not
    // the user's to start, or the test set-up failed for that user: this
    // machine cannot run the test unprivileged.
    std::fprintf(stderr, "the run as user nobody never reached the test (exit status %d)\n", code);
    return UnprivilegedRun::impossible;
  } else if (code != 0) {
    ADD_FAILURE() << "the test failed when run as user nobody (exit status " << code
                  << "); its output is above";
  }
  return UnprivilegedRun::ranElsewhere;
}

}  // namespace vantry::test
