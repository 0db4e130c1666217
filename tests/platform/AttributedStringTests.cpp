#include "platform/AttributedString.h"
#include "platform/AttributesArena.h"
#include "platform/ParagraphStyle.h"
#include "platform/TextBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace platform {
void PrintTo(const TextRange& range, std::ostream* out) {
  *out << "(" << range.location << ", " << range.length << ")";
}
}  // namespace platform

using platform::AttributedString;
using platform::AttributeKey;
using platform::Attributes;
using platform::AttributeValue;
using platform::TextRange;

namespace {

const AttributeKey kColour(QStringLiteral("test.colour"));
const AttributeKey kMark(QStringLiteral("test.mark"));

// A value class without operator==: equal only to itself.
struct Tag {
  int number;
};

AttributeValue text(const char* value) { return AttributeValue::make(QString::fromUtf8(value)); }
AttributeValue tag(int number) { return AttributeValue::make(Tag{number}); }

TextRange effectiveRange(const AttributedString& string, AttributeKey key, qsizetype index) {
  TextRange range;
  string.attribute(key, index, &range);
  return range;
}

TextRange longestRange(const AttributedString& string, AttributeKey key, qsizetype index,
                       std::optional<TextRange> limit = std::nullopt) {
  TextRange range;
  string.attribute(key, index, &range, limit.value_or(TextRange{0, string.length()}));
  return range;
}

}  // namespace

TEST(AttributedString, RunsSplitOnEditAndMergeBackWhenTheValuesAreTheSameObjects) {
  const AttributeValue red = text("red");
  AttributedString string(QStringLiteral("hello world"), Attributes{{kColour, red}});
  EXPECT_EQ(effectiveRange(string, kColour, 4), (TextRange{0, 11}));

  const AttributeValue mark = tag(1);
  string.addAttribute(kMark, mark, TextRange{2, 3});
  EXPECT_EQ(effectiveRange(string, kColour, 0), (TextRange{0, 2}));
  EXPECT_EQ(effectiveRange(string, kMark, 3), (TextRange{2, 3}));
  EXPECT_EQ(effectiveRange(string, kColour, 7), (TextRange{5, 6}));
  EXPECT_TRUE(string.attribute(kColour, 3).isSameObject(red));
  EXPECT_TRUE(string.attribute(kMark, 5).isNull());

  string.removeAttribute(kMark, TextRange{0, 11});
  EXPECT_EQ(effectiveRange(string, kColour, 4), (TextRange{0, 11}));

  // Putting the same object on two neighbouring ranges makes one run.
  string.addAttribute(kMark, mark, TextRange{6, 2});
  string.addAttribute(kMark, mark, TextRange{8, 3});
  EXPECT_EQ(effectiveRange(string, kMark, 6), (TextRange{6, 5}));

  string.setAttributes(Attributes{}, TextRange{0, 6});
  EXPECT_TRUE(string.attributes(3).isEmpty());
  EXPECT_EQ(effectiveRange(string, kColour, 0), (TextRange{0, 6}));
  EXPECT_TRUE(string.attribute(kMark, 10).isSameObject(mark));
}

TEST(AttributedString, NewCharactersTakeTheAttributesTheirPlaceSuggests) {
  const AttributeValue first = tag(1);
  const AttributeValue second = tag(2);
  struct Case {
    const char* name;
    TextRange replaced;
    AttributeValue expected;
  };
  const std::vector<Case> cases = {
      {"replacing takes the first replaced character's", {2, 3}, second},
      {"inserting in the middle takes the character before's", {2, 0}, first},
      {"inserting at the start takes the first character's", {0, 0}, first},
      {"inserting at the end takes the last character's", {6, 0}, second},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    AttributedString string(QStringLiteral("abcdef"), Attributes{{kMark, first}});
    string.addAttribute(kMark, second, TextRange{2, 4});
    string.replaceCharacters(test.replaced, QStringLiteral("XY"));
    EXPECT_TRUE(string.attribute(kMark, test.replaced.location).isSameObject(test.expected));
    EXPECT_TRUE(string.attribute(kMark, test.replaced.location + 1).isSameObject(test.expected));
  }
  AttributedString empty;
  empty.replaceCharacters(TextRange{0, 0}, QStringLiteral("new"));
  EXPECT_EQ(empty.string(), QStringLiteral("new"));
  EXPECT_TRUE(empty.attributes(0).isEmpty());
}

TEST(AttributedString, SeparateEqualValuesStayTwoRunsButShareTheLongestEffectiveRange) {
  AttributedString string(QStringLiteral("aaaabbbbcccc"));
  string.addAttribute(kColour, text("same"), TextRange{0, 4});
  string.addAttribute(kColour, text("same"), TextRange{4, 4});
  string.addAttribute(kMark, tag(7), TextRange{0, 4});
  string.addAttribute(kMark, tag(7), TextRange{4, 4});

  EXPECT_EQ(effectiveRange(string, kColour, 1), (TextRange{0, 4}));
  EXPECT_EQ(longestRange(string, kColour, 1), (TextRange{0, 8}));
  // Values without an equality are equal only to themselves.
  EXPECT_EQ(longestRange(string, kMark, 1), (TextRange{0, 4}));
  // Characters without a value form a stretch of their own.
  EXPECT_EQ(longestRange(string, kColour, 10), (TextRange{8, 4}));
  EXPECT_TRUE(string.attribute(kColour, 10).isNull());

  // The limit clips the stretch; an index beside the limit gives an empty range at its edge.
  EXPECT_EQ(longestRange(string, kColour, 5, TextRange{2, 4}), (TextRange{2, 4}));
  EXPECT_EQ(longestRange(string, kColour, 8, TextRange{0, 8}), (TextRange{8, 0}));
  EXPECT_EQ(longestRange(string, kColour, 4, TextRange{0, 4}), (TextRange{0, 4}));
}

