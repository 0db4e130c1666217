/*
 * Checks how the conflict-marker-size attribute decides the length of the conflict marker lines,
 * one file name for each form the value can take. conflictMarkers() reads the attribute from the
 * work tree, and the four marker strings are compared with the expected run of characters.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictMarkers.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(ConflictMarkers, SizedByTheAttribute) {
  test::GitRepo repo;
  repo.writeFile(
      QStringLiteral(".gitattributes"),
      QStringLiteral("ten conflict-marker-size=10\nplus conflict-marker-size=+10\nzero "
                     "conflict-marker-size=0\nneg conflict-marker-size=-3\nset conflict-marker-size\nunset "
                     "-conflict-marker-size\nword conflict-marker-size=big\nhuge "
                     "conflict-marker-size=5000000000\n"));
  const auto repository = Repository::make(repo.url(), false);
  struct Case {
    const char* path;
    std::int64_t length;
    qsizetype characters;
  };
  // The number is kept as written, while the strings fall back to seven characters if it is out of
  // range: -3 stays in length but draws seven. Values that are no number give 7 for both.
  const std::vector<Case> cases = {{"none", 7, 7},  {"ten", 10, 10}, {"plus", 10, 10},
                                   {"zero", 0, 7},  {"neg", -3, 7},  {"set", 7, 7},
                                   {"unset", 7, 7}, {"word", 7, 7},  {"huge", 5000000000, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ConflictMarkers markers = conflictMarkers(*repository, QString::fromLatin1(c.path));
    EXPECT_EQ(markers.length, c.length);
    EXPECT_EQ(markers.start, QString(c.characters, QLatin1Char('<')));
    EXPECT_EQ(markers.end, QString(c.characters, QLatin1Char('>')));
    EXPECT_EQ(markers.original, QString(c.characters, QLatin1Char('|')));
    EXPECT_EQ(markers.divider, QString(c.characters, QLatin1Char('=')));
  }
  EXPECT_EQ(ConflictMarkers::defaultMarkers().start, QStringLiteral("<<<<<<<"));
  // 1024 is the longest marker drawn; one more falls back to seven.
  EXPECT_EQ(ConflictMarkers(1024).start.size(), 1024);
  EXPECT_EQ(ConflictMarkers(1025).start.size(), 7);
}
