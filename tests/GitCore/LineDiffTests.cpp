/*
 * Compares PatchGenerator's own line diff with libgit2's, field by field, over hand-made edge
 * cases and thousands of generated pairs. Each pair of texts goes through expectLikeLibGit, which
 * runs it under every option set and holds three entries of PatchGenerator against one libgit2
 * result, reduced to what each entry promises. The generated texts come from seeded generators
 * that are passed by reference, so the order of the draws decides every later text. The helpers
 * use fatal assertions, which end only the helper itself, so callers ask for a fatal failure
 * before they go on.
 */
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/PatchGenerator.h"
#include "GitCore/git/LibGitScope.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <random>
#include <string>
#include <vector>

using namespace vantry;

namespace {

// One way of running the diff: libgit2 flag bits, the unchanged lines kept around a change, and
// the largest gap between hunks, beyond their context, that still joins them.
struct OptionSet {
  const char* name;
  std::uint32_t flags;
  std::uint32_t context;
  std::uint32_t interhunk;
};

// The engines' sets, and one with wider context to exercise hunk joining.
const std::vector<OptionSet> kOptionSets = {
    {"compare", GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE | GIT_DIFF_MINIMAL, 1, 1},
    {"merge", GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE, 1, 1},
    {"text", GIT_DIFF_FORCE_TEXT, 1, 1},
    {"wide", GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE, 3, 0},
};

// Starts from the options Diff itself makes and replaces only these fields, so the rest stays as
// the program uses it.
git_diff_options optionsOf(const OptionSet& set) {
  git_diff_options options = Diff::makeOptions();
  options.flags = set.flags;
  options.context_lines = set.context;
  options.interhunk_lines = set.interhunk;
  return options;
}

// Both sides must be present or absent together; once that holds, an absent pair has nothing more
// to compare.
void expectSameFile(const std::optional<File>& ours, const std::optional<File>& theirs) {
  ASSERT_EQ(ours.has_value(), theirs.has_value());
  if (!ours) return;
  EXPECT_EQ(ours->path, theirs->path);
  EXPECT_EQ(ours->size, theirs->size);
  EXPECT_EQ(ours->flags, theirs->flags);
  EXPECT_EQ(ours->mode, theirs->mode);
  EXPECT_EQ(ours->oid, theirs->oid);
}

// Every field, hunk numbers included (hunk equality leaves them out).
void expectSameDeltas(const std::vector<Delta>& ours, const std::vector<Delta>& theirs) {
  // Fatal, because the loop below indexes both lists by the length of the first. The hunk and line
  // counts are fatal for the same reason.
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t index = 0; index < ours.size(); ++index) {
    const Delta& a = ours[index];
    const Delta& b = theirs[index];
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.similarity, b.similarity);
    expectSameFile(a.oldFile, b.oldFile);
    expectSameFile(a.newFile, b.newFile);
    EXPECT_EQ(a.isTruncated(), b.isTruncated());
    EXPECT_EQ(a.lineCount(), b.lineCount());
    EXPECT_EQ(a.patch.hashString, b.patch.hashString);
    ASSERT_EQ(a.patch.hunks.size(), b.patch.hunks.size());
    for (size_t h = 0; h < a.patch.hunks.size(); ++h) {
      const Hunk& x = a.patch.hunks[h];
      const Hunk& y = b.patch.hunks[h];
      // Compared as one list so that a mismatch prints all four numbers of both hunks together.
      ASSERT_EQ(std::vector<std::int64_t>({x.oldStart, x.oldLines, x.newStart, x.newLines}),
                std::vector<std::int64_t>({y.oldStart, y.oldLines, y.newStart, y.newLines}))
          << "hunk " << h;
      ASSERT_EQ(x.lines.size(), y.lines.size()) << "hunk " << h;
      for (size_t l = 0; l < x.lines.size(); ++l)
        ASSERT_EQ(x.lines[l], y.lines[l]) << "hunk " << h << " line " << l;
    }
  }
}

// libgit2's deltas as the id-less entry gives them: no file ids, none
// marked valid.
std::vector<Delta> withoutIds(std::vector<Delta> deltas) {
  // The list was taken by value, so the caller's deltas keep their ids and can serve for the next
  // comparison.
  for (Delta& delta : deltas) {
    // Pointers to the two members let one body change both sides in place; a side the delta lacks
    // is skipped.
    for (std::optional<File>* file : {&delta.oldFile, &delta.newFile}) {
      if (!*file) continue;
      (*file)->oid = OID::zero();
      (*file)->flags.remove(FileFlag::validID());
    }
  }
  return deltas;
}