TEST(AttributedString, ValuesAreReadAsTheirOwnTypeOrAsABaseOfAttributeObjects) {
  struct HunkStyle : platform::ParagraphStyle {};
  AttributedString string(QStringLiteral("line\n"));
  string.addAttribute(kColour, text("red"), TextRange{0, 5});
  string.addAttribute(AttributeKey::paragraphStyle(), AttributeValue(std::make_shared<const HunkStyle>()),
                      TextRange{0, 5});

  EXPECT_NE(string.attribute(kColour, 0).as<QString>(), nullptr);
  EXPECT_EQ(string.attribute(kColour, 0).as<Tag>(), nullptr);
  EXPECT_EQ(string.attribute(kColour, 0).as<platform::ParagraphStyle>(), nullptr);
  const AttributeValue style = string.attribute(AttributeKey::paragraphStyle(), 2);
  EXPECT_NE(style.as<platform::ParagraphStyle>(), nullptr);
  EXPECT_NE(style.as<HunkStyle>(), nullptr);
  EXPECT_EQ(style.as<QString>(), nullptr);

  // A subclass is not equal to its base with the same fields.
  EXPECT_FALSE(AttributeValue(std::make_shared<const HunkStyle>())
                   .isEqual(AttributeValue(std::make_shared<const platform::ParagraphStyle>())));
  EXPECT_TRUE(AttributeValue(std::make_shared<const HunkStyle>())
                  .isEqual(AttributeValue(std::make_shared<const HunkStyle>())));
}

TEST(AttributedString, ReplacingFromTheEndKeepsTheRangesComputedBeforeValid) {
  AttributedString string;
  std::vector<TextRange> words;
  for (int line = 0; line < 200; ++line) {
    const QString word = QStringLiteral("word%1").arg(line);
    words.push_back(TextRange{string.length(), word.size()});
    string.append(AttributedString(word, Attributes{{kMark, tag(line)}}));
    string.append(AttributedString(QStringLiteral(" \n")));
  }
  QString expected;
  for (int line = 0; line < 200; ++line) {
    expected += line % 3 == 0
                    ? QString()
                    : QStringLiteral("<%1>").arg(line % 2 == 0 ? QStringLiteral("even") : QString());
    expected += QStringLiteral(" \n");
  }
  std::vector<AttributeValue> replacements;
  for (int line = 199; line >= 0; --line) {
    const QString replacement =
        line % 3 == 0 ? QString()
                      : QStringLiteral("<%1>").arg(line % 2 == 0 ? QStringLiteral("even") : QString());
    replacements.push_back(text("replacement"));
    string.replaceCharacters(words[size_t(line)],
                             AttributedString(replacement, Attributes{{kColour, replacements.back()}}));
  }
  EXPECT_EQ(string.string(), expected);
  // Every inserted piece carries its own value and no leftover of the word it replaced.
  qsizetype position = 0;
  for (int line = 0; line < 200; ++line) {
    SCOPED_TRACE(line);
    const qsizetype size = line % 3 == 0 ? 0 : (line % 2 == 0 ? 6 : 2);
    if (size > 0) {
      TextRange range;
      const AttributeValue value = string.attribute(kColour, position, &range);
      EXPECT_TRUE(value.isSameObject(replacements[size_t(199 - line)]));
      EXPECT_EQ(range, (TextRange{position, size}));
      EXPECT_TRUE(string.attribute(kMark, position).isNull());
    }
    position += size + 2;
  }
}

TEST(AttributedString, SubstringGivesNoneOffTheTextOrInsideASurrogatePair) {
  const AttributedString string(QStringLiteral("a\U0001F600b"));  // a, a surrogate pair, b
  struct Case {
    TextRange range;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {{0, 1}, QStringLiteral("a")},
      {{1, 2}, QStringLiteral("\U0001F600")},
      {{0, 4}, QStringLiteral("a\U0001F600b")},
      {{4, 0}, QString()},
      {{1, 1}, std::nullopt},
      {{2, 2}, std::nullopt},
      {{3, 2}, std::nullopt},
      {{5, 0}, std::nullopt},
      {{-1, 1}, std::nullopt},
      {{0, -1}, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.range));
    EXPECT_EQ(string.substring(test.range), test.expected);
  }
}

TEST(AttributedString, EditsOutsideTheTextThrowAndChangeNothing) {
  AttributedString string(QStringLiteral("abc"), Attributes{{kMark, tag(1)}});
  const AttributedString before = string;
  EXPECT_THROW(string.replaceCharacters(TextRange{2, 2}, QStringLiteral("x")), std::out_of_range);
  EXPECT_THROW(string.deleteCharacters(TextRange{-1, 1}), std::out_of_range);
  EXPECT_THROW(string.insert(AttributedString(QStringLiteral("x")), 4), std::out_of_range);
  EXPECT_THROW(string.addAttribute(kColour, text("x"), TextRange{0, 4}), std::out_of_range);
  EXPECT_THROW(string.attributedSubstring(TextRange{3, 1}), std::out_of_range);
  EXPECT_TRUE(string == before);
  // Reading outside the text gives nothing and an empty range.
  TextRange range{9, 9};
  EXPECT_TRUE(string.attribute(kMark, 3, &range).isNull());
  EXPECT_EQ(range, (TextRange{3, 0}));
}

TEST(AttributedString, SubstringsCopiesAndAppendsKeepTheRuns) {
  const AttributeValue one = tag(1);
  const AttributeValue two = tag(2);
  AttributedString string(QStringLiteral("0123456789"), Attributes{{kMark, one}});
  string.addAttribute(kMark, two, TextRange{5, 5});

  const AttributedString middle = string.attributedSubstring(TextRange{3, 4});
  EXPECT_EQ(middle.string(), QStringLiteral("3456"));
  EXPECT_EQ(effectiveRange(middle, kMark, 0), (TextRange{0, 2}));
  EXPECT_TRUE(middle.attribute(kMark, 3).isSameObject(two));

  AttributedString joined = string.attributedSubstring(TextRange{0, 5});
  joined.append(string.attributedSubstring(TextRange{5, 5}));
  EXPECT_TRUE(joined == string);
  // Appending a piece that holds the very same values continues the run.
  joined.append(AttributedString(QStringLiteral("ab"), Attributes{{kMark, two}}));
  EXPECT_EQ(effectiveRange(joined, kMark, 11), (TextRange{5, 7}));
  joined.append(joined);
  EXPECT_EQ(joined.string(), QStringLiteral("0123456789ab0123456789ab"));

  // Equal values make equal strings; another value does not.
  AttributedString other(QStringLiteral("0123456789"), Attributes{{kMark, one}});
  other.addAttribute(kMark, two, TextRange{5, 5});
  other.addAttribute(kColour, text("x"), TextRange{0, 1});
  AttributedString same = other;
  same.addAttribute(kColour, text("x"), TextRange{0, 1});
  EXPECT_TRUE(same == other);
  same.addAttribute(kColour, text("y"), TextRange{0, 1});
  EXPECT_FALSE(same == other);
}

