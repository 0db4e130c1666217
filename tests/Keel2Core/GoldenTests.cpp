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
QDir goldenFolder() {
  return QDir(QStringLiteral(VANTRY_KEEL2CORE_TESTS_DIR)).filePath(QStringLiteral("golden"));
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString outcome(const QDir& folder) {
  const QString options = QString::fromUtf8(contents(folder.filePath(QStringLiteral("options"))));
  const auto result = compareTexts(QString::fromUtf8(contents(folder.filePath(QStringLiteral("left.txt")))),
                                   QString::fromUtf8(contents(folder.filePath(QStringLiteral("right.txt")))),
                                   options.contains(QStringLiteral("ignore-whitespace")),
                                   options.contains(QStringLiteral("tokenize")),
                                   !options.contains(QStringLiteral("no-resplit")));
  if (!result) return QStringLiteral("no result\n");
  return QStringLiteral("left:\n") + test::describeSegments(*result->left) + QStringLiteral("right:\n") +
         test::describeSegments(*result->right);
}

TEST(Golden, Cases) {
  const QStringList cases = goldenFolder().entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  ASSERT_FALSE(cases.isEmpty());
  for (const QString& name : cases) {
    SCOPED_TRACE(name.toStdString());
    const QDir folder(goldenFolder().filePath(name));
    ASSERT_TRUE(folder.exists(QStringLiteral("README")));
    EXPECT_EQ(outcome(folder), QString::fromUtf8(contents(folder.filePath(QStringLiteral("expected.txt")))));
  }
}

}  // namespace
}  // namespace vantry
