/*
 * Checks the tooltip, address, initials and picture URL that the avatars show for a commit's
 * author and committer and for the repository's own user. The fixture writes commits straight into
 * the object store and reads them back through the library, so that odd spacing and chosen dates
 * arrive unchanged. Expected dates come from the shared date formatter. One test reads the same
 * values on a second thread, where just the combined tooltip is answered.
 */
#include "GitCore/git/AvatarFormatters.h"
#include "GitCore/git/Repository.h"
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"
#include "GitKit/historyview/avatars/UserAvatarInfo.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <thread>

using namespace vantry;

namespace {

using vantry::test::S;

// Commits written as raw objects, so that each test chooses author and
// committer lines exactly (spaces, case, dates). libgit2 refuses a commit
// without either line, so that case cannot reach these descriptions.
class CommitAvatarInfoTest : public ::testing::Test {
 protected:
  // A tree object of zero bytes is a valid tree without entries. Writing it once gives every
  // commit below a tree to name, without any real files in it.
  void SetUp() override {
    repo.writeBytes(S("empty"), QByteArray());
    emptyTree = repo.git({S("hash-object"), S("-t"), S("tree"), S("-w"), S("empty")});
    repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
  }

  // Takes each line as "Name <address> seconds zone". The text follows git's commit format: the
  // tree, author and committer headers, a blank line that ends them, then the message.
  Commit commit(const QString& authorLine, const QString& committerLine) {
    QString text = S("tree ") + emptyTree + QLatin1Char('\n');
    text += S("author ") + authorLine + S("\ncommitter ") + committerLine + QLatin1Char('\n');
    text += S("\nmessage\n");
    // The same file is overwritten on each call. Earlier commits are not affected, since `-w` has
    // already stored them as objects.
    repo.writeFile(S("object"), text);
    // `--literally` makes git store the bytes without its usual format checks, which the unusual
    // person lines could fail.
    const QString id =
        repo.git({S("hash-object"), S("-t"), S("commit"), S("-w"), S("--literally"), S("object")});
    std::optional<Commit> found = repository->commit(*OID::fromUnsafeRawValue(id));
    EXPECT_TRUE(found);
    return *found;
  }

  // Builds the expected text with the shared formatter, so no date in a fixed locale or time zone
  // has to be written into the tests.
  static QString dated(const QString& person, qint64 seconds) {
    return person + S("\n") +
           AvatarFormatters::shared().dateFormatter().string(QDateTime::fromSecsSinceEpoch(seconds));
  }

