/*
 * Checks the bytes a merge would save against what was chosen in the view, over generated merges
 * and over cases stored in folders. In both, open() turns three file contents into merge strings,
 * loads them into the view and connects a fake window, whose resultData() gives the saved bytes.
 * Choices are then made through the view, compared and undone, so that each comparison starts from
 * the state after opening. The generated cases build their expected text from the panes and the
 * unresolved conflict's form.
 */
#include "MergeFixture.h"

#include "GitCore/git/FileMerge.h"
#include "GitCore/git/LibGitScope.h"
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QDir>
#include <QFile>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <random>

using namespace vantry;

namespace {

// crlf tells which line end the contents were joined with; open() passes it on to the window.
struct ThreeFiles {
  QByteArray base;
  QByteArray ours;
  QByteArray theirs;
  bool crlf = false;
};

// Files of a few short lines, blank lines and runs of them frequent, so that
// the merges hit blank-line segments, placeholders beside them, conflicts
// next to the end and files that do not end their last line.
class MergeCaseGenerator {
 public:
  // All draws come from one engine, so the seed fixes the whole series, and an added or removed
  // draw changes every case after it. The distribution's results and the order in which call
  // arguments are evaluated may differ between standard libraries and compilers, so a round number
  // need not mean the same files elsewhere.
  explicit MergeCaseGenerator(std::uint32_t seed) : m_random(seed) {}

  ThreeFiles next() {
    ThreeFiles files;
    files.crlf = chance(5);
    // One base in ten has a single line; the others have 0 to 8, so an empty base occurs as well.
    std::vector<QByteArray> base = chance(10) ? lines(1) : lines(pick(9));
    files.base = joined(base, !chance(5), files.crlf);
    // One side in twenty is empty, and otherwise one in four lacks its last line end. Both sides
    // start from the same base but are changed independently.
    files.ours = chance(20) ? QByteArray() : joined(changed(base), !chance(4), files.crlf);
    files.theirs = chance(20) ? QByteArray() : joined(changed(base), !chance(4), files.crlf);
    return files;
  }

 private:
  // Three of the ten entries are empty, which makes about three lines in ten blank. So few
  // different texts also make equal lines frequent.
  static inline const char* const kAlphabet[] = {"", "", "", "a", "b", "c", "x", "}", "  ", "return 0;"};

  // Gives 0 to n - 1, so n must be at least 1. chance(5) is true for one of the five values.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  bool chance(int oneIn) { return pick(oneIn) == 0; }
  QByteArray line() { return kAlphabet[pick(int(std::size(kAlphabet)))]; }
  std::vector<QByteArray> lines(int count) {
    std::vector<QByteArray> result;
    for (int i = 0; i < count; ++i) result.push_back(line());
    return result;
  }
  // Six in ten lines are kept as they are; the rest are removed, replaced, or kept with lines
  // added before or after.
  std::vector<QByteArray> changed(const std::vector<QByteArray>& base) {
    std::vector<QByteArray> result;
    for (const QByteArray& kept : base) {
      switch (pick(10)) {
        case 0:  // removed
          break;
        case 1:
          result.push_back(line());
          break;
        case 2:
          for (const QByteArray& inserted : lines(1 + pick(3))) result.push_back(inserted);
          result.push_back(kept);
          break;
        case 3:
          result.push_back(kept);
          // pick(3) gives 0, 1 or 2 and the loop includes 0, so one to three blank lines follow
          // the kept one.
          for (int i = pick(3); i >= 0; --i) result.push_back(QByteArray());
          break;
        default:
          result.push_back(kept);
      }
    }
    // The only way for an empty base to gain a line.
    if (chance(4)) result.push_back(line());
    return result;
  }
  // Without endsLastLine, {"a", "b"} gives "a\nb", and {"a", ""} gives "a\n", where the blank last
  // line leaves no trace. No lines give an empty text whatever the flag says.
  static QByteArray joined(const std::vector<QByteArray>& lines, bool endsLastLine, bool crlf) {
    QByteArray text;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || endsLastLine) text += crlf ? "\r\n" : "\n";
    }
    return text;
  }

  std::mt19937 m_random;
};

// Makes carriage returns visible in failure messages, where two texts that differ only in them
// would look the same.
std::string shown(const QByteArray& bytes) {
  return QString::fromUtf8(bytes).replace(QLatin1Char('\r'), QStringLiteral("\\r")).toStdString();
}

