#include "MergeTestSupport.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <git2.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

using namespace vantry;
using platform::AttributedString;

namespace {

// Stands for one conflict in a text: its block in git's merge, its run in
// the middle pane.
const QString kConflictLine = QStringLiteral("\x01 conflict\n");

// libgit2's file merge with its default options, a conflict resolved as
// `favor` says and written in `style` (git's default, or zdiff3, which moves
// the lines both sides share at a block's edges out of it).
QByteArray gitMerge(const QByteArray& base, const QByteArray& ours, const QByteArray& theirs,
                    git_merge_file_favor_t favor, git_merge_file_flag_t style = GIT_MERGE_FILE_DEFAULT) {
  git_merge_file_input inputs[3];
  const QByteArray* contents[3] = {&base, &ours, &theirs};
  for (int i = 0; i < 3; ++i) {
    git_merge_file_input_init(&inputs[i], GIT_MERGE_FILE_INPUT_VERSION);
    inputs[i].ptr = contents[i]->constData();
    inputs[i].size = size_t(contents[i]->size());
  }
  git_merge_file_options options;
  git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
  options.favor = favor;
  options.flags = style;
  git_merge_file_result result{};
  if (git_merge_file(&result, &inputs[0], &inputs[1], &inputs[2], &options) != 0) return {};
  const QByteArray merged(result.ptr, qsizetype(result.len));
  git_merge_file_result_free(&result);
  return merged;
}

// Git's merged text with each conflict block, from its "<<<<<<<" line to
// its ">>>>>>>" line, replaced by `replacement`; `blocks` counts them.
QString replacingConflictBlocks(const QString& merged, const QString& replacement, std::int64_t* blocks) {
  QString text;
  bool inBlock = false;
  *blocks = 0;
  QStringList lines = merged.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (const QString& line : lines) {
    if (!inBlock && line.startsWith(QStringLiteral("<<<<<<<"))) {
      inBlock = true;
      ++*blocks;
      text += replacement;
    } else if (inBlock && line.startsWith(QStringLiteral(">>>>>>>"))) {
      inBlock = false;
    } else if (!inBlock) {
      text += line + QLatin1Char('\n');
    }
  }
  return text;
}

// The middle pane's real text with `kConflictLine` for each conflict run.
QString middleWithConflictLines(const AttributedString& middle, std::int64_t* conflictRuns) {
  QString text;
  *conflictRuns = 0;
  for (const auto& [segment, range] : segmentsAndRanges(middle).value_or(std::vector<SegmentAndRange>{})) {
    if (segment->type() == SegmentType::conflict) {
      ++*conflictRuns;
      text += kConflictLine;
    } else if (!isEmptySegmentAt(middle, range.location)) {
      text += middle.substring(range).value_or(QString());
    }
  }
  return text;
}

// Small three-way inputs: a base of short lines, some repeated, and two
// sides with a few random line insertions, deletions and changes. Now and
// then a text's last line has no line feed.
class CaseGenerator {
 public:
  explicit CaseGenerator(std::uint32_t seed) : m_random(seed) {}