TEST(AttributedString, EnumeratesTheStretchesOfOneKeyBothWays) {
  AttributedString string(QStringLiteral("aabbbcc"));
  string.addAttribute(kColour, text("x"), TextRange{0, 2});
  string.addAttribute(kColour, text("x"), TextRange{2, 1});
  string.addAttribute(kColour, text("y"), TextRange{5, 2});
  std::vector<std::pair<bool, TextRange>> forward;
  string.enumerateAttribute(kColour, TextRange{1, 5},
                            [&](const AttributeValue& value, TextRange range, bool&) {
                              forward.emplace_back(!value.isNull(), range);
                            });
  EXPECT_EQ(forward,
            (std::vector<std::pair<bool, TextRange>>{{true, {1, 2}}, {false, {3, 2}}, {true, {5, 1}}}));

  std::vector<TextRange> reverse;
  string.enumerateAttribute(
      kColour, TextRange{0, 7},
      [&](const AttributeValue&, TextRange range, bool& stop) {
        reverse.push_back(range);
        stop = reverse.size() == 2;
      },
      true);
  EXPECT_EQ(reverse, (std::vector<TextRange>{{5, 2}, {3, 2}}));
}

// Random edits checked against a plain model: one text and one value per
// character and key. This is where the gaps of the text and of the run list show.
TEST(AttributedString, RandomEditsMatchAPlainModel) {
  std::mt19937 random(20261221);
  std::vector<AttributeValue> palette;
  for (int i = 0; i < 4; ++i) palette.push_back(tag(i));
  palette.push_back({});
  const AttributeKey keys[] = {kMark, kColour};

  AttributedString string;
  QString modelText;
  std::vector<AttributeValue> model[2];
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };

  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const qsizetype location = pick(modelText.size());
    const qsizetype length = pick(std::min<qsizetype>(modelText.size() - location, 8));
    const AttributeValue value = palette[random() % palette.size()];
    const int key = int(random() % 2);
    const auto fill = [&](int which, const AttributeValue& with) {
      std::fill(model[which].begin() + location, model[which].begin() + location + length, with);
    };
    switch (random() % 5) {
      case 0:
      case 1: {
        const QString inserted = QString(qsizetype(random() % 24), QChar(char16_t(u'a' + random() % 26)));
        string.replaceCharacters(
            TextRange{location, length},
            AttributedString(inserted, value ? Attributes{{keys[key], value}} : Attributes{}));
        modelText.replace(location, length, inserted);
        for (int which = 0; which < 2; ++which) {
          model[which].erase(model[which].begin() + location, model[which].begin() + location + length);
          model[which].insert(model[which].begin() + location, size_t(inserted.size()),
                              which == key ? value : AttributeValue());
        }
        break;
      }
      case 2:
        string.addAttribute(keys[key], value, TextRange{location, length});
        fill(key, value);
        break;
      case 3:
        if (random() % 2 == 0) {
          string.removeAttribute(keys[key], TextRange{location, length});
          fill(key, {});
        } else {
          string.setAttributes(value ? Attributes{{keys[key], value}} : Attributes{},
                               TextRange{location, length});
          fill(key, value);
          fill(1 - key, {});
        }
        break;
      default:
        string.deleteCharacters(TextRange{location, length});
        modelText.remove(location, length);
        for (auto& values : model)
          values.erase(values.begin() + location, values.begin() + location + length);
        break;
    }
    if (step % 50 != 0 && step < 2990) continue;
    // Closing the gaps now and then changes nothing the model sees.
    if (step % 300 == 0) string.squeeze();
    ASSERT_EQ(string.length(), modelText.size());
    ASSERT_EQ(string.string(), modelText);
    const AttributedString copy = string;
    for (qsizetype index = 0; index < modelText.size(); ++index) {
      const auto at = [&](int which, qsizetype i) -> const AttributeValue& {
        return model[which][size_t(i)];
      };
      TextRange run;
      string.attributes(index, &run);
      ASSERT_TRUE(run.contains(index));
      // A run lasts as long as the very same values do.
      const bool startsHere = index == 0 || !at(0, index - 1).isSameObject(at(0, index)) ||
                              !at(1, index - 1).isSameObject(at(1, index));
      ASSERT_EQ(run.location == index, startsHere) << index;
      for (int which = 0; which < 2; ++which) {
        ASSERT_TRUE(string.attribute(keys[which], index).isSameObject(at(which, index))) << index;
        ASSERT_TRUE(copy.attribute(keys[which], index).isSameObject(at(which, index))) << index;
      }
    }
    if (!modelText.isEmpty()) {
      const qsizetype from = pick(modelText.size() - 1);
      ASSERT_EQ(string.substring(TextRange{from, modelText.size() - from}), modelText.mid(from));
      // Read in place, on either side of the gap an edit left or across it.
      const TextRange piece{from, pick(modelText.size() - from)};
      const auto [before, after] = string.textPieces(piece);
      ASSERT_EQ(before.toString() + after.toString(), modelText.mid(from, piece.length));
      // The forward walk's stretches tile the range, each of values equal
      // to its characters' and unequal to the next stretch's.
      const TextRange walked{from, pick(modelText.size() - from)};
      qsizetype next = walked.location;
      AttributeValue previous;
      string.enumerateAttribute(keys[key], walked,
                                [&](const AttributeValue& found, TextRange stretch, bool&) {
                                  ASSERT_EQ(stretch.location, next);
                                  ASSERT_GT(stretch.length, 0);
                                  if (stretch.location > walked.location) {
                                    ASSERT_FALSE(previous.isEqual(found)) << stretch.location;
                                  }
                                  for (qsizetype index = stretch.location; index < stretch.end(); ++index)
                                    ASSERT_TRUE(model[key][size_t(index)].isEqual(found)) << index;
                                  previous = found;
                                  next = stretch.end();
                                });
      ASSERT_EQ(next, walked.end());
    }
  }
}