// The same as the entry without line texts gives them: every line's text
// empty, and the digest of the lines so.
std::vector<Delta> withoutLineTexts(std::vector<Delta> deltas) {
  for (Delta& delta : deltas) {
    for (Hunk& hunk : delta.patch.hunks) {
      // Only the text goes; the line's other fields stay and are still compared.
      for (Line& line : hunk.lines) line.content.clear();
    }
    // The digest covers the line texts, so it must be computed again after they are cleared or it
    // would never equal the one from the entry without texts.
    delta.patch.hashString = Hunk::hashText(delta.patch.hunks);
  }
  return deltas;
}

// The full entry must equal libgit2's result as it is, the entry without ids must equal it with
// ids removed, and the line-number entry must equal it with the texts removed as well. By default
// both sides share one path, so a case differs only in its text.
void expectLikeLibGit(const QByteArray& oldText, const QByteArray& newText,
                      const std::optional<QString>& oldPath = QStringLiteral("a.txt"),
                      const std::optional<QString>& newPath = QStringLiteral("a.txt")) {
  for (const OptionSet& set : kOptionSets) {
    SCOPED_TRACE(set.name);
    const git_diff_options options = optionsOf(set);
    const auto ours =
        PatchGenerator::patchForBuffers(oldText, newText, oldPath, newPath, options, Encoding::utf8());
    const auto theirs =
        PatchGenerator::libGitPatchForBuffers(oldText, newText, oldPath, newPath, options, Encoding::utf8());
    expectSameDeltas(ours, theirs);
    // A fatal assertion in the helper returns only from the helper; without this the remaining
    // entries and option sets would bury the first difference under more of the same.
    if (::testing::Test::HasFatalFailure()) return;
    expectSameDeltas(PatchGenerator::patchForBuffersWithoutIds(oldText, newText, oldPath, newPath, options,
                                                               Encoding::utf8()),
                     withoutIds(theirs));
    if (::testing::Test::HasFatalFailure()) return;
    expectSameDeltas(
        PatchGenerator::lineNumbersForBuffers(oldText, newText, oldPath, newPath, options, Encoding::utf8()),
        withoutLineTexts(withoutIds(theirs)));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

QByteArray numbered(int count, const char* stem = "line ") {
  QByteArray text;
  for (int i = 0; i < count; ++i) text += stem + QByteArray::number(i) + '\n';
  return text;
}

// Lines drawn from `alphabet` words, so that small alphabets repeat a lot.
QByteArray randomLines(std::mt19937& random, int count, int alphabet) {
  QByteArray text;
  // Both bounds are included, so an alphabet of 2 draws w0 and w1. The alphabet must be at least
  // 1.
  std::uniform_int_distribution<int> word(0, alphabet - 1);
  for (int i = 0; i < count; ++i) text += "w" + QByteArray::number(word(random)) + '\n';
  return text;
}

// The lines of `text` with edits: replacements, insertions, deletions and a
// moved block, at random places.
QByteArray edited(std::mt19937& random, const QByteArray& text, int alphabet) {
  // Splitting text that ends in a newline gives an empty last piece, which is dropped: "w1\nw2\n"
  // becomes w1 and w2. Text without a final newline would lose its last line here.
  QList<QByteArray> lines = text.split('\n');
  lines.removeLast();
  std::uniform_int_distribution<int> kind(0, 4);
  const int edits = std::uniform_int_distribution<int>(1, 8)(random);
  for (int e = 0; e < edits; ++e) {
    const int size = int(lines.size());
    // Earlier deletions may have emptied the list; then the position is 0, which suits an
    // insertion, and the other kinds of edit check for it.
    const int at = size ? std::uniform_int_distribution<int>(0, size - 1)(random) : 0;
    // The upper bound is included, so this can draw one word more than randomLines does: with an
    // alphabet of 2 also w2, which the old text lacks unless an earlier edit put it there.
    const QByteArray word = "w" + QByteArray::number(std::uniform_int_distribution<int>(0, alphabet)(random));
    switch (kind(random)) {
      case 0:
        if (size) lines[at] = word;
        break;
      case 1:
        lines.insert(at, word);
        break;
      case 2:
        if (size) lines.removeAt(at);
        break;
      case 3: {
        // Cut to what is left after the position: at 8 of 10 lines the block has at most 2. An
        // empty list gives 0 and no move.
        const int length = std::min(size - at, std::uniform_int_distribution<int>(1, 6)(random));
        if (length <= 0) break;
        const QList<QByteArray> block = lines.mid(at, length);
        lines.remove(at, length);
        // Drawn after the block is taken out, so the place fits the shortened list; it may be the
        // very end, or where the block came from.
        const int to = std::uniform_int_distribution<int>(0, int(lines.size()))(random);
        for (int i = 0; i < length; ++i) lines.insert(to + i, block[i]);
        break;
      }
      default:
        // Each goes in at the same position and pushes the one before it down, so they end up as
        // x2, x1, x0. The suffix makes words that randomLines never draws.
        for (int i = 0; i < 3; ++i) lines.insert(at, word + "x" + QByteArray::number(i));
        break;
    }
  }
  QByteArray result = lines.join('\n');
  // Without lines the result stays empty; a newline here would turn no lines into one empty line.
  if (!lines.isEmpty()) result += '\n';
  return result;
}

}  // namespace

TEST(LineDiff, EdgeCasesMatchLibGit) {
  const LibGitScope library;
  const QByteArray hundred = numbered(100);
  QByteArray lastChanged = numbered(30);
  lastChanged.replace("line 29\n", "line twenty-nine\n");
  QByteArray moved = numbered(40);
  moved.remove(moved.indexOf("line 5\n"), 28);
  moved += "line 5\nline 6\nline 7\nline 8\n";
  QByteArray adjacent = numbered(20);
  // Two unchanged lines lie between each change and the next, so even with one line of context the
  // contexts touch and the changes belong in one hunk.
  adjacent.replace("line 4\n", "four\n").replace("line 7\n", "seven\n").replace("line 10\n", "ten\n");
  // Far more repeats than the square-root limit among unmatched lines.
  QByteArray discardOld, discardNew;
  // Each side has 600 lines, and only the 300 copies of "same" occur on both.
  for (int i = 0; i < 300; ++i) {
    discardOld += "same\nold " + QByteArray::number(i) + '\n';
    discardNew += "same\nnew " + QByteArray::number(i) + "\n";
  }
  // Lines twice each: no unique anchor anywhere.
  QByteArray twiceOld, twiceNew;
  for (int i = 0; i < 50; ++i) {
    twiceOld += "a" + QByteArray::number(i % 25) + '\n';
    // 7 and 25 share no factor, so the steps 0, 7, 14, 21, 3 and so on visit each of the 25 words
    // once per round: the same words as the old side, twice each, in another order.
    twiceNew += "a" + QByteArray::number((i * 7) % 25) + '\n';
  }
  // The fixed seed makes every run build the same texts. The texts below share this generator, so
  // an added or moved draw changes all that follow it.
  std::mt19937 random(7);
  // Long runs of differences push the split past its cost limit.
  const QByteArray costlyOld = randomLines(random, 3000, 60);
  const QByteArray costlyNew = randomLines(random, 3000, 60);
  QByteArray costlyEdited = edited(random, costlyOld, 60);
  // With the pass above this makes 41 passes of one to eight edits each, so between 41 and 328
  // edits over 3000 lines.
  for (int i = 0; i < 40; ++i) costlyEdited = edited(random, costlyEdited, 60);

  // Equal runs longer than a good snake between short differences, enough
  // of them (over 32,000 lines a side) that the split's cost limit lies
  // above the cost where it looks for a shortcut.
  QByteArray snakesOld, snakesNew;
  // Each block adds 25 common lines and then 3 to the old side or 4 to the new one: 36,400 and
  // 37,700 lines in all. The tails are drawn separately from only eight words, so they may match
  // by chance.
  for (int block = 0; block < 1300; ++block) {
    const QByteArray common = randomLines(random, 25, 5000);
    snakesOld += common + randomLines(random, 3, 8);
    snakesNew += common + randomLines(random, 4, 8);
  }
  // Unmatched lines in runs longer than the discard scan, with a frequent
  // line among them.
  QByteArray sparseOld, sparseNew;
  // Drawn separately for each line and side, so about 108 of the 900 lines are "x", at different
  // places in the two texts.
  std::bernoulli_distribution frequent(0.12);
  for (int i = 0; i < 900; ++i) {
    sparseOld += frequent(random) ? QByteArray("x\n") : "old " + QByteArray::number(i) + '\n';
    sparseNew += frequent(random) ? QByteArray("x\n") : "new " + QByteArray::number(i) + '\n';
  }

  struct Case {
    const char* name;
    QByteArray oldText;
    QByteArray newText;
  };
  const std::vector<Case> cases = {
      {"both empty", "", ""},
      {"old empty", "", "a\nb\n"},
      {"new empty", "a\nb\n", ""},
      {"identical", hundred, hundred},
      {"no final newline on old", "a\nb", "a\nb\n"},
      {"no final newline on new", "a\nb\n", "a\nb"},
      {"no final newline on either", "a\nb", "a\nc"},
      {"no final newline, same last line", "a\nz", "b\nz"},
      {"only the last line changed", lastChanged, numbered(30)},
      {"CR LF and lone CR", "a\r\nb\r\nc\rd\n", "a\r\nb\nc\rd\r\n"},
      {"lines of only a newline", "\n\n\n", "\n\nx\n\n"},
      {"no unique anchor", twiceOld, twiceNew},
      {"moved block", numbered(40), moved},
      {"many repeats among unmatched lines", discardOld, discardNew},
      {"long runs of differences", costlyOld, costlyNew},
      {"many scattered edits", costlyOld, costlyEdited},
      {"long snakes between dense differences", snakesOld, snakesNew},
      {"a frequent line among long unmatched runs", sparseOld, sparseNew},
      {"change at the start", numbered(10), "first\n" + numbered(10).mid(7)},
      {"change at the end", numbered(10), numbered(9) + "last\n"},
      {"changes within the inter-hunk distance", numbered(20), adjacent},
      {"binary bytes under forced text", QByteArray("a\0b\nc\n", 6), QByteArray("a\0c\nc\n", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectLikeLibGit(c.oldText, c.newText);
    // Leaves the test at the first failing case, whose name the trace adds to the message.
    if (HasFatalFailure()) return;
  }
}

TEST(LineDiff, PathsAndAbsentSidesMatchLibGit) {
  // The texts are optional because an absent side is another input than an empty one, and each
  // path may be missing on its own.
  struct Case {
    const char* name;
    std::optional<QByteArray> oldText;
    std::optional<QByteArray> newText;
    std::optional<QString> oldPath;
    std::optional<QString> newPath;
  };
  const std::vector<Case> cases = {
      {"no paths", QByteArray("a\n"), QByteArray("b\n"), std::nullopt, std::nullopt},
      {"old path only", QByteArray("a\n"), QByteArray("b\n"), QStringLiteral("x"), std::nullopt},
      {"new path only", QByteArray("a\n"), QByteArray("b\n"), std::nullopt, QStringLiteral("y")},
      {"two paths", QByteArray("a\n"), QByteArray("b\n"), QStringLiteral("x"), QStringLiteral("y")},
      {"absent old", std::nullopt, QByteArray("b\n"), QStringLiteral("x"), QStringLiteral("x")},
      {"absent new", QByteArray("a\n"), std::nullopt, QStringLiteral("x"), QStringLiteral("x")},
      {"both absent", std::nullopt, std::nullopt, QStringLiteral("x"), QStringLiteral("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const OptionSet& set : kOptionSets) {
      SCOPED_TRACE(set.name);
      const git_diff_options options = optionsOf(set);
      // Only the full entry is compared here, with the optional texts handed on as they are.
      expectSameDeltas(PatchGenerator::patchForBuffers(c.oldText, c.newText, c.oldPath, c.newPath, options,
                                                       Encoding::utf8()),
                       PatchGenerator::libGitPatchForBuffers(c.oldText, c.newText, c.oldPath, c.newPath,
                                                             options, Encoding::utf8()));
    }
  }
}

// Generated pairs from small alphabets (many repeats, few anchors) to large
// ones, unrelated and edited, with and without a final newline.
TEST(LineDiff, RandomPairsMatchLibGit) {
  const LibGitScope library;  // one set-up for all the calls
  // Seeded with a constant, so a round number named in a failure stands for the same texts on the
  // next run.
  std::mt19937 random(20261227);
  const std::vector<int> alphabets = {2, 3, 5, 10, 40, 1000};
  for (int round = 0; round < 3000; ++round) {
    // The alphabets take turns: round 0 draws from 2 words, round 5 from 1000, and round 6 from 2
    // again.
    const int alphabet = alphabets[size_t(round) % alphabets.size()];
    // Every tenth round may have up to 400 lines, the others up to 60, which keeps most rounds
    // quick. A count of 0 gives an empty old text.
    const int count = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 400 : 60)(random);
    QByteArray oldText = randomLines(random, count, alphabet);
    QByteArray newText =
        round % 7 == 3 ? randomLines(random, count, alphabet) : edited(random, oldText, alphabet);
    // Comes after the new text is derived, since edited needs the final newline to keep the last
    // line. The byte cut off is that newline, as randomLines ends each line with one.
    if (round % 5 == 1 && !oldText.isEmpty()) oldText.chop(1);
    // The two remainders are independent, so some rounds cut one side and some both, as round 26
    // does: it leaves 1 by 5 and 2 by 6.
    if (round % 6 == 2 && !newText.isEmpty()) newText.chop(1);
    // Both texts go into the trace, so a failing round can be copied into a case of its own.
    SCOPED_TRACE(std::string("round ") + std::to_string(round) + "\nold:\n" + oldText.toStdString() +
                 "\nnew:\n" + newText.toStdString());
    expectLikeLibGit(oldText, newText);
    if (HasFatalFailure()) return;
  }
}