  QStringList base() {
    QStringList lines;
    const int count = pick(5, 30);
    for (int i = 0; i < count; ++i) lines << line(QStringLiteral("b"));
    return lines;
  }
  QStringList edited(QStringList lines, const QString& side) {
    const int edits = pick(1, 6);
    for (int e = 0; e < edits; ++e) {
      const int position = pick(0, int(lines.size()));
      switch (pick(0, 2)) {
        case 0:
          for (int n = pick(1, 3); n > 0; --n) lines.insert(position, line(side));
          break;
        case 1:
          for (int n = pick(1, 3); n > 0 && position < lines.size(); --n) lines.removeAt(position);
          break;
        default:
          if (position < lines.size()) lines[position] = line(side);
          break;
      }
    }
    return lines;
  }
  // A text's last line ends without a line feed one time in four.
  QByteArray joined(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    // (Not after a CR LF line: a text ending in a lone CR is stored as
    // ending in LF once the middle's LF is appended.)
    if (!text.isEmpty() && pick(0, 3) == 0 && !text.endsWith("\r\n")) text.chop(1);
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  // Mostly a word from a small set, so that lines repeat; else a line of
  // its own.
  QString line(const QString& prefix) {
    // Canonically equivalent spellings, a lone CR, a CR LF line and a
    // character outside the BMP among plain words.
    static const char* const words[] = {"alpha",      "beta", "return x", "caf\u00e9",
                                        "cafe\u0301", "r\rs", "end\r",    "\U0001F600"};
    if (pick(0, 2) != 0) return QString::fromUtf8(words[pick(0, 7)]);
    return prefix + QString::number(++m_serial);
  }

  std::mt19937 m_random;
  int m_serial = 0;
};

class MergeProperties : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { git_libgit2_init(); }
  static void TearDownTestSuite() { git_libgit2_shutdown(); }
};

TEST_F(MergeProperties, GeneratedMergesKeepTextsAlignmentAndConflicts) {
  CaseGenerator generator(20261226);
  for (int c = 0; c < 1000; ++c) {
    const QStringList baseLines = generator.base();
    const QByteArray base = generator.joined(baseLines);
    const QByteArray ours = generator.joined(generator.edited(baseLines, QStringLiteral("o")));
    const QByteArray theirs = generator.joined(generator.edited(baseLines, QStringLiteral("t")));
    for (const git_merge_file_flag_t style : {GIT_MERGE_FILE_DEFAULT, GIT_MERGE_FILE_STYLE_ZDIFF3}) {
      const QByteArray middleBytes = gitMerge(base, ours, theirs, GIT_MERGE_FILE_FAVOR_NORMAL, style);
      SCOPED_TRACE(QStringLiteral("case %1%6\n--- base\n%2--- ours\n%3--- theirs\n%4--- merged\n%5")
                       .arg(c)
                       .arg(QString::fromUtf8(base), QString::fromUtf8(ours), QString::fromUtf8(theirs),
                            QString::fromUtf8(middleBytes),
                            style == GIT_MERGE_FILE_STYLE_ZDIFF3 ? QStringLiteral(" (zdiff3)") : QString())
                       .toStdString());
      const QString left = QString::fromUtf8(ours);
      const QString middle = QString::fromUtf8(middleBytes);
      const QString right = QString::fromUtf8(theirs);
      const QString leftLF = replacingCRLF(left);
      const QString rightLF = replacingCRLF(right);

      const std::optional<MergeToolData> data = buildMergeToolData(
          left, middle, right, ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
      if (!data) {
        // The one input the text operation may refuse: a left text that is the merge.
        EXPECT_EQ(left.toStdString(), middle.toStdString());
        continue;
      }
      const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*data);

      // Equal run counts, the k-th run of each pane numbered k.
      test::expectAlignedPanes(result);

      // The sides show their whole texts (out-of-place copies aside); the
      // middle shows git's merge with one placeholder in place of each
      // conflict block, and nothing else. An empty text is shown as one empty
      // line, except a side of a merge that is one conflict block, which
      // shows its own text as the conflict.
      std::int64_t blocks = 0;
      const bool oneBlock = replacingConflictBlocks(middle, QString(), &blocks).isEmpty() && blocks == 1;
      // Every piece of a pane ends in a line end, so a text whose last line
      // has none is shown with one.
      auto shown = [&](const QString& side) {
        if (side.isEmpty()) return oneBlock ? side : QStringLiteral("\n");
        return side.endsWith(u'\n') ? side : side + u'\n';
      };
      EXPECT_EQ(test::realText(*result.left).toStdString(), shown(leftLF).toStdString());
      EXPECT_EQ(test::realText(*result.right).toStdString(), shown(rightLF).toStdString());
      EXPECT_EQ(test::realText(*result.middle).toStdString(),
                replacingConflictBlocks(data->middleContents, QString(), &blocks).toStdString());
      // A run shown out of place is always reported; the flag may stay set
      // for a conflict whose text a boundary move put back in place.
      if (test::hasOutOfPlaceRun(*result.left) || test::hasOutOfPlaceRun(*result.right)) {
        EXPECT_TRUE(result.hasOutOfPlaceConflict);
      }

      // Every non-conflict line of git's merge in order, with each conflict
      // run between the lines that surround its block.
      std::int64_t conflictRuns = 0;
      EXPECT_EQ(middleWithConflictLines(*result.middle, &conflictRuns).toStdString(),
                replacingConflictBlocks(data->middleContents, kConflictLine, &blocks).toStdString());

      // One conflict per block of git's merge.
      EXPECT_EQ(result.conflictCount(), blocks);
      EXPECT_EQ(conflictRuns, blocks);

      // Taking one side for every conflict gives git's merge resolved to it
      // (an empty merge is stored as one empty line).
      auto resolved = [&](git_merge_file_favor_t favor) {
        const QByteArray merged =
            replacingCRLF(QString::fromUtf8(gitMerge(base, ours, theirs, favor))).toUtf8();
        if (merged.isEmpty()) return std::string(middle.isEmpty() ? "\n" : "");
        return merged.endsWith('\n') ? merged.toStdString() : (merged + '\n').toStdString();
      };
      EXPECT_EQ(test::resolvedMiddle(result, *result.left).toStdString(),
                resolved(GIT_MERGE_FILE_FAVOR_OURS));
      EXPECT_EQ(test::resolvedMiddle(result, *result.right).toStdString(),
                resolved(GIT_MERGE_FILE_FAVOR_THEIRS));
    }
    // The first failing case is the one to read.
    if (HasFailure()) break;
  }
}

}  // namespace
