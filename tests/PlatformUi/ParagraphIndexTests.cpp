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

std::vector<qsizetype> lengthsOf(const QString& text) {
  TextStorage storage;
  storage.setAttributedString(AttributedString(text));
  ParagraphIndex index;
  index.reset(storage);
  return index.lengths();
}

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
  EXPECT_EQ(ParagraphIndex::breakLength(QStringLiteral("a\r")), 0);
}

TEST(ParagraphIndex, FindsTheParagraphOfEveryPosition) {
  TextStorage storage;
  storage.setAttributedString(AttributedString(QStringLiteral("ab\n\ncd\r\n")));
  ParagraphIndex index;
  index.reset(storage);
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
                     if (mask & TextStorage::Edit::characters)
                       changes.push_back(index.update(storage, range, delta));
                   });
  for (int step = 0; step < 600; ++step) {
    const int edits = 1 + random.bounded(3);
    storage.beginEditing();
    for (int e = 0; e < edits; ++e) {
      const qsizetype location = random.bounded(int(storage.length() + 1));
      const qsizetype length = random.bounded(int(std::min<qsizetype>(storage.length() - location, 6) + 1));
      storage.replaceCharacters(TextRange{location, length}, pieces[random.bounded(int(pieces.size()))]);
    }
    storage.endEditing();
    ASSERT_EQ(index.lengths(), lengthsOf(storage.attributedString().string())) << "step " << step;
    ASSERT_EQ(index.textLength(), storage.length());
    const ParagraphIndex::Change& change = changes.back();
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
    const qsizetype first = random.bounded(int(values.size() + 1));
    const qsizetype removed =
        random.bounded(int(std::min<qsizetype>(qsizetype(values.size()) - first, 5) + 1));
    std::vector<qsizetype> inserted(size_t(random.bounded(6)));
    for (qsizetype& value : inserted) value = random.bounded(50);
    values.erase(values.begin() + first, values.begin() + first + removed);
    values.insert(values.begin() + first, inserted.begin(), inserted.end());
    tree.assignFrom(values, first);
    const FenwickTree<qsizetype> whole(values);
    ASSERT_EQ(tree.size(), whole.size());
    for (qsizetype index = 0; index <= whole.size(); ++index)
      ASSERT_EQ(tree.prefix(index), whole.prefix(index)) << index;
    const qsizetype probe = random.bounded(int(whole.total() + 2));
    ASSERT_EQ(tree.find(probe), whole.find(probe));
  }
}

TEST(HeightIndex, SumsHeightsAndFindsTheParagraphAtAHeight) {
  HeightIndex heights;
  heights.assign({10, 20, 0, 30});
  EXPECT_EQ(heights.total(), 60);
  EXPECT_EQ(heights.top(3), 30);
  const std::vector<std::pair<double, qsizetype>> probes = {{-5, 0}, {0, 0},  {9.5, 0}, {10, 1}, {29, 1},
                                                            {30, 3}, {59, 3}, {60, 3},  {500, 3}};
  for (const auto& [y, paragraph] : probes) {
    SCOPED_TRACE(y);
    EXPECT_EQ(heights.paragraphAt(y), paragraph);
  }
  EXPECT_FALSE(heights.isMeasured(1));
  EXPECT_EQ(heights.setMeasured(1, 25), 5);
  EXPECT_TRUE(heights.isMeasured(1));
  EXPECT_EQ(heights.top(2), 35);

  heights.replace(1, 2, {1, 2, 3});
  EXPECT_EQ(heights.count(), 5);
  EXPECT_EQ(heights.total(), 46);
  EXPECT_FALSE(heights.isMeasured(1));
  heights.replace(0, 1, {4});
  EXPECT_EQ(heights.top(1), 4);
}

}  // namespace
