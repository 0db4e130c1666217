#include "GitCore/diff/Line.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextRanges.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "GitKit/diffview/DiffTextUnits.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using platform::AttributedString;
using platform::Attributes;
using platform::AttributeValue;
using platform::TextRange;
using vantry::test::S;

namespace vantry {
namespace {

// A diff text of random shape: files with header rows, hunk markers, gaps,
// footers between files, files without hunks, short and long hunks, lines
// split into several runs by word marks, neighbouring lines holding the
// same value or equal but separate values (which count as one unit), and
// equal values far apart (which do not).
AttributedString randomDiffText(std::mt19937& random) {
  const auto chance = [&](int percent) { return int(random() % 100) < percent; };
  const auto between = [&](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
  const auto row = [&](int length) { return QString(length, QLatin1Char('r')) + QLatin1Char('\n'); };
  AttributedString text;
  const int files = between(0, 4);
  for (int file = 0; file < files; ++file) {
    if (file > 0) text.append(footerString());
    text.append(AttributedString(row(between(0, 3))));
    if (chance(25)) {
      text.append(AttributedString(row(2)));  // a status row and no hunks
      continue;
    }
    const AttributeValue delta = AttributeValue::make(S("file %1").arg(file));
    const int hunks = between(1, 4);
    for (int h = 0; h < hunks; ++h) {
      text.append(AttributedString(row(1), Attributes{{deltaAttribute(), delta}}));
      HunkWithMiniRanges hunk;
      hunk.hunk.oldStart = h;
      const AttributeValue hunkValue = AttributeValue::make(hunk);
      AttributeValue line;
      for (int l = chance(20) ? between(20, 60) : between(1, 6); l > 0; --l) {
        if (line.isNull() || chance(70))
          line = AttributeValue::make(
              Line{S("x"), l, l, chance(50) ? LineOrigin::addition : LineOrigin::context, 1});
        else if (chance(50))
          line = AttributeValue::make(*line.as<Line>());  // equal, not the same
        const Attributes attributes{
            {deltaAttribute(), delta}, {diffHunkAttribute(), hunkValue}, {diffLineAttribute(), line}};
        AttributedString content(row(between(0, 4)), attributes);
        if (content.length() > 1 && chance(30)) {
          content.addAttribute(miniDiffHighlightAttribute(), AttributeValue::make(LineOrigin::addition),
                               TextRange{0, 1});
        }
        text.append(content);
      }
      if (chance(40)) text.append(AttributedString(row(0), Attributes{{deltaAttribute(), delta}}));
    }
  }
  return text;
}

std::string shown(const std::optional<TextRange>& range) {
  return range ? std::to_string(range->location) + "+" + std::to_string(range->length) : "none";
}

// Every look-up at every position answers as the run-walking look-ups do.
TEST(DiffTextUnits, AnswerAsTheRangeLookUpsOverRandomTexts) {
  using Unit = DiffTextUnits::Unit;
  using LookUp = std::optional<TextRange> (*)(const AttributedString&, qsizetype);
  struct Kind {
    Unit unit;
    LookUp at, previous, next;
  };
  const std::vector<Kind> kinds{
      {Unit::line, diffLineRange, previousDiffLineRange, nextDiffLineRange},
      {Unit::hunk, diffHunkRange, previousDiffHunkRange, nextDiffHunkRange},
      {Unit::file, diffDeltaRange, previousDiffDeltaRange, nextDiffDeltaRange},
  };
  std::mt19937 random(20261227);
  for (int sample = 0; sample < 100; ++sample) {
    const AttributedString text = randomDiffText(random);
    SCOPED_TRACE("sample " + std::to_string(sample) + ", length " + std::to_string(text.length()));
    for (const Kind& kind : kinds) {
      const DiffTextUnits units(text, kind.unit);
      for (qsizetype i = -2; i <= text.length() + 2; ++i) {
        SCOPED_TRACE("position " + std::to_string(i) + ", unit " + std::to_string(int(kind.unit)));
        ASSERT_EQ(shown(units.at(i)), shown(kind.at(text, i)));
        ASSERT_EQ(shown(units.previous(i)), shown(kind.previous(text, i)));
        ASSERT_EQ(shown(units.next(i)), shown(kind.next(text, i)));
      }
    }
  }
}

// The units of a real built text, as the builder lays them out.
TEST(DiffTextUnits, FindTheUnitsOfABuiltText) {
  const AttributedString text =
      test::textOf(test::built(test::bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("1.txt"), 0)));
  const qsizetype first = text.string().indexOf(S("a\nA\n"));
  const qsizetype second = text.string().indexOf(S("e\nE\n"));
  EXPECT_EQ(DiffTextUnits(text, DiffTextUnits::Unit::hunk).at(first + 3), (TextRange{first, 4}));
  EXPECT_EQ(DiffTextUnits(text, DiffTextUnits::Unit::hunk).next(first), (TextRange{second, 4}));
  EXPECT_EQ(DiffTextUnits(text, DiffTextUnits::Unit::line).previous(second), (TextRange{first + 2, 2}));
  EXPECT_EQ(DiffTextUnits(text, DiffTextUnits::Unit::file).at(second)->end(), second + 4);
}

}  // namespace
}  // namespace vantry