// A pane's runs, one a line: index, type, placeholder and untouched marks, text.
std::string described(const platform::AttributedString& text) {
  std::string result;
  // Text that cannot be split into segments gives an empty description; this serves the failure
  // trace only.
  for (const auto& [segment, range] : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    result += std::to_string(segment->index()) + ' ' + std::to_string(int(segment->type())) +
              (isEmptySegmentAt(text, range.location) ? " [empty]" : "") +
              (isUntouchedConflictSegmentAt(text, range.location) ? " [untouched]" : "") +
              (isOutOfPlaceSegmentAt(text, range.location) ? " [out of place]" : "") + " [" +
              shown(text.substring(range).value_or(QString()).toUtf8()) + "]\n";
  }
  return result;
}

QByteArray withoutFinalLineEnd(QByteArray bytes) {
  // "\r\n" is tested first because it also ends in "\n"; the other order would leave the "\r"
  // behind. At most one line end is removed.
  if (bytes.endsWith("\r\n")) {
    bytes.chop(2);
  } else if (bytes.endsWith('\n')) {
    bytes.chop(1);
  }
  return bytes;
}

class MergeSave : public test::MergeViewTest {
 protected:
  // The merge of the files as the mergetool makes it, shown and saved.
  bool open(const ThreeFiles& files) {
    const std::optional<MergeToolData> data = buildMergeToolDataFromStages(
        files.base, files.ours, files.theirs, ConflictMarkers::defaultMarkers(), Encoding::utf8());
    // False means that no merge could be built; view and window then keep what they had.
    if (!data) return false;
    texts = buildMergeToolAttributedStrings(*data);
    load(texts);
    window.view = view.get();
    window.crlf = files.crlf;
    window.setMergeFileFacts(MergeToolWindowController::fileFacts(texts));
    return true;
  }
  const platform::AttributedString& pane(Side side) const {
    return (side == Side::left ? view->pane(MergePane::left) : view->pane(MergePane::right))
        ->textView()
        ->textStorage()
        ->attributedString();
  }
  // The indexes come in the order of the middle pane, which the test below relies on to number the
  // conflicts.
  std::vector<std::int64_t> conflicts() const {
    std::vector<std::int64_t> result;
    for (const NonContextSegment& segment : nonContextSegments(middleText(), {0, middleText().length()})) {
      if (segment.type == SegmentType::conflict) result.push_back(segment.index);
    }
    return result;
  }
  void undoAll() {
    while (middle()->undoStack()->canUndo()) middle()->undoStack()->undo();
  }
  // git's form of an unresolved conflict, around the two sides' texts.
  QString conflictBlock(std::int64_t index) const {
    // The labels bring their own leading space and the segments their own line ends, so neither is
    // added here.
    return QStringLiteral("<<<<<<<") + texts.conflictLabels.ours + QLatin1Char('\n') +
           segmentContents(pane(Side::left), index) + QStringLiteral("=======\n") +
           segmentContents(pane(Side::right), index) + QStringLiteral(">>>>>>>") +
           texts.conflictLabels.theirs + QLatin1Char('\n');
  }
  // The panes' text has "\n" line ends; for a CRLF case they are widened to match the saved bytes.
  QByteArray bytes(const QString& text) const {
    QByteArray result = text.toUtf8();
    if (window.crlf) result.replace("\n", "\r\n");
    return result;
  }

  MergeToolAttributedStrings texts;
  test::FakeMergeWindow window;
};