// Runs share their maps through the string's table of distinct maps: a
// value stays alive exactly while some run holds it, however the runs were
// changed, cut and replaced.
TEST(AttributedString, ValuesLiveExactlyWhileARunHoldsThem) {
  std::mt19937 random(20261228);
  constexpr qsizetype kLength = 200;
  AttributedString string(QString(kLength, u'x'));
  std::vector<std::weak_ptr<const Tag>> made;
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  for (int step = 0; step < 600; ++step) {
    const auto object = std::make_shared<const Tag>(Tag{step});
    made.push_back(object);
    const AttributeValue value(object);
    const qsizetype location = pick(kLength);
    const TextRange range{location, pick(std::min<qsizetype>(kLength - location, 30))};
    const AttributedString piece(QString(range.length, u'y'), Attributes{{kColour, value}});
    switch (random() % 5) {
      case 0:
        string.addAttribute(kColour, value, range);
        break;
      case 1:
        string.addAttributes({{range, Attributes{{kMark, value}, {kColour, tag(-1)}}}});
        break;
      case 2:
        string.removeAttribute(random() % 2 ? kColour : kMark, range);
        break;
      case 3:
        string.replaceCharacters(range, piece);
        break;
      default:
        string.replaceCharacters({{range, &piece}});
        break;
    }
    ASSERT_EQ(string.length(), kLength);
  }
  std::set<int> held;
  for (qsizetype index = 0; index < kLength; ++index) {
    for (const AttributeKey key : {kColour, kMark}) {
      if (const auto object = string.attribute(key, index).as<Tag>()) held.insert(object->number);
    }
  }
  EXPECT_GT(held.size(), 8U);
  for (int step = 0; step < int(made.size()); ++step)
    ASSERT_EQ(!made[size_t(step)].expired(), held.count(step) == 1) << step;
  string = AttributedString();
  for (const auto& object : made) ASSERT_TRUE(object.expired());
}

// A text made with its runs is the text whose runs' attributes are set in
// turn; runs must rise from the start within the text.
TEST(AttributedString, MadeWithItsRunsAsIfEachWasSet) {
  const Attributes first{{kMark, tag(1)}};
  const Attributes second{{kMark, tag(2)}, {kColour, text("red")}};
  const QString letters = QStringLiteral("abcdefgh");
  AttributedString expected(letters);
  expected.setAttributes(first, TextRange{0, 2});
  expected.setAttributes(first, TextRange{2, 1});
  expected.setAttributes(second, TextRange{3, 4});
  expected.setAttributes({}, TextRange{7, 1});
  const AttributedString made(letters, {{0, first}, {2, first}, {3, second}, {7, {}}});
  EXPECT_EQ(made.string(), letters);
  for (qsizetype index = 0; index < letters.size(); ++index) {
    TextRange expectedRun;
    TextRange madeRun;
    ASSERT_TRUE(made.attributes(index, &madeRun).isSameAs(expected.attributes(index, &expectedRun)));
    EXPECT_EQ(madeRun, expectedRun) << index;
  }
  EXPECT_TRUE(AttributedString(QString(), std::vector<std::pair<qsizetype, Attributes>>{}).isEmpty());
  const std::vector<std::vector<std::pair<qsizetype, Attributes>>> wrong{
      {},
      {{1, first}},
      {{0, first}, {0, second}},
      {{0, first}, {8, second}},
      {{0, first}, {4, second}, {3, first}}};
  for (const auto& runs : wrong) EXPECT_THROW(AttributedString(letters, runs), std::out_of_range);
}

namespace {

// The same text, and at every index the very same values over the same
// run, as in `expected`.
void expectSameTextAndRuns(const AttributedString& actual, const AttributedString& expected) {
  ASSERT_EQ(actual.string(), expected.string());
  for (qsizetype index = 0; index < actual.length(); ++index) {
    TextRange expectedRun;
    TextRange found;
    expected.attributes(index, &expectedRun);
    ASSERT_TRUE(actual.attributes(index, &found).isSameAs(expected.attributes(index))) << index;
    ASSERT_EQ(found, expectedRun) << index;
  }
}

}  // namespace

// Values added to several ranges at once leave the runs and the very same
// values that adding them one by one leaves.
TEST(AttributedString, AddingToManyRangesAtOnceMatchesAddingToThemOneByOne) {
  std::mt19937 random(20261228);
  const AttributeValue palette[] = {tag(0), tag(1), tag(2), {}};
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    AttributedString base;
    for (qsizetype parts = pick(12); parts > 0; --parts) {
      Attributes attributes;
      if (random() % 3 != 0) attributes.set(kMark, palette[random() % 4]);
      if (random() % 2 == 0) attributes.set(kColour, palette[random() % 3]);
      base.append(AttributedString(QString(1 + pick(5), u'a'), attributes));
    }
    if (round % 2 == 0 && base.length() > 2) base.deleteCharacters(TextRange{base.length() / 2, 1});
    std::vector<std::pair<TextRange, AttributeValue>> values;
    for (qsizetype at = pick(3); at <= base.length(); at += pick(4)) {
      const qsizetype length = pick(std::min<qsizetype>(base.length() - at, 7));
      values.emplace_back(TextRange{at, length}, palette[random() % 4]);
      at += length;
    }
    AttributedString oneByOne = base;
    for (const auto& [range, value] : values) oneByOne.addAttribute(kMark, value, range);
    AttributedString atOnce = base;
    atOnce.addAttribute(kMark, values);
    expectSameTextAndRuns(atOnce, oneByOne);
    if (::testing::Test::HasFatalFailure()) return;
  }
  AttributedString string(QStringLiteral("abcdef"));
  EXPECT_THROW(string.addAttribute(kMark, {{TextRange{3, 1}, tag(1)}, {TextRange{1, 1}, tag(1)}}),
               std::out_of_range);
}

