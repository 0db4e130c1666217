/*
 * Checks where a default signature gets its name and address and how signatures convert to and
 * from libgit2's structure. The configuration tests first remove the identity from the repository,
 * so that the global file in the test's own home, or its absence, decides the result. Conversion
 * keeps name, address and moment but not the time zone, and yields an empty handle where libgit2
 * could not accept the identity.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/git/Signature.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// A global configuration file of the test's own home, removed afterwards.
class GlobalConfigFile {
 public:
  // Replaces whatever the file held. A failure is reported with EXPECT because ASSERT returns from
  // the function, which a constructor does not allow.
  explicit GlobalConfigFile(const QByteArray& contents) : m_path(test::testHome() + S("/.gitconfig")) {
    QFile file(m_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
  }
  // Removed even when the test returns early, since the test without an identity relies on there
  // being no global one.
  ~GlobalConfigFile() { QFile::remove(m_path); }

 private:
  QString m_path;
};

// Takes the identity out of the repository's own configuration before opening it, so that a lookup
// has to go on to the global file.
std::shared_ptr<Repository> bareIdentityRepository(test::GitRepo& repo) {
  repo.git({S("config"), S("--unset"), S("user.name")});
  repo.git({S("config"), S("--unset"), S("user.email")});
  return Repository::make(repo.url(), false);
}

}  // namespace

TEST(Signature, DefaultSignaturePrefersTheRepositoryConfiguration) {
  GlobalConfigFile global("[user]\n\tname = Global Name\n\temail = global@example.com\n");
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = bareIdentityRepository(repo);
  ASSERT_TRUE(repository);
  // One second of slack, because a date kept in whole seconds can lie slightly before the moment
  // it was made.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  Signature signature = repository->defaultSignature();
  EXPECT_EQ(signature.name(), S("Global Name"));
  EXPECT_EQ(signature.email(), S("global@example.com"));
  ASSERT_TRUE(signature.date());
  EXPECT_GE(*signature.date(), before);

  // Only the name is set locally and the address still comes from the global file, so each key
  // falls back on its own. The change is made after opening and must still be seen.
  repo.git({S("config"), S("user.name"), S("Local Name")});
  signature = repository->defaultSignature();
  EXPECT_EQ(signature.name(), S("Local Name"));
  EXPECT_EQ(signature.email(), S("global@example.com"));
}

TEST(Signature, NoIdentityAnywhereGivesEmptyTextsAndNoGitSignature) {
  test::GitRepo repo;
  const std::shared_ptr<Repository> repository = bareIdentityRepository(repo);
  ASSERT_TRUE(repository);
  test::LogCapture log;
  const Signature signature = repository->defaultSignature();
  EXPECT_EQ(signature.name(), QString());
  EXPECT_EQ(signature.email(), QString());
  // The name is present but empty, which is not the same as a signature without a name.
  ASSERT_TRUE(signature.name().has_value());
  // Keys that are not set are no error, in either configuration.
  EXPECT_TRUE(log.libgitErrors().empty());
  // Cleared so that the next check sees only what the conversion logs. An empty identity gives no
  // handle, no message and no libgit2 error.
  log.clear();
  EXPECT_FALSE(signature.gitSignature());
  EXPECT_TRUE(log.messages().empty());
  EXPECT_EQ(git_error_last(), nullptr);
}

TEST(Signature, ConvertsToAndFromLibgit2) {
  // No repository is opened in this test, so it initialises libgit2 itself before the first call.
  git_libgit2_init();
  git_signature* raw = nullptr;
  // An offset far from any local zone: it is dropped on the way in and the
  // local zone's is written on the way out.
  ASSERT_EQ(git_signature_new(&raw, "Ann Example", "ann@example.com", 1700000123, 13 * 60 + 45), 0);
  // The handle takes over the raw pointer and frees it.
  LibGitHandle<git_signature> original(raw);
  const Signature signature(*original);
  EXPECT_EQ(signature.name(), S("Ann Example"));
  EXPECT_EQ(signature.email(), S("ann@example.com"));
  EXPECT_EQ(signature.date()->toSecsSinceEpoch(), 1700000123);

  const LibGitHandle<git_signature> back = signature.gitSignature();
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->name, "Ann Example");
  EXPECT_STREQ(back->email, "ann@example.com");
  EXPECT_EQ(back->when.time, 1700000123);
  // Qt counts the offset in seconds and libgit2 in minutes: 7200 becomes 120. It is the offset in
  // force now, which summer time can make different from the one at the signature's date.
  EXPECT_EQ(back->when.offset, QDateTime::currentDateTime().offsetFromUtc() / 60);

  // A signature without a date gets the time of conversion; the bounds leave room for the clock
  // moving on between the calls.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const LibGitHandle<git_signature> undated =
      Signature(S("A"), S("a@example.com"), std::nullopt).gitSignature();
  ASSERT_TRUE(undated);
  EXPECT_GE(undated->when.time, now - 1);
  EXPECT_LE(undated->when.time, now + 5);

  // libgit2 refuses angle brackets in a name because they delimit the address; a missing name
  // gives no handle either.
  EXPECT_FALSE(Signature(S("A <b>"), S("a@example.com"), std::nullopt).gitSignature());
  EXPECT_FALSE(Signature(std::nullopt, S("a@example.com"), std::nullopt).gitSignature());
  git_libgit2_shutdown();
}

TEST(Signature, EqualityComparesEveryField) {
  // Made in UTC so that the first case can compare it with the same moment in local time: dates
  // are equal by moment, not by how they are expressed.
  const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  const Signature base(S("A"), S("a@example.com"), date);
  struct Case {
    const char* name;
    Signature other;
    bool equal;
  };
  // Each unequal case changes one field only, so a comparison that left that field out would fail
  // under its name.
  const std::vector<Case> cases = {
      {"same", Signature(S("A"), S("a@example.com"), date.toLocalTime()), true},
      {"other date", Signature(S("A"), S("a@example.com"), date.addSecs(1)), false},
      {"no date", Signature(S("A"), S("a@example.com"), std::nullopt), false},
      {"no name", Signature(std::nullopt, S("a@example.com"), date), false},
      {"other e-mail", Signature(S("A"), S("b@example.com"), date), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base == c.other, c.equal);
  }
  // Absent fields equal each other, so two signatures without any data are the same.
  EXPECT_EQ(Signature(std::nullopt, std::nullopt, std::nullopt),
            Signature(std::nullopt, std::nullopt, std::nullopt));
}
