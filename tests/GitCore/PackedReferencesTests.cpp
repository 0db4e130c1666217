#include "GitCore/git/PackedReferences.h"

#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

const char* const kOID = "0123456789abcdef0123456789abcdef01234567";

QByteArray line(const char* name) { return QByteArray(kOID) + ' ' + name + '\n'; }
QByteArray peeled() { return QByteArray("^") + kOID + '\n'; }

}  // namespace

// What libgit2 parses is well formed, and what it refuses is not: the one
// read it refuses tells the damage, later ones see no references at all.
TEST(PackedReferences, IsWellFormedAsLibgit2ParsesIt) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool wellFormed;
    // The line named as the first unexpected one.
    QByteArray unexpected = {};
  };
  const QByteArray header = "# pack-refs with: peeled fully-peeled sorted \n";
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"a header alone", header, true},
      {"header and references", header + line("refs/heads/main") + line("refs/tags/v1") + peeled(), true},
      {"a peeled last line without its line feed", line("refs/tags/v1") + peeled().chopped(1), true},
      {"comment lines", "# one\n# two\n" + line("refs/heads/main"), true},
      {"CR LF", QByteArray(kOID) + " refs/heads/main\r\n", true},
      {"garbage", "garbage\n", false, "garbage"},
      {"a header without its line feed", header.chopped(1), false, header.chopped(1)},
      {"a reference without its line feed", line("refs/heads/main").chopped(1), false,
       line("refs/heads/main").chopped(1)},
      {"an id cut short", QByteArray(kOID).left(39) + " refs/heads/main\n", false,
       QByteArray(kOID).left(39) + " refs/heads/main"},
      {"no space after the id", QByteArray(kOID) + "\trefs/heads/main\n", false,
       QByteArray(kOID) + "\trefs/heads/main"},
      {"a peeled id cut short", line("refs/tags/v1") + "^0123\n", false, "^0123"},
      {"garbage after the references", line("refs/heads/main") + "garbage\nmore\n", false, "garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PackedReferences::isWellFormed(c.bytes), c.wellFormed);
    EXPECT_EQ(PackedReferences::firstUnexpectedLine(c.bytes).value_or(QByteArray()), c.unexpected);
  }
}

// The damage is told in git's words, naming the file and the line; a
// repository without the file, or with a sound one, has none.
TEST(PackedReferences, DamageIsToldAsGitTellsIt) {
  test::GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  EXPECT_FALSE(PackedReferences::damage(*repository));
  repo.git({QStringLiteral("pack-refs"), QStringLiteral("--all")});
  EXPECT_FALSE(PackedReferences::damage(*repository));

  const QString path = repo.filePath(QStringLiteral(".git/packed-refs"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray sound = file.readAll();
  file.close();
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("garbage\n");
  file.close();
  const std::optional<LibGitError> damage = PackedReferences::damage(*repository);
  ASSERT_TRUE(damage);
  EXPECT_EQ(damage->message(), QStringLiteral("unexpected line in %1: garbage").arg(path));
  EXPECT_TRUE(PackedReferences::damage(*repository));

  // The answer kept for the damaged file is not the repaired one's.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(sound);
  file.close();
  EXPECT_FALSE(PackedReferences::damage(*repository));
}