// Maps added to several ranges at once leave the runs and the very same
// values that adding each entry one by one leaves, and pieces that held one
// map and got one map share the map they end with.
TEST(AttributedString, AddingMapsToManyRangesAtOnceMatchesAddingTheirEntriesOneByOne) {
  std::mt19937 random(20261229);
  const AttributeValue palette[] = {tag(0), tag(1), tag(2)};
  const Attributes looks[] = {
      {{kMark, palette[0]}}, {{kMark, palette[1]}, {kColour, palette[2]}}, {{kColour, palette[0]}}, {}};
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    AttributedString base;
    for (qsizetype parts = pick(6); parts > 0; --parts) {
      Attributes attributes;
      if (random() % 2 == 0) attributes.set(kColour, palette[random() % 3]);
      base.append(AttributedString(QString(1 + pick(12), u'a'), attributes));
    }
    std::vector<std::pair<TextRange, Attributes>> values;
    for (qsizetype at = pick(3); at <= base.length(); at += pick(3)) {
      const qsizetype length = pick(std::min<qsizetype>(base.length() - at, 5));
      values.emplace_back(TextRange{at, length}, looks[random() % 4]);
      at += length;
    }
    AttributedString oneByOne = base;
    for (const auto& [range, added] : values) {
      for (const Attributes::Entry& entry : added) oneByOne.addAttribute(entry.key, entry.value, range);
    }
    AttributedString atOnce = base;
    atOnce.addAttributes(values);
    expectSameTextAndRuns(atOnce, oneByOne);
    if (::testing::Test::HasFatalFailure()) return;
    // No more maps than pairs of a map before and a map added: pieces
    // share the map they end with instead of holding one each.
    std::set<std::pair<const void*, const void*>> pairs;
    std::set<const void*> maps;
    for (qsizetype at = 0; at < base.length(); ++at) {
      const auto added = std::find_if(values.begin(), values.end(),
                                      [at](const auto& value) { return value.first.contains(at); });
      pairs.emplace(base.attributes(at).identity(),
                    added == values.end() ? nullptr : added->second.identity());
      maps.insert(atOnce.attributes(at).identity());
    }
    EXPECT_LE(maps.size(), pairs.size());
  }
  AttributedString string(QStringLiteral("abcdef"));
  EXPECT_THROW(string.addAttributes({{TextRange{3, 1}, looks[0]}, {TextRange{1, 1}, looks[0]}}),
               std::out_of_range);
  EXPECT_EQ(string.attributes(1).size(), 0);
}

// A change over a range leaves runs that shared a map sharing one again,
// whether the text's maps are shared with a copy or held by it alone, and
// gives every run the value it would get alone.
TEST(AttributedString, ChangingARangeKeepsSharedMapsShared) {
  const Attributes shared{{kColour, tag(1)}};
  for (const bool withCopy : {false, true}) {
    SCOPED_TRACE(withCopy);
    AttributedString string;
    for (int part = 0; part < 40; ++part) {
      // Every third run holds a map of its own; the others share one.
      string.append(
          AttributedString(QStringLiteral("ab"), part % 3 == 0 ? Attributes{{kColour, tag(part)}} : shared));
      string.append(AttributedString(QStringLiteral("c"), Attributes{{kMark, tag(part)}}));
    }
    const AttributedString copy = withCopy ? string : AttributedString();
    const AttributeValue mark = tag(99);
    string.addAttribute(kMark, mark, TextRange{1, string.length() - 2});
    std::set<const void*> sharedMaps;
    for (qsizetype at = 1; at + 1 < string.length(); ++at) {
      const Attributes attributes = string.attributes(at);
      ASSERT_TRUE(attributes.value(kMark).isSameObject(mark)) << at;
      const qsizetype part = at / 3;
      if (at % 3 != 2 && part % 3 != 0) sharedMaps.insert(attributes.identity());
    }
    EXPECT_EQ(sharedMaps.size(), 1U);
  }
}

