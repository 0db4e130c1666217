/*
 * Edits a TextStorage and checks what its edited signal reports: the kinds of change, the range in
 * the new text and the change in length. The fixture collects each signal in `announced`, starting
 * from ten digits whose values equal their positions. Edits between beginEditing and endEditing
 * must come out as one joined report. The last tests cover an edit out of range and reading a
 * range that cuts a character in two.
 */
#include "platform/ui/text/TextStorage.h"

#include <gtest/gtest.h>

#include <vector>

using platform::AttributedString;
using platform::AttributeKey;
using platform::AttributeValue;
using platform::TextRange;
using platform::ui::TextStorage;

namespace {

struct Announcement {
  TextStorage::EditMask mask;
  TextRange range;
  qsizetype delta;
};

class TextStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&storage, &TextStorage::edited, &storage,
                     [this](TextStorage::EditMask mask, TextRange range, qsizetype delta) {
                       announced.push_back({mask, range, delta});
                     });
    storage.setAttributedString(AttributedString(QStringLiteral("0123456789")));
    // Drops anything announced while the starting text was set, so tests count only their own
    // edits.
    announced.clear();
  }
  TextStorage storage;
  std::vector<Announcement> announced;
};

TEST_F(TextStorageTest, SingleEditsAnnounceTheNewRangeAndDelta) {
  // Three characters, 2 to 4, become two: the range {2, 2} covers the new text and the delta is 2
  // - 3 = -1.
  storage.replaceCharacters(TextRange{2, 3}, QStringLiteral("ab"));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].mask, TextStorage::EditMask(TextStorage::Edit::characters));
  EXPECT_EQ(announced[0].range, (TextRange{2, 2}));
  EXPECT_EQ(announced[0].delta, -1);

  storage.addAttribute(AttributeKey(QStringLiteral("k")), AttributeValue::make(1), TextRange{1, 4});
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[1].mask, TextStorage::EditMask(TextStorage::Edit::attributes));
  EXPECT_EQ(announced[1].range, (TextRange{1, 4}));
  EXPECT_EQ(announced[1].delta, 0);
  EXPECT_EQ(storage.attributedString().string(), QStringLiteral("01ab56789"));
}

TEST_F(TextStorageTest, BatchesJoinTheirEditsIntoOneAnnouncement) {
  struct Case {
    const char* name;
    std::vector<std::pair<TextRange, QString>> edits;
    TextRange range;
    qsizetype delta;
  };
  // Each later edit is given in the text the earlier one left, and the joined range is in the
  // final text. In the first case "xyz" lands at 7 to 9, then deleting two characters at 1 moves
  // it to 5 to 7. The range runs from 1 to 8, which is {1, 7}, and the delta is +2 - 2 = 0.
  const std::vector<Case> cases = {
      {"apart, later first", {{{7, 1}, QStringLiteral("xyz")}, {{1, 2}, QString()}}, {1, 7}, 0},
      {"apart, earlier first", {{{1, 2}, QString()}, {{5, 1}, QStringLiteral("xyz")}}, {1, 7}, 0},
      {"inside the earlier one",
       {{{2, 4}, QStringLiteral("abcdef")}, {{3, 1}, QStringLiteral("Z")}},
       {2, 6},
       2},
      {"covering the earlier one",
       {{{4, 1}, QStringLiteral("ab")}, {{2, 6}, QStringLiteral("-")}},
       {2, 1},
       -4},
      {"insertions at one point", {{{5, 0}, QStringLiteral("a")}, {{6, 0}, QStringLiteral("b")}}, {5, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage.setAttributedString(AttributedString(QStringLiteral("0123456789")));
    announced.clear();
    storage.beginEditing();
    // Batches nest: the inner endEditing must stay silent and only the outer one announces.
    storage.beginEditing();
    for (const auto& [range, text] : c.edits) storage.replaceCharacters(range, text);
    storage.endEditing();
    EXPECT_TRUE(announced.empty());
    storage.endEditing();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].range, c.range);
    EXPECT_EQ(announced[0].delta, c.delta);
  }
}

TEST_F(TextStorageTest, ABatchOfAttributesAndCharactersCarriesBothMarks) {
  storage.beginEditing();
  storage.replaceCharacters(TextRange{0, 1}, QStringLiteral("ab"));
  // No text here carries this key, yet the removal still counts as an attribute edit and stretches
  // the joined range from {0, 2} to {0, 7}.
  storage.removeAttribute(AttributeKey(QStringLiteral("k")), TextRange{5, 2});
  storage.endEditing();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].mask, TextStorage::Edit::characters | TextStorage::Edit::attributes);
  EXPECT_EQ(announced[0].range, (TextRange{0, 7}));
}

TEST_F(TextStorageTest, AFailedEditChangesAndAnnouncesNothing) {
  // The range would end at 13 in a text of 10. The throw must come before any change, so the
  // length stays and no signal is sent.
  EXPECT_THROW(storage.replaceCharacters(TextRange{8, 5}, QStringLiteral("x")), std::out_of_range);
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(storage.length(), 10);
}

TEST_F(TextStorageTest, TextWidensARangeThatSplitsASurrogatePair) {
  storage.setAttributedString(AttributedString(QStringLiteral("a\U0001F600b")));
  // The emoji takes two UTF-16 units, at 1 and 2. A range over the first alone is widened to both,
  // so no half character is returned.
  EXPECT_EQ(storage.text(TextRange{1, 1}), QStringLiteral("\U0001F600"));
  EXPECT_EQ(storage.text(TextRange{0, 4}), QStringLiteral("a\U0001F600b"));
}

}  // namespace
