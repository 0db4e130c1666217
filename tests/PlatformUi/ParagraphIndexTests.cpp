/*
 * Tests the indexes a text view uses to get from positions and heights to paragraphs: paragraph
 * lengths, a tree of prefix sums, and paragraph heights. Each is checked with small cases worked
 * out by hand and then with long runs of random changes. In those runs the same change goes to the
 * index and to a plain list, or the index is compared with one built afresh, and the answers must
 * agree after every step. The random generators have fixed seeds, so a failing step can be
 * repeated.
 */
#include "platform/ui/text/FenwickTree.h"
#include "platform/ui/text/HeightIndex.h"
#include "platform/ui/text/ParagraphIndex.h"
#include "platform/ui/text/TextStorage.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

using platform::AttributedString;
using platform::TextRange;
using platform::ui::FenwickTree;
using platform::ui::HeightIndex;
using platform::ui::ParagraphIndex;
using platform::ui::TextStorage;

namespace {

// Builds a fresh storage and index for the text, which makes the result independent of any earlier
// edits.
std::vector<qsizetype> lengthsOf(const QString& text) {
  TextStorage storage;
  storage.setAttributedString(AttributedString(text));
  ParagraphIndex index;
  index.reset(storage);
  return {index.lengths().begin(), index.lengths().end()};
}

std::vector<qsizetype> lengthsOf(const ParagraphIndex& index) {
  return {index.lengths().begin(), index.lengths().end()};
}

// A length counts the paragraph's own break, and a text that ends in a line feed has an empty last
// paragraph: "ab\n" gives 3 and 0. Even an empty text has one paragraph, of length 0.
TEST(ParagraphIndex, BreaksAtLineFeedsOnly) {
  struct Case {
    const char* name;
    QString text;
    std::vector<qsizetype> lengths;
  };
  const std::vector<Case> cases = {
      {"empty", QString(), {0}},
      {"no break", QStringLiteral("abc"), {3}},
      {"final line feed", QStringLiteral("ab\n"), {3, 0}},
      {"CR LF is one break", QStringLiteral("a\r\nb"), {3, 1}},
      {"lone CR", QStringLiteral("a\rb\n"), {4, 0}},
      {"line separator", QStringLiteral("a\u2028b\u2029c"), {5}},
      {"blank lines", QStringLiteral("\n\n"), {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lengthsOf(c.text), c.lengths);
  }
  EXPECT_EQ(ParagraphIndex::breakLength(QStringLiteral("a\r\n")), 2);
  EXPECT_EQ(ParagraphIndex::breakLength(QStringLiteral("a\n")), 1);
  // A carriage return counts towards a break only when a line feed follows it.
  EXPECT_EQ(ParagraphIndex::breakLength(QStringLiteral("a\r")), 0);
}

TEST(ParagraphIndex, LongTextsBreakAtEveryLineFeedWhereverItFalls) {
  // Line feeds at every offset, in runs and alone, against a count made a
  // unit at a time.
  QRandomGenerator random(62);
  // The last piece holds two characters whose 16-bit codes contain the byte 0A without being line
  // feeds, so a search that compares bytes instead of whole units would break there wrongly.
  const QStringList pieces = {QStringLiteral("\n"),   QStringLiteral("\n\n\n"),
                              QStringLiteral("a"),    QStringLiteral("abcdefghijk"),
                              QStringLiteral("\r\n"), QString::fromUtf16(u"\u0a0a\u0a00")};
  for (int round = 0; round < 300; ++round) {
    QString text;
    const int count = random.bounded(40);
    for (int piece = 0; piece < count; ++piece) text += pieces[random.bounded(int(pieces.size()))];
    // Starts with one empty paragraph and opens another after each line feed, so "a\n" counts up
    // to 2 and then adds 0.
    std::vector<qsizetype> expected{0};
    for (const QChar unit : text) {
      ++expected.back();
      if (unit == QLatin1Char('\n')) expected.push_back(0);
    }
    SCOPED_TRACE(round);
    EXPECT_EQ(lengthsOf(text), expected);
  }
}

TEST(ParagraphIndex, FindsTheParagraphOfEveryPosition) {
  TextStorage storage;
  storage.setAttributedString(AttributedString(QStringLiteral("ab\n\ncd\r\n")));
  ParagraphIndex index;
  index.reset(storage);
  // The breaks end at positions 3, 4 and 8. Position 3 is the blank line, 4 to 7 are "cd" with its
  // two-unit break, and 8, the end of the text, belongs to the empty last paragraph.
  const std::vector<qsizetype> expected = {0, 0, 0, 1, 2, 2, 2, 2, 3};
  for (qsizetype position = 0; position <= storage.length(); ++position) {
    SCOPED_TRACE(position);
    EXPECT_EQ(index.paragraphAt(position), expected[size_t(position)]);
  }
  EXPECT_EQ(index.range(2), (TextRange{4, 4}));
}

// Random edits (with batches) against an index rebuilt from scratch.
TEST(ParagraphIndex, FollowsEditsAsARebuildWould) {
  QRandomGenerator random(7);
  const QStringList pieces = {QStringLiteral("\n"),    QStringLiteral("\r\n"), QStringLiteral("\r"),
                              QStringLiteral("abc"),   QStringLiteral("x\ny"), QString(),
                              QStringLiteral("\u2028")};
  TextStorage storage;
  ParagraphIndex index;
  index.reset(storage);
  std::vector<ParagraphIndex::Change> changes;
  QObject::connect(&storage, &TextStorage::edited, &storage,
                   [&](TextStorage::EditMask mask, TextRange range, qsizetype delta) {
                     // Edits that touch only attributes leave the lengths alone, so the index is
                     // updated for character changes only.
                     if (mask & TextStorage::Edit::characters)
                       changes.push_back(index.update(storage, range, delta));
                   });
  for (int step = 0; step < 600; ++step) {
    // One to three edits share a batch, and the index is compared only after the batch has ended.
    const int edits = 1 + random.bounded(3);
    storage.beginEditing();
    for (int e = 0; e < edits; ++e) {
      const qsizetype location = random.bounded(int(storage.length() + 1));
      // The upper bound of the random call is exclusive, hence the added one: up to six units are
      // replaced, never past the end, and zero makes a pure insertion.
      const qsizetype length = random.bounded(int(std::min<qsizetype>(storage.length() - location, 6) + 1));
      storage.replaceCharacters(TextRange{location, length}, pieces[random.bounded(int(pieces.size()))]);
    }
    storage.endEditing();
    const std::vector<qsizetype> lengths = lengthsOf(storage.attributedString().string());
    ASSERT_EQ(lengthsOf(index), lengths) << "step " << step;
    // Also read where an edit left a gap in the text.
    ParagraphIndex fresh;
    fresh.reset(storage);
    ASSERT_EQ(lengthsOf(fresh), lengths) << "step " << step;
    ASSERT_EQ(index.textLength(), storage.length());
    // Starts and the paragraph of every position, against plain sums.
    qsizetype start = 0;
    for (qsizetype p = 0; p < qsizetype(lengths.size()); ++p) {
      ASSERT_EQ(index.start(p), start) << "step " << step << " paragraph " << p;
      for (qsizetype position = start; position < start + lengths[size_t(p)]; ++position)
        ASSERT_EQ(index.paragraphAt(position), p) << "step " << step << " position " << position;
      start += lengths[size_t(p)];
    }
    // The loop above visits only positions inside a paragraph, so the end of the text, which
    // counts as the last paragraph, is checked separately.
    ASSERT_EQ(index.paragraphAt(storage.length()), index.count() - 1);
    const ParagraphIndex::Change& change = changes.back();
    // The paragraphs a change reports as inserted must all exist in the updated index.
    ASSERT_LE(change.first + change.inserted, index.count());
  }
}

// A tree rebuilt from the first changed value on answers as one built
// from scratch: random lists, grown, shrunk and changed at random places.
TEST(FenwickTree, RebuildingFromTheFirstChangeMatchesAFullBuild) {
  QRandomGenerator random(20261228);
  std::vector<qsizetype> values;
  FenwickTree<qsizetype> tree(values);
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    // May equal the size, in which case the new values are appended.
    const qsizetype first = random.bounded(int(values.size() + 1));
    const qsizetype removed =
        random.bounded(int(std::min<qsizetype>(qsizetype(values.size()) - first, 5) + 1));
    std::vector<qsizetype> inserted(size_t(random.bounded(6)));
    for (qsizetype& value : inserted) value = random.bounded(50);
    values.erase(values.begin() + first, values.begin() + first + removed);
    values.insert(values.begin() + first, inserted.begin(), inserted.end());
    // The list is changed first, and the tree is told the first index that may differ; everything
    // before it must still be what the tree was last given.
    tree.assignFrom(values, first);
    const FenwickTree<qsizetype> whole(values);
    ASSERT_EQ(tree.size(), whole.size());
    for (qsizetype index = 0; index <= whole.size(); ++index)
      ASSERT_EQ(tree.prefix(index), whole.prefix(index)) << index;
    // Probes run from 0 to one past the total, so searches at and beyond the end are compared too.
    const qsizetype probe = random.bounded(int(whole.total() + 2));
    ASSERT_EQ(tree.find(probe), whole.find(probe));
  }
}

TEST(HeightIndex, SumsHeightsAndFindsTheParagraphAtAHeight) {
  HeightIndex heights;
  heights.assign({10, 20, 0, 30});
  EXPECT_EQ(heights.total(), 60);
  EXPECT_EQ(heights.top(3), 30);
  // The tops are 0, 10, 30 and 30. At height 30 the answer is paragraph 3, since the empty
  // paragraph 2 shares its top and the last one wins. Heights above the text give the first
  // paragraph, and those at or below its end give the last.
  const std::vector<std::pair<double, qsizetype>> probes = {{-5, 0}, {0, 0},  {9.5, 0}, {10, 1}, {29, 1},
                                                            {30, 3}, {59, 3}, {60, 3},  {500, 3}};
  for (const auto& [y, paragraph] : probes) {
    SCOPED_TRACE(y);
    EXPECT_EQ(heights.paragraphAt(y), paragraph);
  }
  EXPECT_FALSE(heights.isMeasured(1));
  // Returns the change in height, 25 - 20 = 5, which moves the next top from 30 to 35.
  EXPECT_EQ(heights.setMeasured(1, 25), 5);
  EXPECT_TRUE(heights.isMeasured(1));
  EXPECT_EQ(heights.top(2), 35);

  // Paragraphs 1 and 2 give way to three estimates, leaving 10, 1, 2, 3 and 30, which sum to 46.
  // The replaced paragraph's measured mark goes with it.
  heights.replace(1, 2, {1, 2, 3});
  EXPECT_EQ(heights.count(), 5);
  EXPECT_EQ(heights.total(), 46);
  EXPECT_FALSE(heights.isMeasured(1));
  heights.replace(0, 1, {4});
  EXPECT_EQ(heights.top(1), 4);
}

// Random estimates, measures and replacements against plain lists and sums:
// every height, mark, top and the paragraph at heights on and between the
// tops. Heights are in 1/64 pixel, as laid-out heights are, so the sums are
// exact whatever order they are taken in.
TEST(HeightIndex, AnswersAsPlainSumsOverRandomChanges) {
  QRandomGenerator random(20261229);
  // About a quarter of the heights are zero, so paragraphs that share a top turn up often.
  const auto someHeight = [&] { return random.bounded(4) == 0 ? 0.0 : random.bounded(64 * 60) / 64.0; };
  std::vector<double> heights(size_t(300));
  for (double& height : heights) height = someHeight();
  std::vector<bool> measured(heights.size(), false);
  HeightIndex index;
  index.assign(heights);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const qsizetype count = qsizetype(heights.size());
    const qsizetype at = random.bounded(int(count + 1));
    switch (random.bounded(3)) {
      case 0: {
        const qsizetype removed = random.bounded(int(std::min<qsizetype>(count - at, 40) + 1));
        std::vector<double> estimates(size_t(random.bounded(40)));
        for (double& height : estimates) height = someHeight();
        index.replace(at, removed, estimates);
        heights.erase(heights.begin() + at, heights.begin() + at + removed);
        heights.insert(heights.begin() + at, estimates.begin(), estimates.end());
        measured.erase(measured.begin() + at, measured.begin() + at + removed);
        // Replacement heights are estimates, so none of them starts out as measured.
        measured.insert(measured.begin() + at, estimates.size(), false);
        break;
      }
      case 1:
        // The position just past the end is valid for a replacement but names no paragraph to
        // measure.
        if (at == count) break;
        {
          const double height = someHeight();
          // Compared with the old height, so the plain list may be updated only afterwards.
          ASSERT_EQ(index.setMeasured(at, height), height - heights[size_t(at)]);
          heights[size_t(at)] = height;
          measured[size_t(at)] = true;
        }
        break;
      default:
        if (at == count) break;
        heights[size_t(at)] = someHeight();
        // A new estimate also takes back an earlier measurement's mark.
        measured[size_t(at)] = false;
        index.setEstimate(at, heights[size_t(at)]);
        break;
    }
    ASSERT_EQ(index.count(), qsizetype(heights.size()));
    double top = 0;
    for (qsizetype p = 0; p < index.count(); ++p) {
      ASSERT_EQ(index.height(p), heights[size_t(p)]) << p;
      ASSERT_EQ(index.isMeasured(p), measured[size_t(p)]) << p;
      ASSERT_EQ(index.top(p), top) << p;
      top += heights[size_t(p)];
    }
    ASSERT_EQ(index.total(), top);
    // The paragraph at a height: the last one whose top is at most it.
    const auto expectedAt = [&](double y) {
      qsizetype found = 0;
      double sum = 0;
      for (qsizetype p = 0; p < qsizetype(heights.size()); ++p) {
        // Negative heights count as 0. With heights 10, 0 and 5, a y of 10 matches tops 0, 10 and
        // 10 in turn and ends on paragraph 2, while a y of 9 stays on paragraph 0.
        if (sum <= std::max(0.0, y)) found = p;
        sum += heights[size_t(p)];
      }
      return found;
    };
    // Takes heights outside the text on both sides, its exact end, and points one 1/64 step from
    // the middle and the end.
    for (const double y : {-3.0, 0.0, top / 3, top / 2, top / 2 + 1.0 / 64, top - 1.0 / 64, top, top + 10}) {
      ASSERT_EQ(index.paragraphAt(y), expectedAt(y)) << y;
    }
    // Exact tops are where neighbouring paragraphs are easiest to confuse. The count check keeps
    // an empty index from being asked for a paragraph it does not have.
    for (int probe = 0; probe < 8 && index.count() > 0; ++probe) {
      const qsizetype p = random.bounded(int(index.count()));
      ASSERT_EQ(index.paragraphAt(index.top(p)), expectedAt(index.top(p))) << p;
    }
  }
}

}  // namespace