// Ranges within one stretch of a longer text, which may hold a gap from an
// edit before, change that stretch as adding them one by one does and leave
// the rest, also in batches into reserved room, and later edits and
// look-ups still find every run.
TEST(AttributedString, AddingToAStretchOfALongTextMatchesAddingOneByOne) {
  std::mt19937 random(20261230);
  const AttributeValue palette[] = {tag(0), tag(1), tag(2)};
  const Attributes looks[] = {
      {{kMark, palette[0]}}, {{kMark, palette[1]}, {kColour, palette[2]}}, {{kColour, palette[0]}}, {}};
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    AttributedString base;
    for (qsizetype parts = 20 + pick(40); parts > 0; --parts) {
      Attributes attributes;
      if (random() % 2 == 0) attributes.set(kColour, palette[random() % 3]);
      if (random() % 4 == 0) attributes.set(kMark, palette[random() % 3]);
      base.append(AttributedString(QString(1 + pick(6), u'a'), attributes));
    }
    if (round % 3 != 0) {
      base.insert(AttributedString(QStringLiteral("xy"), looks[random() % 4]), pick(base.length()));
    }
    const qsizetype from = pick(base.length());
    const qsizetype to = from + pick(base.length() - from);
    std::vector<std::pair<TextRange, Attributes>> values;
    for (qsizetype at = from + pick(2); at <= to; at += pick(3)) {
      const qsizetype length = pick(std::min<qsizetype>(to - at, 5));
      values.emplace_back(TextRange{at, length}, looks[random() % 4]);
      at += length;
    }
    AttributedString oneByOne = base;
    for (const auto& [range, added] : values) {
      for (const Attributes::Entry& entry : added) oneByOne.addAttribute(entry.key, entry.value, range);
    }
    // In batches, as syntax colour goes on, with room for the runs made
    // beforehand or not.
    AttributedString atOnce = base;
    if (round % 2 == 0) atOnce.reserveRuns(pick(2 * qsizetype(values.size())));
    for (size_t first = 0; first < values.size();) {
      const size_t count = std::min(values.size() - first, size_t(1 + pick(8)));
      atOnce.addAttributes({values.begin() + qsizetype(first), values.begin() + qsizetype(first + count)});
      first += count;
    }
    expectSameTextAndRuns(atOnce, oneByOne);
    if (::testing::Test::HasFatalFailure()) return;
    const qsizetype at = pick(atOnce.length());
    const TextRange cut{at, pick(std::min<qsizetype>(atOnce.length() - at, 4))};
    const AttributedString piece(QStringLiteral("pq"), looks[random() % 4]);
    atOnce.replaceCharacters(cut, piece);
    oneByOne.replaceCharacters(cut, piece);
    expectSameTextAndRuns(atOnce, oneByOne);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Several ranges replaced at once give the text, the runs and the very
// same values that replacing them one by one from the last gives: growing
// and shrinking texts, touching ranges, deletions and insertions, with the
// gaps an earlier edit leaves.
TEST(AttributedString, ReplacingManyRangesAtOnceMatchesReplacingThemOneByOne) {
  std::mt19937 random(20261227);
  const AttributeValue palette[] = {tag(0), tag(1), tag(2)};
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  const auto piece = [&](qsizetype length) {
    AttributedString result;
    for (qsizetype done = 0; done < length;) {
      const qsizetype part = std::min<qsizetype>(length - done, 1 + pick(4));
      const AttributeValue& value = palette[random() % 3];
      result.append(AttributedString(QString(part, QChar(char16_t(u'a' + random() % 26))),
                                     random() % 4 == 0 ? Attributes{} : Attributes{{kMark, value}}));
      done += part;
    }
    return result;
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    AttributedString base = piece(pick(60));
    // An edit in the middle leaves gaps in the text and the runs.
    if (round % 2 == 0 && base.length() > 2) base.insert(piece(3), base.length() / 2);
    std::vector<AttributedString> texts;
    std::vector<TextRange> ranges;
    for (qsizetype at = pick(3); at <= base.length(); at += pick(6)) {
      const qsizetype length = pick(std::min<qsizetype>(base.length() - at, round % 3 == 0 ? 6 : 2));
      ranges.push_back({at, length});
      texts.push_back(piece(pick(round % 3 == 0 ? 1 : 7)));
      at += length;
      if (random() % 3 == 0) continue;
      ++at;
    }
    std::vector<std::pair<TextRange, const AttributedString*>> replacements;
    for (size_t index = 0; index < ranges.size(); ++index)
      replacements.emplace_back(ranges[index], &texts[index]);

    AttributedString oneByOne = base;
    for (size_t index = ranges.size(); index-- > 0;) oneByOne.replaceCharacters(ranges[index], texts[index]);
    AttributedString atOnce = base;
    atOnce.replaceCharacters(replacements);

    expectSameTextAndRuns(atOnce, oneByOne);
    if (::testing::Test::HasFatalFailure()) return;
  }
  AttributedString string(QStringLiteral("abcdef"));
  const AttributedString x(QStringLiteral("x"));
  EXPECT_THROW(string.replaceCharacters({{TextRange{3, 1}, &x}, {TextRange{1, 1}, &x}}), std::out_of_range);
  EXPECT_THROW(string.replaceCharacters({{TextRange{5, 2}, &x}}), std::out_of_range);
  EXPECT_EQ(string.string(), QStringLiteral("abcdef"));
}

TEST(AttributedString, LargeTextBuiltRunByRunStaysConsistent) {
  constexpr int kLines = 100000;
  AttributedString string;
  for (int line = 0; line < kLines; ++line) {
    string.append(AttributedString(QStringLiteral("line %1\n").arg(line, 6, 10, QLatin1Char('0')),
                                   Attributes{{kMark, AttributeValue::make(Tag{line % 2})}}));
  }
  constexpr qsizetype kLineLength = 12;
  ASSERT_EQ(string.length(), kLines * kLineLength);
  for (int line = 0; line < kLines; line += 997) {
    EXPECT_EQ(effectiveRange(string, kMark, line * kLineLength + 3),
              (TextRange{line * kLineLength, kLineLength}));
  }
  // Edits from the end, each replacing a line's number with another text.
  for (int line = kLines - 1; line >= 0; line -= 100) {
    string.replaceCharacters(TextRange{line * kLineLength + 5, 6}, AttributedString(QStringLiteral("#")));
  }
  EXPECT_EQ(string.substring(TextRange{0, 8}), QStringLiteral("line 000"));
  const qsizetype lastEdited = (kLines - 1) * kLineLength - (kLines / 100 - 1) * 5;
  EXPECT_EQ(string.substring(TextRange{lastEdited, 7}), QStringLiteral("line #\n"));
  EXPECT_EQ(string.length(), kLines * kLineLength - (kLines / 100) * 5);
  const AttributedString copy = string;
  EXPECT_TRUE(copy == string);
}

// Over generated lists (fixed seed), of up to twice as many entries as the
// insertion sort takes, with repeated keys and null values.
TEST(Attributes, MadeFromEntriesAsIfEachWasSetInTurn) {
  const std::vector<AttributeKey> keys{kMark, kColour, AttributeKey(QStringLiteral("test.third")),
                                       AttributeKey::paragraphStyle(),
                                       AttributeKey(QStringLiteral("test.fifth"))};
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<Attributes::Entry> entries;
    for (size_t count = random() % 65; entries.size() < count;) {
      const AttributeKey key = keys[random() % keys.size()];
      entries.push_back({key, random() % 4 != 0 ? tag(int(random() % 100)) : AttributeValue()});
    }
    Attributes setInTurn;
    for (const Attributes::Entry& entry : entries) setInTurn.set(entry.key, entry.value);
    const Attributes made(entries);
    EXPECT_TRUE(made.isSameAs(setInTurn));
    EXPECT_EQ(made.isEmpty(), setInTurn.isEmpty());
    EXPECT_TRUE(std::is_sorted(made.begin(), made.end(),
                               [](const auto& left, const auto& right) { return left.key < right.key; }));
    // A look-up from any guess finds what a plain one finds, and leaves the
    // guess where the key is.
    for (const AttributeKey key : keys) {
      for (std::size_t guess = 0; guess <= std::size_t(made.size()) + 1; ++guess) {
        std::size_t hint = guess;
        const AttributeValue* found = made.find(key, hint);
        ASSERT_EQ(found, made.find(key));
        if (found) {
          ASSERT_EQ(&made.begin()[hint].value, found);
        }
      }
    }
  }
}