  test::GitRepo repo;
  QString emptyTree;
  std::shared_ptr<Repository> repository;
};

TEST_F(CommitAvatarInfoTest, CombinedTooltipShowsBothPeopleOnlyWhenTheyDiffer) {
  const QString ada = S("Ada Lovelace <ada@example.com>");
  const QString bob = S("Bob Stone <bob@example.com>");
  struct Case {
    const char* name;
    QString author, committer, expected;
  };
  // The second row has one person but two dates, 100 and 200 seconds. A different date alone is
  // enough for both blocks to appear, as after an amended commit.
  const std::vector<Case> cases = {
      {"same person, same date", ada + S(" 100 +0000"), ada + S(" 100 +0000"), dated(ada, 100)},
      {"same person, amended later", ada + S(" 100 +0000"), ada + S(" 200 +0000"),
       S("Author:\n") + dated(ada, 100) + S("\n\nCommitter:\n") + dated(ada, 200)},
      {"another committer", ada + S(" 100 +0000"), bob + S(" 100 +0000"),
       S("Author:\n") + dated(ada, 100) + S("\n\nCommitter:\n") + dated(bob, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommitAvatarInfo info(AvatarType::combined, commit(c.author, c.committer));
    EXPECT_EQ(info.tooltip(), c.expected);
    EXPECT_TRUE(info.hasTooltip());
  }
}

TEST_F(CommitAvatarInfoTest, EachKindAnswersItsOwnSignature) {
  // The spaces are deliberate. Those inside the angle brackets are dropped from the address, whose
  // capitals stay. The name keeps its double space, and the empty word between the two spaces adds
  // no letter, so the initials are "AL".
  const Commit both =
      commit(S("Ada  Lovelace < Ada@Example.COM > 100 +0000"), S("Bob Stone <bob@example.com> 200 +0000"));
  const Commit noEmail = commit(S("Cher <> 100 +0000"), S("Cher <> 100 +0000"));
  struct Case {
    const char* name;
    AvatarType type;
    Commit commit;
    std::optional<QString> email, initials, tooltip;
  };
  const std::vector<Case> cases = {
      {"author", AvatarType::author, both, S("Ada@Example.COM"), S("AL"),
       dated(S("Ada  Lovelace <Ada@Example.COM>"), 100)},
      {"committer", AvatarType::committer, both, S("bob@example.com"), S("BS"),
       dated(S("Bob Stone <bob@example.com>"), 200)},
      {"combined takes the author", AvatarType::combined, both, S("Ada@Example.COM"), S("AL"), std::nullopt},
      {"empty address", AvatarType::author, noEmail, S(""), S("C"), dated(S("Cher <>"), 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommitAvatarInfo info(c.type, c.commit);
    EXPECT_EQ(info.email(), c.email);
    EXPECT_EQ(info.initials(), c.initials);
    // The combined tooltip depends on both people and has its own test above, so its row leaves
    // the field empty and is passed over here.
    if (c.type != AvatarType::combined) {
      EXPECT_EQ(info.tooltip(), c.tooltip);
      EXPECT_EQ(info.hasTooltip(), c.tooltip.has_value());
    }
    if (c.email) {
      // For the row with the empty address this gives just "avatar-".
      EXPECT_EQ(info.avatarIdentifier(), S("avatar-") + *c.email);
    } else {
      EXPECT_EQ(info.avatarURL(), std::nullopt);
      EXPECT_EQ(info.avatarIdentifier(), QString());
    }
  }
  EXPECT_EQ(CommitAvatarInfo(AvatarType::author, both).avatarURL(), QUrl(S("avatar://Ada@Example.COM")));
}

TEST_F(CommitAvatarInfoTest, WithoutCommitThereIsNobody) {
  const CommitAvatarInfo info(AvatarType::combined, std::nullopt);
  // The tooltip is an empty string here, while the address, initials and URL have no value at all.
  // Callers that test for a missing value see a difference.
  EXPECT_EQ(info.tooltip(), QString());
  EXPECT_FALSE(info.hasTooltip());
  EXPECT_EQ(info.email(), std::nullopt);
  EXPECT_EQ(info.initials(), std::nullopt);
  EXPECT_EQ(info.avatarURL(), std::nullopt);
}

TEST_F(CommitAvatarInfoTest, OffTheMainThreadOnlyTheCombinedTooltipIsRead) {
  const Commit both =
      commit(S("Ada Lovelace <ada@example.com> 100 +0000"), S("Ada Lovelace <ada@example.com> 100 +0000"));
  const CommitAvatarInfo author(AvatarType::author, both);
  const CommitAvatarInfo combined(AvatarType::combined, both);
  // The starting values differ from the expected ones, so a pass shows that the thread really
  // wrote each of them.
  std::optional<QString> authorTooltip = S("unset"), authorEmail = S("unset"), combinedTooltip;
  QString identifier = S("unset");
  bool hasTooltip = true;
  // Joined at once, so all writes are finished before the main thread reads the results.
  std::thread([&] {
    authorTooltip = author.tooltip();
    authorEmail = author.email();
    identifier = author.avatarIdentifier();
    hasTooltip = author.hasTooltip();
    combinedTooltip = combined.tooltip();
  }).join();
  EXPECT_EQ(authorTooltip, std::nullopt);
  EXPECT_EQ(authorEmail, std::nullopt);
  EXPECT_EQ(identifier, QString());
  EXPECT_FALSE(hasTooltip);
  EXPECT_EQ(combinedTooltip, dated(S("Ada Lovelace <ada@example.com>"), 100));
}

TEST_F(CommitAvatarInfoTest, UserAvatarFollowsTheRepositoryConfiguration) {
  const UserAvatarInfo nobody(nullptr);
  EXPECT_FALSE(nobody.hasTooltip());
  EXPECT_EQ(nobody.tooltip(), QString());
  EXPECT_EQ(nobody.email(), std::nullopt);

  // Made before the name and address are configured. The values below are therefore looked up when
  // asked for and not kept from construction.
  const UserAvatarInfo user(repository);
  EXPECT_TRUE(user.hasTooltip());
  repo.git({S("config"), S("user.name"), S("Grace Hopper")});
  repo.git({S("config"), S("user.email"), S("grace@example.com")});
  EXPECT_EQ(user.tooltip(), S("Grace Hopper\ngrace@example.com"));
  EXPECT_EQ(user.initials(), S("GH"));
  EXPECT_EQ(user.avatarURL(), QUrl(S("avatar://grace@example.com")));
}

}  // namespace
