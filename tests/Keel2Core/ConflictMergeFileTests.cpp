/*
 * Runs generated three-way merges through git's merge-file and through deconstructConflicts, and
 * expects both to agree. Each round derives two edited texts from one base, lets git write the
 * conflicted middle, cuts the three texts into components and counts the conflicts. It then
 * resolves the middle to each side and compares that with git's own --ours and --theirs output.
 * The rounds share one temporary folder and one random sequence with a fixed seed, so the order of
 * the random draws determines the inputs.
 */
#include "Keel2Core/merge/ConflictDeconstruction.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using Component = DeconstructedConflict::Component;

namespace {

struct GitMerge {
  QString merged;
  int conflicts = 0;
};

// git's own file merge of three texts with bare markers.
GitMerge gitMergeFile(const QTemporaryDir& folder, const QByteArray& base, const QByteArray& ours,
                      const QByteArray& theirs, const QString& favour = {}) {
  // The QFile closes when the lambda returns, so the bytes are written out before git starts.
  // WriteOnly truncates what the previous call left under the same name.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write("base", base);
  write("ours", ours);
  write("theirs", theirs);
  // With -p git prints the result instead of overwriting "ours". The three empty labels stand for
  // ours, base and theirs, in that order.
  QStringList arguments = {QStringLiteral("merge-file"), QStringLiteral("-p"),
                           QStringLiteral("-L"),         QString(),
                           QStringLiteral("-L"),         QString(),
                           QStringLiteral("-L"),         QString()};
  if (!favour.isEmpty()) arguments.append(favour);
  arguments += {QStringLiteral("ours"), QStringLiteral("base"), QStringLiteral("theirs")};
  QProcess process;
  process.setWorkingDirectory(folder.path());
  process.start(QStringLiteral("git"), arguments);
  process.waitForFinished();
  // merge-file exits with the number of conflicts, which is why the exit code can be compared as a
  // count.
  return {QString::fromUtf8(process.readAllStandardOutput()), process.exitCode()};
}

// At editChance 20, rolls 0 to 9 drop a line, 10 to 19 replace it, and 95 to 99 keep it and add a
// new line after it. There are just five edit texts, so both sides can end up with the same
// change.
QByteArray generatedLines(QRandomGenerator& random, const QByteArray& base, int editChance) {
  QByteArray result;
  for (const QByteArray& line : base.split('\n')) {
    // The base ends in a line feed, so split yields a last empty piece that is not a line.
    if (line.isEmpty()) continue;
    const int roll = int(random.bounded(100));
    if (roll < editChance / 2) continue;  // dropped
    if (roll < editChance) {
      result += "edit" + QByteArray::number(random.bounded(5)) + "\n";
      continue;
    }
    result += line + "\n";
    if (roll > 100 - editChance / 3) result += "new" + QByteArray::number(random.bounded(5)) + "\n";
  }
  return result;
}

// The middle with every conflict resolved to one side.
QString resolved(const std::vector<Component>& middle, bool toLeft) {
  QString text;
  for (const Component& component : middle) {
    if (component.kind() == Component::Kind::middleConflict) {
      text += (toLeft ? component.leftPart() : component.rightPart()).text();
    } else {
      text += component.text().text();
    }
  }
  return text;
}

QString sideText(const std::vector<Component>& side) {
  QString text;
  for (const Component& component : side) text += component.text().text();
  return text;
}

}  // namespace

// Generated three-way inputs against git's merge-file: the same conflicts,
// the same resolutions, and sides whose rows hold their own text.
TEST(ConflictMergeFile, DeconstructionAgreesWithGit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QRandomGenerator random(20261221);
  int totalConflicts = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    QByteArray base;
    const int lines = 5 + int(random.bounded(30));
    for (int i = 0; i < lines; ++i) base += "line" + QByteArray::number(i) + "\n";
    const QByteArray ours = generatedLines(random, base, 20);
    const QByteArray theirs = generatedLines(random, base, 20);
    const GitMerge merged = gitMergeFile(folder, base, ours, theirs);
    const std::optional<MergeToolData> data =
        buildMergeToolData(QString::fromUtf8(ours), merged.merged, QString::fromUtf8(theirs),
                           ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
    ASSERT_TRUE(data);
    const DeconstructedConflict cut = deconstructConflicts(*data);
    int conflicts = 0;
    for (const Component& component : cut.middleComponents) {
      conflicts += component.kind() == Component::Kind::middleConflict;
    }
    EXPECT_EQ(conflicts, merged.conflicts);
    totalConflicts += conflicts;
    ASSERT_EQ(cut.leftComponents.size(), cut.middleComponents.size());
    ASSERT_EQ(cut.rightComponents.size(), cut.middleComponents.size());
    if (merged.merged.isEmpty()) continue;
    EXPECT_EQ(resolved(cut.middleComponents, true),
              gitMergeFile(folder, base, ours, theirs, QStringLiteral("--ours")).merged);
    EXPECT_EQ(resolved(cut.middleComponents, false),
              gitMergeFile(folder, base, ours, theirs, QStringLiteral("--theirs")).merged);
    const auto outOfPlace = [](const std::vector<Component>& side) {
      return std::any_of(side.begin(), side.end(), [](const Component& component) {
        return component.kind() == Component::Kind::outOfPlaceConflict;
      });
    };
    // An out-of-place component shows the conflict's part, which was not found in the side, so the
    // components join back to the full side text only when there is none. An empty side is
    // expected as a single line feed.
    if (!outOfPlace(cut.leftComponents) && conflicts > 0) {
      EXPECT_EQ(sideText(cut.leftComponents), QString::fromUtf8(ours.isEmpty() ? QByteArray("\n") : ours));
    }
    if (!outOfPlace(cut.rightComponents) && conflicts > 0) {
      EXPECT_EQ(sideText(cut.rightComponents),
                QString::fromUtf8(theirs.isEmpty() ? QByteArray("\n") : theirs));
    }
  }
  // Keeps the loop from passing on inputs that hardly ever conflict.
  EXPECT_GT(totalConflicts, 10);
}