// Maps made in an arena hold what maps of their own hold (small, empty,
// larger than a block), outlive the arena, change by copy, and let their
// values go exactly when their last handle goes, on whichever thread.
TEST(Attributes, MapsInAnArenaAreMapsOfTheirOwnThatOutliveTheArena) {
  const std::vector<AttributeKey> keys{kMark, kColour, AttributeKey(QStringLiteral("test.third"))};
  std::mt19937 random(20261231);
  std::vector<std::weak_ptr<const Tag>> values;
  std::vector<Attributes> made;
  {
    platform::AttributesArena arena;
    arena.reserve(4096);
    for (int round = 0; round < 600; ++round) {
      SCOPED_TRACE(round);
      std::vector<Attributes::Entry> entries;
      const size_t count = round % 100 == 99 ? 1200 : random() % 12;
      while (entries.size() < count) {
        const auto object = std::make_shared<const Tag>(Tag{round});
        values.push_back(object);
        const AttributeKey key =
            count > 100 ? AttributeKey(QString::number(entries.size())) : keys[random() % keys.size()];
        entries.push_back({key, random() % 5 != 0 ? AttributeValue(object) : AttributeValue()});
      }
      const Attributes own(entries);
      Attributes placed(entries, arena);
      ASSERT_TRUE(placed.isSameAs(own));
      ASSERT_EQ(placed.isEmpty(), own.isEmpty());
      if (round % 7 == 0) {
        Attributes changed = placed;
        changed.set(kColour, tag(-round));
        ASSERT_TRUE(placed.isSameAs(own));
        ASSERT_FALSE(changed.isSameAs(own));
      }
      made.push_back(std::move(placed));
    }
  }
  const auto live = [&] {
    return std::count_if(values.begin(), values.end(), [](const auto& value) { return !value.expired(); });
  };
  const auto before = live();
  ASSERT_GT(before, 0);
  for (const Attributes& each : made) {
    for (const Attributes::Entry& entry : each) ASSERT_NE(entry.value.as<Tag>(), nullptr);
  }
  std::shuffle(made.begin(), made.end(), random);
  std::vector<Attributes> away(std::make_move_iterator(made.begin() + qsizetype(made.size() / 2)),
                               std::make_move_iterator(made.end()));
  made.resize(made.size() / 2);
  std::thread([gone = std::move(away)]() mutable { gone.clear(); }).join();
  EXPECT_LT(live(), before);
  made.clear();
  EXPECT_EQ(live(), 0);
}

// Texts of many runs over a few maps, some of them maps the text already
// holds and some new, moving in whole (one and many at once, and cut from a
// text of far more maps than runs): every character keeps its map, runs of
// one map meet as one, and the maps live exactly while a run holds them.
TEST(AttributedString, TextsOfManyRunsMoveInWithTheirMaps) {
  std::mt19937 random(20261230);
  std::vector<std::shared_ptr<const Tag>> objects;
  std::vector<Attributes> maps;
  for (int number = 0; number < 40; ++number) {
    objects.push_back(std::make_shared<const Tag>(Tag{number}));
    maps.push_back(Attributes{{kMark, AttributeValue(objects.back())}});
  }
  // The text holds the first twenty maps; pieces draw on all forty.
  constexpr qsizetype kRuns = 400;
  std::vector<std::pair<qsizetype, Attributes>> runs;
  std::vector<int> model;
  for (qsizetype run = 0; run < kRuns; ++run) {
    runs.emplace_back(run * 3, maps[size_t(run % 20)]);
    model.insert(model.end(), 3, int(run % 20));
  }
  AttributedString string(QString(kRuns * 3, u'x'), runs);
  const auto piece = [&](qsizetype count) {
    std::vector<std::pair<qsizetype, Attributes>> pieceRuns;
    std::vector<int> numbers;
    // Odd numbers get a map of the piece's own, only its runs hold, with
    // the value the text's map of that number holds.
    std::vector<Attributes> own(maps.size());
    for (qsizetype run = 0; run < count; ++run) {
      const int number = int(random() % 40);
      if (number % 2 == 1 && own[size_t(number)].isEmpty())
        own[size_t(number)] = Attributes{{kMark, AttributeValue(objects[size_t(number)])}};
      pieceRuns.emplace_back(run * 2, number % 2 == 1 ? own[size_t(number)] : maps[size_t(number)]);
      numbers.insert(numbers.end(), 2, number);
    }
    return std::pair(AttributedString(QString(count * 2, u'y'), pieceRuns), numbers);
  };
  const auto check = [&] {
    ASSERT_EQ(string.length(), qsizetype(model.size()));
    for (qsizetype index = 0; index < string.length(); ++index) {
      TextRange run;
      const auto object = string.attribute(kMark, index, &run).as<Tag>();
      ASSERT_TRUE(object) << index;
      ASSERT_EQ(object->number, model[size_t(index)]) << index;
      const bool sameBefore = run.location > 0 && model[size_t(run.location - 1)] == object->number;
      const bool sameAfter = run.end() < string.length() && model[size_t(run.end())] == object->number;
      ASSERT_FALSE(sameBefore || sameAfter) << index;
    }
  };
  const auto at = [&] { return qsizetype(random() % quint32(string.length() + 1)); };
  for (int step = 0; step < 30; ++step) {
    auto [one, numbers] = piece(qsizetype(random() % 60));
    const qsizetype location = at();
    string.replaceCharacters(TextRange{location, 0}, one);
    model.insert(model.begin() + location, numbers.begin(), numbers.end());
    auto [first, firstNumbers] = piece(30);
    auto [second, secondNumbers] = piece(30);
    const qsizetype firstAt = std::min(at(), string.length() - 4);
    const qsizetype secondAt = firstAt + 4 + qsizetype(random() % quint32(string.length() - firstAt - 3));
    const qsizetype secondLength = std::min<qsizetype>(2, string.length() - secondAt);
    string.replaceCharacters({{TextRange{firstAt, 4}, &first}, {TextRange{secondAt, secondLength}, &second}});
    model.erase(model.begin() + secondAt, model.begin() + secondAt + secondLength);
    model.insert(model.begin() + secondAt, secondNumbers.begin(), secondNumbers.end());
    model.erase(model.begin() + firstAt, model.begin() + firstAt + 4);
    model.insert(model.begin() + firstAt, firstNumbers.begin(), firstNumbers.end());
    const AttributedString cut = string.attributedSubstring(TextRange{string.length() / 2, 6});
    const std::vector<int> cutNumbers(model.begin() + string.length() / 2,
                                      model.begin() + string.length() / 2 + 6);
    string.append(cut);
    model.insert(model.end(), cutNumbers.begin(), cutNumbers.end());
    check();
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::vector<std::weak_ptr<const Tag>> watched(objects.begin(), objects.end());
  std::set<int> held(model.begin(), model.end());
  objects.clear();
  maps.clear();
  runs.clear();
  for (int number = 0; number < int(watched.size()); ++number)
    EXPECT_EQ(!watched[size_t(number)].expired(), held.count(number) == 1) << number;
  string = AttributedString();
  for (const auto& object : watched) EXPECT_TRUE(object.expired());
}

// A text made of maps that only its runs held, whose maps are then read out
// and put on other runs (as a few maps and as many, past a linear search):
// a run given its neighbour's map joins it, every character keeps the map
// it was given, and the maps live exactly while a run holds them.
TEST(AttributedString, MapsReadOutOfATextAndPutBackJoinTheirRuns) {
  for (const int count : {4, 40}) {
    SCOPED_TRACE(count);
    std::vector<std::weak_ptr<const Tag>> watched;
    AttributedString string;
    {
      std::vector<std::pair<qsizetype, Attributes>> runs;
      for (int number = 0; number < count; ++number) {
        auto object = std::make_shared<const Tag>(Tag{number});
        watched.push_back(object);
        runs.emplace_back(2 * number, Attributes{{kMark, AttributeValue(std::move(object))}});
      }
      string = AttributedString(QString(2 * count, u'x'), runs);
    }
    // Each odd run takes the map of the even run before it.
    for (int number = 1; number < count; number += 2)
      string.setAttributes(string.attributes(2 * (number - 1)), TextRange{2 * number, 2});
    for (qsizetype index = 0; index < string.length(); ++index) {
      const qsizetype pair = index / 4;
      EXPECT_EQ(string.attribute(kMark, index).as<Tag>()->number, 2 * pair) << index;
      EXPECT_EQ(effectiveRange(string, kMark, index), (TextRange{4 * pair, 4})) << index;
    }
    for (int number = 0; number < count; ++number)
      EXPECT_EQ(watched[size_t(number)].expired(), number % 2 == 1);
    // Moved into a second text, whose runs then meet as they are.
    AttributedString second(QString(2, u'y'), string.attributes(0));
    second.append(string);
    EXPECT_EQ(effectiveRange(second, kMark, 0), (TextRange{0, 6}));
    string = AttributedString();
    second = AttributedString();
    for (const auto& object : watched) EXPECT_TRUE(object.expired());
  }
}

// The walk over two keys at once gives the stretches that walking the
// second key inside each stretch of the first gives: texts with a gap from
// an edit before or none, equal values that are not the same object,
// absent values, ranges anywhere.
TEST(AttributedString, WalkingTwoKeysAtOnceMatchesTheNestedWalks) {
  std::mt19937 random(20261231);
  // Two separately made "x" are equal; tags are equal only to themselves.
  const AttributeValue palette[] = {text("x"), text("x"), tag(0), tag(1), {}};
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  using Stretch = std::tuple<const void*, const void*, TextRange>;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    AttributedString string;
    for (qsizetype parts = 1 + pick(30); parts > 0; --parts) {
      Attributes attributes;
      if (const AttributeValue& value = palette[random() % 5]) attributes.set(kColour, value);
      if (const AttributeValue& value = palette[random() % 5]) attributes.set(kMark, value);
      string.append(AttributedString(QString(1 + pick(4), u'a'), attributes));
    }
    if (round % 2 == 0) {
      Attributes attributes;
      if (const AttributeValue& value = palette[random() % 5]) attributes.set(kMark, value);
      string.insert(AttributedString(QStringLiteral("yz"), attributes), pick(string.length()));
    }
    const qsizetype from = pick(string.length());
    const TextRange range{from, pick(string.length() - from)};
    std::vector<Stretch> nested;
    string.enumerateAttribute(kColour, range, [&](const AttributeValue& colour, TextRange outer, bool&) {
      string.enumerateAttribute(kMark, outer, [&](const AttributeValue& mark, TextRange inner, bool&) {
        nested.emplace_back(colour.object(), mark.object(), inner);
      });
    });
    std::vector<Stretch> atOnce;
    string.enumerateAttributes(
        kColour, kMark, range,
        [&](const AttributeValue& colour, const AttributeValue& mark, TextRange stretch, bool&) {
          atOnce.emplace_back(colour.object(), mark.object(), stretch);
        });
    ASSERT_EQ(atOnce, nested);
    // Stopping ends the walk at once.
    if (nested.size() < 2) continue;
    std::size_t visited = 0;
    string.enumerateAttributes(
        kColour, kMark, range,
        [&](const AttributeValue&, const AttributeValue&, TextRange, bool& stop) { stop = ++visited == 2; });
    EXPECT_EQ(visited, 2u);
  }
}

