/*
 * Checks how a libgit2 status becomes an exception, an optional or a log line, and how the helpers
 * around those calls lend string arrays and flag words. LibGitError::check throws on a nonzero
 * status, succeeded answers with a bool, and tryLibGit turns the thrown error into an empty
 * answer; the failures counted here each leave one entry in the log. The message comes from
 * libgit2's per-thread error slot, so a test that reads it keeps libgit2 set up throughout and
 * takes the message straight after the failing call. LogCapture collects the entries, and the
 * tests compare their number or exact text.
 */
#include "GitCore/git/GitOptionSet.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/OID.h"
#include "platform/Log.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <source_location>
#include <stdexcept>

using namespace vantry;

namespace {

// libgit2 must be initialised for its error slots; the test holds one
// initialisation for its own lifetime.
class LibGitScope {
 public:
  // libgit2 counts its set-ups, so this one nests with any other and the library stays up until
  // the matching last shutdown.
  LibGitScope() { git_libgit2_init(); }
  ~LibGitScope() { git_libgit2_shutdown(); }
};

}  // namespace

TEST(LibGitError, ZeroIsSuccessAndAnythingElseFails) {
  LibGitScope scope;
  test::LogCapture log;
  EXPECT_NO_THROW(LibGitError::check(0));
  EXPECT_TRUE(LibGitError::succeeded(0));
  EXPECT_TRUE(log.libgitErrors().empty());

  // A positive status, as a visitor's own return passes through, fails too;
  // without a libgit2 message the message is empty, never absent, even
  // with one left over from an earlier call that nobody checked.
  git_error_set_str(GIT_ERROR_INVALID, "left over");
  try {
    // The check also takes a callable and uses what it returns as the status, here 7.
    LibGitError::check([] { return 7; });
    FAIL() << "no error thrown";
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.code(), 7);
    ASSERT_TRUE(error.message().has_value());
    EXPECT_TRUE(error.message()->isEmpty());
  }
  // Comparing the whole list also proves that the two zero checks above logged nothing. The text
  // ends after the colon because the message is empty, so "left over" did not leak in.
  EXPECT_EQ(log.libgitErrors(),
            std::vector<QString>{QStringLiteral(
                "libgit error: LibGitError_ZeroIsSuccessAndAnythingElseFails_Test::TestBody (7): ")});
}

TEST(LibGitError, TryFormsAnswerInsteadOfThrowing) {
  LibGitScope scope;
  test::LogCapture log;
  const auto fails = [] { LibGitError::check(-1); };
  EXPECT_TRUE(tryLibGit([] {}));
  EXPECT_FALSE(tryLibGit(fails));
  EXPECT_EQ(tryLibGit([] { return 5; }), std::optional<int>(5));
  // The throw comes before the return, so the 5 is never reached and the answer is empty.
  EXPECT_EQ(tryLibGit([&] {
              fails();
              return 5;
            }),
            std::nullopt);
  // An optional result is not wrapped again.
  EXPECT_EQ(tryLibGit([] { return std::optional<int>(); }), std::nullopt);
  EXPECT_EQ(tryLibGit([] { return std::optional<int>(3); }), std::optional<int>(3));
  // Only LibGitError is answered; anything else still propagates.
  EXPECT_THROW(tryLibGit([] { throw std::runtime_error("other"); }), std::runtime_error);
  // Two of the calls above run the failing lambda, hence two entries; the runtime_error is not a
  // libgit2 failure and adds none.
  EXPECT_EQ(log.libgitErrors().size(), 2u) << "the failure sequence logs each failure once";
}

TEST(LibGitError, MissingObjectThrowsNotFoundAndClearsTheLastError) {
  test::GitRepo repo;
  LibGitScope scope;
  test::LogCapture log;
  // Declared after the scope, so it is destroyed before it: the handles must be freed while
  // libgit2 is still set up.
  LibGitHandle<git_repository> repository;
  ASSERT_EQ(git_repository_open(out(repository), repo.path().toUtf8().constData()), 0);
  // Forty hex digits make a well-formed id, so the lookup fails because the object is missing and
  // not because the id cannot be read.
  const OID missing = *OID::fromUnsafeRawValue(QStringLiteral("1234567890123456789012345678901234567890"));
  LibGitHandle<git_commit> commit;
  try {
    LibGitError::check(git_commit_lookup(out(commit), repository.get(), missing.get()));
    FAIL() << "no error thrown";
  } catch (const LibGitError& error) {
    EXPECT_EQ(error.code(), GIT_ENOTFOUND);
    ASSERT_TRUE(error.message().has_value());
    EXPECT_FALSE(error.message()->isEmpty());
  }
  EXPECT_FALSE(commit);
  // The thrown error already carries the message, so the check leaves the thread's slot empty for
  // the next call.
  EXPECT_EQ(git_error_last(), nullptr);

  // A second failure on the same thread reports its own message.
  LibGitHandle<git_object> object;
  EXPECT_FALSE(
      LibGitError::succeeded(git_revparse_single(out(object), repository.get(), "no-such-revision")));
  // One entry comes from the check that threw and one from succeeded, which logs a failure
  // although it only answers false.
  const std::vector<QString> errors = log.libgitErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0], errors[1]);
}

