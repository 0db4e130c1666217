#include "CompareTestSupport.h"

#include "Keel2Core/compare/TwoWayComparison.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vantry {
namespace {

// Each folder of golden/ is one case: left.txt and right.txt, an optional
// options file (words: tokenize, ignore-whitespace, no-resplit), and
// expected.txt with the segments of both results, or "no result".
QString outcome(const QDir& folder) {
  const QString options = QString::fromUtf8(test::goldenFile(folder, QStringLiteral("options")));
  const auto result = compareTexts(QString::fromUtf8(test::goldenFile(folder, QStringLiteral("left.txt"))),
                                   QString::fromUtf8(test::goldenFile(folder, QStringLiteral("right.txt"))),
                                   options.contains(QStringLiteral("ignore-whitespace")),
                                   options.contains(QStringLiteral("tokenize")),
                                   !options.contains(QStringLiteral("no-resplit")));
  if (!result) return QStringLiteral("no result\n");
  return QStringLiteral("left:\n") + test::describeSegments(*result->left) + QStringLiteral("right:\n") +
         test::describeSegments(*result->right);
}

TEST(Golden, Cases) { test::expectGoldenCases(QStringLiteral("golden"), outcome); }

}  // namespace
}  // namespace vantry