// Memory made ahead on another thread and taken in changes nothing the
// string holds, with or without a gap, larger or smaller than what it has;
// edits after it give what they give without it.
TEST(AttributedString, TakingInMemoryMadeAheadKeepsTextAndRuns) {
  std::mt19937 random(20261229);
  const AttributeValue palette[] = {tag(0), tag(1), tag(2)};
  const auto pick = [&](qsizetype bound) { return qsizetype(random() % quint32(bound + 1)); };
  const auto piece = [&] {
    std::vector<std::pair<qsizetype, Attributes>> runs;
    const qsizetype count = 1 + pick(20);
    for (qsizetype run = 0; run < count; ++run)
      runs.emplace_back(run * 2, Attributes{{kMark, palette[random() % 3]}, {kColour, tag(int(run))}});
    return AttributedString(QString(count * 2, QChar(char16_t(u'a' + random() % 26))), runs);
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    AttributedString plain;
    for (qsizetype parts = pick(30); parts > 0; --parts) plain.append(piece());
    AttributedString roomy = plain;
    // An edit in the middle leaves a gap, which a copy does not have.
    if (round % 3 == 0 && plain.length() > 0) {
      const AttributedString inside = piece();
      const qsizetype at = pick(plain.length() - 1);
      plain.insert(inside, at);
      roomy.insert(inside, at);
    }
    AttributedString::Room room;
    const qsizetype length = pick(4 * plain.length() + 400);
    const qsizetype runs = pick(200);
    std::thread([&] { room = AttributedString::Room(length, runs); }).join();
    roomy.reserve(std::move(room));
    expectSameTextAndRuns(roomy, plain);
    if (::testing::Test::HasFatalFailure()) return;
    for (int edit = 0; edit < 12; ++edit) {
      const AttributedString added = piece();
      const qsizetype at = edit % 2 == 0 ? roomy.length() : pick(roomy.length());
      const TextRange replaced{at, pick(std::min<qsizetype>(roomy.length() - at, 6))};
      roomy.replaceCharacters(replaced, added);
      plain.replaceCharacters(replaced, added);
    }
    expectSameTextAndRuns(roomy, plain);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(roomy == plain);
  }
}
