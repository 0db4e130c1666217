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
QDir goldenFolder() {
  return QDir(QStringLiteral(VANTRY_KEEL2CORE_TESTS_DIR)).filePath(QStringLiteral("golden-merge"));
}

QByteArray contents(const QDir& folder, const char* name) {
  QFile file(folder.filePath(QString::fromLatin1(name)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString outcome(const QDir& folder) {
  const QByteArray ours = contents(folder, "ours.txt");
  const QByteArray theirs = contents(folder, "theirs.txt");
  std::optional<QByteArray> middle;
  if (folder.exists(QStringLiteral("middle.txt"))) {
    middle = contents(folder, "middle.txt");
  } else {
    const LibGitScope library;
    middle = FileMerge::mergedData(contents(folder, "base.txt"), ours, theirs);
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

TEST(GoldenMerge, Cases) {
  const QStringList cases = goldenFolder().entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  ASSERT_FALSE(cases.isEmpty());
  for (const QString& name : cases) {
    SCOPED_TRACE(name.toStdString());
    const QDir folder(goldenFolder().filePath(name));
    ASSERT_TRUE(folder.exists(QStringLiteral("README")));
    EXPECT_EQ(outcome(folder).toStdString(), contents(folder, "expected.txt").toStdString());
  }
}

}  // namespace
}  // namespace vantry
