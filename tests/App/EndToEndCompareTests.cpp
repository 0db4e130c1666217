/*
 * Starts the real application offscreen, gives it two text files and checks the comparison window
 * it describes in a JSON state file. The same test runs twice: once the command-line tool hands
 * over the files, once they are the application's own arguments. In both cases it waits for a
 * comparison with changes, ends the application and then checks the window's title, entries and
 * segments.
 */
#include "app/comparison/ComparisonStateDump.h"
#include "handoff/HandoffConnection.h"
#include "tests/App/AppTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

constexpr int kTimeoutMs = 30000;

// The application offscreen, describing its comparison windows in
// `stateFile` whenever a comparison ends.
QProcessEnvironment environment(const QString& stateFile) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("VANTRY_HOME"), QStringLiteral(VANTRY_APP_PATH));
  // Names the file in which the application describes its windows; comparedWindows() polls that
  // same path.
  environment.insert(QString::fromLatin1(app::kComparisonStateEnvironment), stateFile);
  return environment;
}

// The comparison windows once one has compared its sides, or none.
std::optional<QJsonArray> comparedWindows(const QString& stateFile) {
  std::optional<QJsonArray> compared;
  test::pumpMainUntil(
      [&] {
        QFile file(stateFile);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QJsonArray windows =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("windows")).toArray();
        for (const QJsonValue& window : windows)
          if (window.toObject().value(QStringLiteral("changeCount")).toInt() > 0) compared = windows;
        return compared.has_value();
      },
      std::chrono::milliseconds(kTimeoutMs));
  return compared;
}

QStringList segmentTypes(const QJsonObject& side) {
  QStringList types;
  for (const QJsonValue& type : side.value(QStringLiteral("segments")).toArray())
    types.append(type.toString());
  return types;
}

}  // namespace

// Both roads: the tool handing the files to the running application, and
// the application started with them.
class EndToEndCompare : public ::testing::TestWithParam<bool> {};

TEST_P(EndToEndCompare, TwoFilesOpenOneComparisonWindowWithTheSegments) {
  const bool throughTheTool = GetParam();
  QTemporaryDir folder;
  const QDir dir(folder.path());
  // Between the files, line two is changed and a fourth line is added at the end, while lines one
  // and three are equal.
  for (const auto& [name, text] : {std::pair{"left.txt", "one\ntwo\nthree\n"},
                                   std::pair{"right.txt", "one\ntwo, changed\nthree\nfour\n"}}) {
    QFile file(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  const QString stateFile = dir.filePath(QStringLiteral("state.json"));
  const QStringList files{dir.filePath(QStringLiteral("left.txt")),
                          dir.filePath(QStringLiteral("right.txt"))};

  QProcess application;
  application.setProcessEnvironment(environment(stateFile));
  application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  application.start(QStringLiteral(VANTRY_APP_PATH), throughTheTool ? QStringList() : files);
  // The tool may run only once the application listens, so that it finds this one to hand the
  // files to.
  ASSERT_TRUE(app::test::applicationIsListening(kTimeoutMs));

  if (throughTheTool) {
    QProcess tool;
    tool.setProcessEnvironment(environment(stateFile));
    // The tool gets bare file names, which have to be resolved against this folder. The entries
    // checked below hold the full paths.
    tool.setWorkingDirectory(folder.path());
    tool.start(QStringLiteral(VANTRY_TOOL_PATH),
               {QStringLiteral("compare"), QStringLiteral("left.txt"), QStringLiteral("right.txt")});
    ASSERT_TRUE(tool.waitForFinished(kTimeoutMs));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
  }
  // The result is kept and the application ended before anything about it is asserted, so a
  // failure here leaves no process behind.
  const std::optional<QJsonArray> windows = comparedWindows(stateFile);
  application.terminate();
  if (!application.waitForFinished(5000)) application.kill();
  ASSERT_TRUE(windows) << "no comparison ended";
  ASSERT_EQ(windows->size(), 1) << "both files in one window";
  const QJsonObject window = windows->first().toObject();
  EXPECT_TRUE(window.value(QStringLiteral("visible")).toBool());
  // The arrow is followed by U+FE0E, which asks for its text form rather than an emoji; the
  // comparison needs both characters.
  EXPECT_EQ(window.value(QStringLiteral("title")).toString(),
            QStringLiteral("left.txt \u2194\uFE0E right.txt"));
  EXPECT_EQ(window.value(QStringLiteral("changeCount")).toInt(), 2);
  const QJsonObject left = window.value(QStringLiteral("left")).toObject();
  const QJsonObject right = window.value(QStringLiteral("right")).toObject();
  EXPECT_EQ(left.value(QStringLiteral("entry")).toString(),
            QStringLiteral("url:") + dir.filePath(QStringLiteral("left.txt")));
  EXPECT_EQ(right.value(QStringLiteral("entry")).toString(),
            QStringLiteral("url:") + dir.filePath(QStringLiteral("right.txt")));
  // Line one is context, line two a modification, line three context and line four an insertion:
  // four segments, two of them changes. The left side lists the insertion too, although it has no
  // line there, so the segments of both sides pair up by index.
  const QStringList expected{QStringLiteral("context"), QStringLiteral("modification"),
                             QStringLiteral("context"), QStringLiteral("insertion")};
  EXPECT_EQ(segmentTypes(left), expected);
  EXPECT_EQ(segmentTypes(right), expected);
}

// The generator turns the flag into a readable test name; without it the two runs would be told
// apart by number only.
INSTANTIATE_TEST_SUITE_P(Roads, EndToEndCompare, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& road) {
                           return std::string(road.param ? "ThroughTheTool" : "AsArguments");
                         });
