/*
 * Runs the path entry of the merge on real conflicts in a git repository and holds the result
 * against what git itself makes of the same three versions. A test first puts a conflict into the
 * index, by stages or by a branch merge, then calls expectMergeMatchesGit(), which fetches the
 * panes through mergeTool() and compares the conflict count, both sides and both one-sided
 * resolutions. Git's output is the reference, so the tests state inputs and a conflict count but
 * no expected panes.
 */
#include "MergeTestSupport.h"

#include "GitCore/git/Repository.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "tests/common/TestSupport.h"

#include <QFuture>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

using namespace vantry;
using platform::AttributedString;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The conflict blocks of git's merge: its lines that open one.
std::int64_t conflictBlocks(const QByteArray& merged) {
  std::int64_t blocks = 0;
  for (const QByteArray& line : merged.split('\n')) blocks += line.startsWith("<<<<<<<") ? 1 : 0;
  return blocks;
}

// Panes hold line feeds alone while git's output keeps CR LF, so git's text goes through this
// before a comparison.
QString lf(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// A repository whose conflicts are written with the git command: index
// stages for most cases, a real branch merge for one.
class MergeEndToEnd : public test::ConflictRepository {
 protected:
  std::optional<MergeToolAttributedStrings> mergeTool(const QString& path) {
    QFuture<std::optional<MergeToolAttributedStrings>> future =
        makeMergeToolAttributedStrings(path, m_repository);
    // The main thread is served while waiting, for up to 60 seconds. On a time-out the expectation
    // fails and the caller gets nullopt, the same value as for a path without a conflict.
    EXPECT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
    return future.isFinished() ? future.result() : std::nullopt;
  }

  // Merges `path` through the entry and checks the result against git's own
  // merge of the same versions, decoded with `decode`.
  void expectMergeMatchesGit(const QString& path, const QByteArray& base, const QByteArray& ours,
                             const QByteArray& theirs, std::int64_t conflicts,
                             const std::function<QString(const QByteArray&)>& decode) {
    // A failed ASSERT leaves this helper, not the test that called it, so a test that reads the
    // merge afterwards fetches and asserts it again.
    const std::optional<MergeToolAttributedStrings> merge = mergeTool(path);
    ASSERT_TRUE(merge);
    test::expectAlignedPanes(*merge);
    EXPECT_EQ(merge->conflictCount(), conflicts);
    EXPECT_EQ(conflictBlocks(mergeFile(base, ours, theirs)), conflicts);
    EXPECT_EQ(test::realText(*merge->left).toStdString(), lf(decode(ours)).toStdString());
    EXPECT_EQ(test::realText(*merge->right).toStdString(), lf(decode(theirs)).toStdString());
    // Filling the conflicts of the middle pane from the left pane has to give git's --ours merge:
    // one-sided changes of theirs stay in, and just the conflicts go to our side. The right pane
    // answers to --theirs in the same way.
    EXPECT_EQ(test::resolvedMiddle(*merge, *merge->left).toStdString(),
              lf(decode(mergeFile(base, ours, theirs, {s("--ours")}))).toStdString());
    EXPECT_EQ(test::resolvedMiddle(*merge, *merge->right).toStdString(),
              lf(decode(mergeFile(base, ours, theirs, {s("--theirs")}))).toStdString());
  }
};

QString utf8(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

TEST_F(MergeEndToEnd, ConflictShapesMatchGitsMerge) {
  struct Case {
    const char* name;
    QByteArray base;
    QByteArray ours;
    QByteArray theirs;
    std::int64_t conflicts;
  };
  // In "conflicts one line apart" just c lies between the changed lines, giving 1. In "adjacent
  // conflicts" the four lines c, d, e and f lie between B and G, one more than git joins across,
  // giving 2.
  const std::vector<Case> cases = {
      {"content conflict", "a\nb\nc\nd\ne\n", "a\nb\nOURS\nd\ne\n", "a\nb\nTHEIRS\nd\ne\n", 1},
      {"conflict on the first line", "a\nb\nc\nd\n", "A1\nb\nc\nd\n", "A2\nb\nc\nd\n", 1},
      {"conflict on the last line", "a\nb\nc\nd\n", "a\nb\nc\nD1\n", "a\nb\nc\nD2\n", 1},
      {"whole file in conflict", "a\n", "ours\n", "theirs\n", 1},
      // Git joins conflicts with up to three lines between them.
      {"conflicts one line apart", "a\nb\nc\nd\ne\nf\n", "a\nB1\nc\nD1\ne\nf\n", "a\nB2\nc\nD2\ne\nf\n", 1},
      {"adjacent conflicts", "a\nb\nc\nd\ne\nf\ng\nh\n", "a\nB1\nc\nd\ne\nf\nG1\nh\n",
       "a\nB2\nc\nd\ne\nf\nG2\nh\n", 2},
      {"conflict right after a conflict", "a\nb\nc\nd\ne\nf\ng\n", "a\nB1\nC1\nd\ne\nf\ng\n",
       "a\nB2\nc\nd\ne\nf\ng\n", 1},
      {"conflict next to a one-sided change", "a\nb\nc\nd\ne\nf\ng\n", "a\nB1\nc\nd\ne\nf\ng\n",
       "a\nB2\nc\nd\nE2\nf\ng\n", 1},
      {"one side deletes the lines", "a\nb\nc\nd\ne\n", "a\nd\ne\n", "a\nB\nC\nd\ne\n", 1},
      {"other side deletes the lines", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\ne\n", "a\nd\ne\n", 1},
      {"both sides insert at the end", "a\nb\n", "a\nb\nours 1\nours 2\n", "a\nb\ntheirs\n", 1},
      {"conflicts at both ends", "a\nb\nc\nd\ne\nf\n", "A1\nb\nc\nd\ne\nF1\n", "A2\nb\nc\nd\ne\nF2\n", 2},
      // The left side's lines match the right part of the block, so the
      // left components cannot be placed along the delta.
      {"left part empty, left lines in the right part", "e\nb\nb\n", "e\nb\n", "g\nb\ne\nb\n", 1},
      {"repeated lines around a conflict", "x\nx\ny\nx\nx\n", "x\nx\nx\nx\nx\n", "x\nx\nz\nx\nx\n", 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const QString path = QStringLiteral("case%1.txt").arg(i);
    conflict(path, c.base, c.ours, c.theirs);
    expectMergeMatchesGit(path, c.base, c.ours, c.theirs, c.conflicts, utf8);
  }
}

TEST_F(MergeEndToEnd, CRLFFileMatchesGitsMergeWithLineFeeds) {
  const QByteArray base = "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\n";
  const QByteArray ours = "one\r\nTWO\r\nthree\r\nfour\r\nfive\r\nsix\r\n7 ours\r\n";
  const QByteArray theirs = "one\r\n2\r\nthree\r\nfour\r\nfive\r\nsix\r\n7 theirs\r\neight\r\n";
  conflict(s("crlf.txt"), base, ours, theirs);
  expectMergeMatchesGit(s("crlf.txt"), base, ours, theirs, 2, utf8);
  const std::optional<MergeToolAttributedStrings> merge = mergeTool(s("crlf.txt"));
  ASSERT_TRUE(merge);
  for (const AttributedString* pane : {merge->left.get(), merge->middle.get(), merge->right.get()}) {
    EXPECT_FALSE(pane->string().contains(QLatin1Char('\r')));
  }
}

TEST_F(MergeEndToEnd, ShiftJISSidesComeOutAsUnicode) {
  QStringEncoder encoder("Shift_JIS");
  ASSERT_TRUE(encoder.isValid());
  // encode() returns a lazy object that refers to the encoder and the text; the spelled-out return
  // type makes it a QByteArray before a temporary text is gone. The decode lambda below needs its
  // return type for the same reason, as its decoder is a local.
  auto sjis = [&](const QString& text) -> QByteArray { return encoder.encode(text); };
  const QString title = s("日本語のテキスト");
  const QString line = s("これは一行です");
  const QByteArray base = sjis(title + s("\n") + line + s("\n") + title + s("\n") + line + s("\n"));
  const QByteArray ours = sjis(title + s("\nこちらの変更\n") + title + s("\n") + line + s("\n"));
  const QByteArray theirs = sjis(title + s("\nあちらの変更\n") + title + s("\n") + line + s("\n追加\n"));
  conflict(s("sjis.txt"), base, ours, theirs);
  auto decode = [](const QByteArray& bytes) -> QString {
    QStringDecoder decoder("Shift_JIS");
    return decoder.decode(bytes);
  };
  expectMergeMatchesGit(s("sjis.txt"), base, ours, theirs, 1, decode);
  const std::optional<MergeToolAttributedStrings> merge = mergeTool(s("sjis.txt"));
  ASSERT_TRUE(merge);
  EXPECT_TRUE(test::realText(*merge->left).contains(s("こちらの変更")));
  EXPECT_FALSE(merge->outputEncoding().isUtf8());
}

TEST_F(MergeEndToEnd, BranchMergeConflictMatchesGit) {
  QByteArray base;
  for (int i = 1; i <= 40; ++i) base += "line " + QByteArray::number(i) + "\n";
  QByteArray ours = base;
  ours.replace("line 3\n", "line 3 on main\n");
  ours.replace("line 20\n", "");
  ours.replace("line 39\n", "line 39 on main\n");
  QByteArray theirs = base;
  theirs.replace("line 3\n", "line 3 on topic\n");
  theirs.replace("line 20\n", "line 20 on topic\n");
  theirs.replace("line 30\n", "line 30 on topic\n");
  theirs.replace("line 39\n", "line 39 on topic\n");

  write(s("file.txt"), base);
  git({s("add"), s("file.txt")});
  git({s("commit"), s("-q"), s("-m"), s("base")});
  git({s("checkout"), s("-q"), s("-b"), s("topic")});
  write(s("file.txt"), theirs);
  git({s("commit"), s("-q"), s("-a"), s("-m"), s("topic")});
  git({s("checkout"), s("-q"), s("main")});
  write(s("file.txt"), ours);
  git({s("commit"), s("-q"), s("-a"), s("-m"), s("main")});
  // The merge stops on the conflict, so its outcome is read from the index: ls-files -u lists a
  // path that has unmerged stages.
  git({s("merge"), s("-q"), s("topic")});
  ASSERT_TRUE(git({s("ls-files"), s("-u")}).contains(s("file.txt")));

  expectMergeMatchesGit(s("file.txt"), base, ours, theirs, 3, utf8);
}

TEST_F(MergeEndToEnd, UnconflictedPathGivesNothing) {
  // An added file has a plain index entry without conflict stages, and the second path is not in
  // the index; both give nullopt.
  write(s("plain.txt"), "a\n");
  git({s("add"), s("plain.txt")});
  EXPECT_FALSE(mergeTool(s("plain.txt")));
  EXPECT_FALSE(mergeTool(s("missing.txt")));
}

}  // namespace