TEST(LibGitError, StrArrayLendsCopiesInOrder) {
  // An empty list still runs the body, with a count of zero.
  withGitStrArray({}, [](git_strarray& array) { EXPECT_EQ(array.count, 0u); });

  // What the body returns comes back from the call, so the count can be checked after the array is
  // gone.
  const size_t count =
      withGitStrArray({QStringLiteral("src/a.c"), QStringLiteral("dör/b.txt")}, [](git_strarray& array) {
        EXPECT_STREQ(array.strings[0], "src/a.c");
        // The strings are lent as UTF-8, in which ö is the two bytes C3 B6.
        EXPECT_STREQ(array.strings[1], "d\xc3\xb6r/b.txt");
        return array.count;
      });
  EXPECT_EQ(count, 2u);

  // The body's error passes through (the copies are freed on the way out,
  // which the sanitiser builds check).
  EXPECT_THROW(withGitStrArray({QStringLiteral("x")},
                               [](git_strarray&) -> int { throw std::runtime_error("body failed"); }),
               std::runtime_error);
}

namespace {

struct SubmoduleFlags : GitOptionSet<SubmoduleFlags, git_submodule_status_t> {
  using GitOptionSet::GitOptionSet;
};

}  // namespace

TEST(LibGitError, OptionSetsCarryLibgit2FlagWords) {
  // 0x2001 is the in-head bit 0x1 together with the untracked bit 0x2000, the same pair that is
  // built from libgit2's constants below.
  const SubmoduleFlags flags(std::int64_t(0x2001));
  EXPECT_EQ(static_cast<std::uint32_t>(flags.gitElement()), 0x2001u);
  EXPECT_EQ(SubmoduleFlags::fromGitElement(GIT_SUBMODULE_STATUS_WD_UNTRACKED).rawValue(), 0x2000);
  // An unsigned word is zero-extended.
  EXPECT_EQ(SubmoduleFlags::fromGitFlags(0xFFFFFFFFu).rawValue(), std::int64_t(0xFFFFFFFF));
  const SubmoduleFlags both = SubmoduleFlags::fromGitElement(GIT_SUBMODULE_STATUS_IN_HEAD) |
                              SubmoduleFlags::fromGitElement(GIT_SUBMODULE_STATUS_WD_UNTRACKED);
  EXPECT_EQ(both, flags);
  EXPECT_TRUE(both.contains(SubmoduleFlags::fromGitElement(GIT_SUBMODULE_STATUS_IN_HEAD)));
  // Subtracting a set clears its bits: 0x2001 without 0x1 leaves 0x2000.
  EXPECT_EQ(both - SubmoduleFlags::fromGitElement(GIT_SUBMODULE_STATUS_IN_HEAD),
            SubmoduleFlags::fromGitElement(GIT_SUBMODULE_STATUS_WD_UNTRACKED));
}

TEST(LibGitError, LogsWhatFailedWithoutThePath) {
  LibGitScope scope;
  test::LogCapture log;
  // Has to come before fromFailedCall, which writes the log entry.
  platform::Log::setPrivateShown(false);  // as it is outside tests
  const QByteArray missing = "/nonexistent-vantry-folder/private name";
  git_repository* repository = nullptr;
  const int status = git_repository_open(&repository, missing.constData());
  ASSERT_NE(status, 0);
  // Reads the message the failed open left behind, so no other libgit2 call may come between the
  // two.
  const LibGitError error = LibGitError::fromFailedCall(status);
  ASSERT_TRUE(error.message() && error.message()->contains(QString::fromLatin1(missing)));
  ASSERT_EQ(log.libgitErrors().size(), 1u);
  // Only the log hides the path; the error's own message keeps it. Building the expected text from
  // that message spares the test from repeating libgit2's wording.
  const QString expected =
      QStringLiteral("libgit error: LibGitError_LogsWhatFailedWithoutThePath_Test::TestBody (%1): ")
          .arg(status) +
      QString(*error.message()).replace(QString::fromLatin1(missing), QStringLiteral("<private>"));
  EXPECT_EQ(log.libgitErrors().front().toStdString(), expected.toStdString());
}

namespace vantry {
namespace {

// The location is taken inside the lambda, yet the name wanted is that of the function around it.
QString nameFromALambda() {
  return [] { return LibGitError::operationName(std::source_location::current()); }();
}

// The return type and the parameter both spell void(int), so the first parenthesis in the
// compiler's function name is not the one that opens the parameter list.
struct Probe {
  // Parentheses inside template arguments, before and after the name.
  static std::pair<QString, std::function<void(int)>> where(const std::function<void(int)>& = {}) {
    return {LibGitError::operationName(std::source_location::current()), {}};
  }
};

}  // namespace
}  // namespace vantry

TEST(LibGitError, NamesTheOperationAsAReaderWould) {
  struct Case {
    const char* name;
    QString operation;
    const char* expected;
  };
  // The locations are taken while this list is built, so the last case names this test's own body.
  const std::vector<Case> cases = {
      {"a lambda in a function", nameFromALambda(), "nameFromALambda"},
      {"template types around the name", Probe::where().first, "Probe::where"},
      {"a test body", LibGitError::operationName(std::source_location::current()),
       "LibGitError_NamesTheOperationAsAReaderWould_Test::TestBody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.operation.toStdString(), c.expected);
  }
}
