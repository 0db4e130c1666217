#include "GitCore/git/PackedReferences.h"

#include <QByteArray>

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
  };
  const QByteArray header = "# pack-refs with: peeled fully-peeled sorted \n";
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"a header alone", header, true},
      {"header and references", header + line("refs/heads/main") + line("refs/tags/v1") + peeled(), true},
      {"a peeled last line without its line feed", line("refs/tags/v1") + peeled().chopped(1), true},
      {"comment lines", "# one\n# two\n" + line("refs/heads/main"), true},
      {"CR LF", QByteArray(kOID) + " refs/heads/main\r\n", true},
      {"garbage", "garbage\n", false},
      {"a header without its line feed", header.chopped(1), false},
      {"a reference without its line feed", line("refs/heads/main").chopped(1), false},
      {"an id cut short", QByteArray(kOID).left(39) + " refs/heads/main\n", false},
      {"no space after the id", QByteArray(kOID) + "\trefs/heads/main\n", false},
      {"a peeled id cut short", line("refs/tags/v1") + "^0123\n", false},
      {"garbage after the references", line("refs/heads/main") + "garbage\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PackedReferences::isWellFormed(c.bytes), c.wellFormed);
  }
}
