/*
 * Checks the order in which branches are listed and where the default branch name comes from. The
 * ordering tests make branch records without a repository and feed them to branchPrecedes, once
 * through a sort whose resulting names are compared, and once directly, over combinations of
 * records. The last test reads and sets the default name in the configuration of a real
 * repository.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/BranchOrder.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// The branches have a null repository, so the order can rest only on their names and on the
// arguments passed here.
QStringList sortedNames(const QStringList& names, bool remote, const std::optional<QString>& prefix,
                        const QString& defaultName, const std::optional<QString>& current) {
  std::vector<LazyCachedBranch> records;
  for (const QString& name : names) {
    std::optional<QString> remoteName;
    // The remote is what stands before the first slash: ORIGIN/main gives ORIGIN.
    if (remote) remoteName = name.section(QLatin1Char('/'), 0, 0);
    records.emplace_back(Branch(nullptr, name, remote), remoteName);
  }
  // A stable sort leaves records that compare equal in the order they were given, which keeps the
  // result predictable.
  std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
    return branchPrecedes(a, b, prefix, defaultName, current);
  });
  QStringList result;
  for (const auto& record : records) result.append(record.branch.name());
  return result;
}

}  // namespace

TEST(BranchOrder, LocalAndRemoteOrders) {
  const QString main = QStringLiteral("main");
  // The default branch leads and the current one follows, ahead of Alpha although dev sorts after
  // it.
  EXPECT_EQ(sortedNames({QStringLiteral("zeta"), QStringLiteral("dev"), QStringLiteral("Alpha"), main}, false,
                        Branch::localPrefix(), main, QStringLiteral("dev")),
            QStringList({main, QStringLiteral("dev"), QStringLiteral("Alpha"), QStringLiteral("zeta")}));
  // Digits compare as characters, not as numbers: at the third place 1 comes before 9, so rc10
  // precedes rc9.
  EXPECT_EQ(sortedNames({QStringLiteral("rc9"), QStringLiteral("rc10")}, false, Branch::localPrefix(), main,
                        std::nullopt),
            QStringList({QStringLiteral("rc10"), QStringLiteral("rc9")}));
  // For names that differ only in case, plain byte order would put Main first.
  EXPECT_EQ(sortedNames({QStringLiteral("main"), QStringLiteral("Main")}, false, std::nullopt,
                        QStringLiteral("x"), std::nullopt),
            QStringList({QStringLiteral("main"), QStringLiteral("Main")}));
  // The origin remote leads even when written in capitals, with the default branch first inside
  // it. The others ignore case: alpha precedes Backup, though a capital B has the lower character
  // code.
  EXPECT_EQ(sortedNames({QStringLiteral("Backup/a"), QStringLiteral("alpha/b"), QStringLiteral("ORIGIN/z"),
                         QStringLiteral("ORIGIN/main")},
                        true, std::nullopt, main, std::nullopt),
            QStringList({QStringLiteral("ORIGIN/main"), QStringLiteral("ORIGIN/z"), QStringLiteral("alpha/b"),
                         QStringLiteral("Backup/a")}));
}

TEST(BranchOrder, IsAStrictWeakOrdering) {
  // The default and the current branch named alike, remotes with and
  // without a readable remote name.
  std::vector<LazyCachedBranch> records;
  // Only x/y contains an x, so it alone has no remote name. A name without a slash counts as its
  // own remote: main gives main.
  for (const char* name : {"main", "dev", "Main", "a", "origin/main", "up/main", "x/y"})
    records.emplace_back(
        Branch(nullptr, QString::fromLatin1(name), true),
        QString::fromLatin1(name).contains(QLatin1Char('x'))
            ? std::nullopt
            : std::optional<QString>(QString::fromLatin1(name).section(QLatin1Char('/'), 0, 0)));
  const auto less = [](const LazyCachedBranch& a, const LazyCachedBranch& b) {
    return branchPrecedes(a, b, Branch::remotePrefix(), QStringLiteral("main"), QStringLiteral("main"));
  };
  // No record may precede itself, and precedence must carry over from a to b to c in all 343
  // triples of the seven records. The standard sorts require both of their comparison.
  for (const auto& a : records) {
    EXPECT_FALSE(less(a, a)) << a.name.toStdString();
    for (const auto& b : records)
      for (const auto& c : records)
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c));
        }
  }
}

TEST(BranchOrder, DefaultBranchName) {
  test::GitRepo repo;
  const auto repository = Repository::make(repo.url(), false);
  EXPECT_EQ(defaultBranchName(*repository), QStringLiteral("master"));
  // A key that is present but empty gives the same fallback as before, not an empty name.
  repo.git({QStringLiteral("config"), QStringLiteral("init.defaultBranch"), QString()});
  EXPECT_EQ(defaultBranchName(*repository), QStringLiteral("master"));
  setDefaultBranchName(*repository, QStringLiteral("trunk"));
  EXPECT_EQ(defaultBranchName(*repository), QStringLiteral("trunk"));
  // Reading the value back through git shows that it was written to the configuration and not just
  // remembered by the repository object.
  EXPECT_EQ(repo.git({QStringLiteral("config"), QStringLiteral("init.defaultBranch")}),
            QStringLiteral("trunk"));
}
