/*
 * Reads HEAD's reflog from scratch repositories and compares entries with what git reports for the
 * same repository. Entries come newest first, so index 0 is the latest move of HEAD. The last test
 * needs no repository: it builds entries by hand and changes one field at a time to show what
 * equality takes in.
 */
#include "GitCore/git/Reference.h"
#include "GitCore/git/Reflog.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// The lookup and the read of the log share one hold of the lock, so no other holder can come
// between them. The log comes back by value and is used after the lock is let go.
std::optional<Reflog> headReflog(const std::shared_ptr<Repository>& repository) {
  return repository->withLock([&] { return repository->lookupReference(S("HEAD"))->unlockedReflog(); });
}

}  // namespace

TEST(Reflog, FirstCommitEntry) {
  test::GitRepo repo;
  const QString commit = repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const std::optional<Reflog> reflog = headReflog(repository);
  ASSERT_TRUE(reflog);
  EXPECT_EQ(reflog->name(), S("reflog"));

  const std::optional<ReflogEntry> entry = reflog->entry(0);
  ASSERT_TRUE(entry);
  // A first commit has no predecessor, so the entry starts from the zero id, which is a set value
  // and not an absent one.
  EXPECT_EQ(entry->previousOID(), OID::zero());
  EXPECT_EQ(entry->updatedOID()->rawValue(), commit);
  EXPECT_EQ(entry->message(), S("commit (initial): one"));
  ASSERT_TRUE(entry->committer());
  EXPECT_EQ(entry->committer()->name(), repo.git({S("log"), S("-1"), S("--format=%cn")}));
  EXPECT_EQ(entry->committer()->email(), repo.git({S("log"), S("-1"), S("--format=%ce")}));
  EXPECT_EQ(entry->committer()->date()->toSecsSinceEpoch(),
            repo.git({S("log"), S("-1"), S("--format=%ct")}).toLongLong());
  // One commit makes one entry; an index past the end gives nothing rather than an error.
  EXPECT_FALSE(reflog->entry(1));

  EXPECT_EQ(*entry, *headReflog(repository)->entry(0)) << "two reads of one line are equal";
}

TEST(Reflog, CheckoutMessageIsNewest) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("one"));
  // Creating and checking out the branch leaves HEAD on the same commit, yet adds a line to its
  // log, newer than the one for the commit.
  repo.git({S("checkout"), S("-q"), S("-b"), S("feature")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const std::optional<Reflog> reflog = headReflog(repository);
  ASSERT_TRUE(reflog);
  const QString expected = S("checkout: moving from main to feature");
  EXPECT_EQ(reflog->entry(0)->message(), expected);
  EXPECT_EQ(reflog->newestMessage(), expected);
  EXPECT_EQ(repository->withLock([&] { return reflog->unlockedNewestMessage(); }), expected);
}

TEST(Reflog, EntryEquality) {
  const OID a = *OID::fromUnsafeRawValue(S("1111111111111111111111111111111111111111"));
  const OID b = *OID::fromUnsafeRawValue(S("2222222222222222222222222222222222222222"));
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  const Signature signer(S("n"), S("e"), when);
  const ReflogEntry entry(a, b, S("m"), signer);
  struct Case {
    const char* name;
    ReflogEntry other;
    bool equal;
  };
  // Each row but the first differs from entry in one field, and an absent value counts as
  // different from a set one. One second in the committer's time is enough.
  const std::vector<Case> cases = {
      {"same", ReflogEntry(a, b, S("m"), signer), true},
      {"committer time", ReflogEntry(a, b, S("m"), Signature(S("n"), S("e"), when.addSecs(1))), false},
      {"no committer", ReflogEntry(a, b, S("m"), std::nullopt), false},
      {"message", ReflogEntry(a, b, S("x"), signer), false},
      {"no message", ReflogEntry(a, b, std::nullopt, signer), false},
      {"previous", ReflogEntry(b, b, S("m"), signer), false},
      {"no updated", ReflogEntry(a, std::nullopt, S("m"), signer), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry == c.other, c.equal);
  }
  EXPECT_EQ(ReflogEntry(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
            ReflogEntry(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}
