#include "CompareTestSupport.h"

#include "GitCore/git/FileMerge.h"
#include "GitCore/git/LibGitScope.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vantry {
namespace {

// Each folder of golden-merge/ is one three-way case: base.txt, ours.txt
// and theirs.txt, merged as the mergetool merges them (libgit2's file merge
// gives the middle, unless the folder holds its own middle.txt, a text the
// merge entry is handed), and expected.txt with the segments of the three
// panes, the conflict count and whether a conflict is out of place.
QString outcome(const QDir& folder) {
  const QByteArray ours = test::goldenFile(folder, QStringLiteral("ours.txt"));
  const QByteArray theirs = test::goldenFile(folder, QStringLiteral("theirs.txt"));
  std::optional<QByteArray> middle;
  if (folder.exists(QStringLiteral("middle.txt"))) {
    middle = test::goldenFile(folder, QStringLiteral("middle.txt"));
  } else {
    const LibGitScope library;
    middle = FileMerge::mergedData(test::goldenFile(folder, QStringLiteral("base.txt")), ours, theirs);
  }
  if (!middle) return QStringLiteral("no merge\n");
  const std::optional<MergeToolData> data =
      buildMergeToolData(QString::fromUtf8(ours), QString::fromUtf8(*middle), QString::fromUtf8(theirs),
                         ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
  if (!data) return QStringLiteral("no merge input\n");
  const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*data);
  return QStringLiteral("left:\n") + test::describeSegments(*result.left) + QStringLiteral("middle:\n") +
         test::describeSegments(*result.middle) + QStringLiteral("right:\n") +
         test::describeSegments(*result.right) + QStringLiteral("conflicts: %1\n").arg(result.conflicts) +
         QStringLiteral("out of place: %1\n")
             .arg(result.hasOutOfPlaceConflict ? QStringLiteral("yes") : QStringLiteral("no"));
}

TEST(GoldenMerge, Cases) { test::expectGoldenCases(QStringLiteral("golden-merge"), outcome); }

}  // namespace
}  // namespace vantry