// Every generated merge: choosing all of a side saves that side's bytes;
// choices conflict by conflict save the chosen texts between the merge's
// own, an untouched conflict as git's conflict; undoing everything saves
// what opening saved.
TEST_F(MergeSave, SavesExactlyWhatWasChosen) {
  // A fixed seed, so that a failing round can be run again.
  MergeCaseGenerator generator(20261227);
  for (int round = 0; round < 400; ++round) {
    const ThreeFiles files = generator.next();
    SCOPED_TRACE(QStringLiteral("round %1\nbase [%2]\nours [%3]\ntheirs [%4]")
                     .arg(round)
                     .arg(QString::fromStdString(shown(files.base)),
                          QString::fromStdString(shown(files.ours)),
                          QString::fromStdString(shown(files.theirs)))
                     .toStdString());
    std::optional<QByteArray> merged;
    {
      // The scope spans the merge alone; merged is declared outside it to outlive it.
      const LibGitScope library;
      merged = FileMerge::mergedData(files.base, files.ours, files.theirs);
    }
    // A merge to nothing leaves no conflict to resolve.
    if (!merged || merged->isEmpty()) continue;
    ASSERT_TRUE(open(files));
    SCOPED_TRACE("left\n" + described(pane(Side::left)) + "middle\n" + described(middleText()) + "right\n" +
                 described(pane(Side::right)));
    const QByteArray initial = window.resultData();
    const std::vector<std::int64_t> conflicted = conflicts();
    // Without a conflict the merge saves git's merge.
    if (conflicted.empty()) {
      // Compared only without conflicts, since the two may write an unresolved conflict
      // differently.
      EXPECT_EQ(shown(initial), shown(*merged));
    }

    for (const Side side : kSides) {
      side == Side::left ? view->chooseAllFromLeft() : view->chooseAllFromRight();
      EXPECT_EQ(shown(window.resultData()), shown(side == Side::left ? files.ours : files.theirs))
          << (side == Side::left ? "all from left" : "all from right");
      // Brings back the opened state, so that the second side is not chosen on top of the first.
      undoAll();
      EXPECT_EQ(shown(window.resultData()), shown(initial)) << "undone";
    }

    // Every third conflict stays as it is; the others alternate sides.
    const platform::AttributedString opened = middleText();
    // Put together from the copy taken at opening, because the choices in the loop change the
    // middle pane while its runs are being walked.
    QString expected;
    const std::vector<SegmentAndRange> runs =
        segmentsAndRanges(opened).value_or(std::vector<SegmentAndRange>{});
    for (const auto& [segment, range] : runs) {
      const std::int64_t index = segment->index();
      const auto at = std::find(conflicted.begin(), conflicted.end(), index);
      // Not a conflict: the merge's own text is expected as it was when opened.
      if (at == conflicted.end()) {
        expected += segmentContents(opened, index);
        continue;
      }
      const auto nth = at - conflicted.begin();
      // Counted from 0, the conflicts go left, right, untouched, right, left, untouched, and so
      // on.
      if (nth % 3 == 2) {
        expected += conflictBlock(index);
        continue;
      }
      const Side side = nth % 2 == 0 ? Side::left : Side::right;
      // The choose commands act on the selected segment, so the selection has to come first.
      select(index);
      side == Side::left ? view->chooseLeft() : view->chooseRight();
      expected += segmentContents(pane(side), index);
    }
    // The last line end is left out on both sides, since the expected text is joined from segments
    // and does not follow the rule for the end of the file.
    EXPECT_EQ(shown(withoutFinalLineEnd(window.resultData())), shown(withoutFinalLineEnd(bytes(expected))))
        << "conflict by conflict";
    undoAll();
    EXPECT_EQ(shown(window.resultData()), shown(initial)) << "every choice undone";
  }
}

// A file that cannot be opened reads as empty, so a folder can leave out a side that has no
// content.
QByteArray goldenFile(const QDir& folder, const QString& name) {
  QFile file(folder.filePath(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folders of golden-save/: the saved bytes of each named merge, with
// everything chosen from one side or nothing chosen.
TEST_F(MergeSave, GoldenCases) {
  // The folder comes from the build as a string literal, which the compiler joins with the one
  // after it.
  const QDir root(QString::fromUtf8(VANTRY_KEEL2KIT_TESTS_DIR "/golden-save"));
  const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  // Without this, a wrong path would find no folders and the test would pass with nothing checked.
  ASSERT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QDir folder(root.filePath(name));
    // crlf stays false, so these cases are opened as files with "\n" line ends.
    ThreeFiles files;
    files.base = goldenFile(folder, QStringLiteral("base.txt"));
    files.ours = goldenFile(folder, QStringLiteral("ours.txt"));
    files.theirs = goldenFile(folder, QStringLiteral("theirs.txt"));
    ASSERT_TRUE(open(files));
    // This file is optional in a case; the expected left and right results are compared for every
    // folder.
    if (folder.exists(QStringLiteral("expected-unresolved.txt"))) {
      EXPECT_EQ(shown(window.resultData()),
                shown(goldenFile(folder, QStringLiteral("expected-unresolved.txt"))));
    }
    view->chooseAllFromLeft();
    EXPECT_EQ(shown(window.resultData()), shown(goldenFile(folder, QStringLiteral("expected-left.txt"))));
    undoAll();
    view->chooseAllFromRight();
    EXPECT_EQ(shown(window.resultData()), shown(goldenFile(folder, QStringLiteral("expected-right.txt"))));
    undoAll();
  }
}

}  // namespace
