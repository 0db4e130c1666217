/*
 * Checks the sidebuilder code in three parts: appending slices to an attributed text as segments,
 * cutting a text into context and non-context components by a list of ranges, and padding three
 * component lists so that their ends agree. The cutting and padding tests run tables of cases and
 * reduce a component list to a short string, so an expectation shows the shape of the whole list.
 * The tests build their own builders and lists and do not depend on each other.
 */
#include "CompareTestSupport.h"
#include "MergeTestSupport.h"

#include "Keel2Core/merge/SideBuilder.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::TextRange;
using sidebuilder::Builder;
using sidebuilder::Component;
using test::describeSegments;

QString u(const char* text) { return QString::fromUtf8(text); }

// "C:text" for context, "N:text" for non-context, separated by "|".
QString describe(const std::vector<Component>& components) {
  QStringList parts;
  for (const Component& component : components) {
    parts << (component.isContext() ? QStringLiteral("C:") : QStringLiteral("N:")) + component.slice().text();
  }
  return parts.join(u'|');
}

// Each letter becomes one component whose text is that letter. "c" makes a context, other letters
// a non-context, so no component made here is empty and an empty one found later must be padding.
std::vector<Component> components(const char* kinds) {
  std::vector<Component> result;
  for (const char* kind = kinds; *kind; ++kind) {
    const TextSlice slice{QString(QLatin1Char(*kind))};
    result.push_back(*kind == 'c' ? Component::context(slice) : Component::nonContext(slice));
  }
  return result;
}

TEST(SideBuilder, AppendNonContext) {
  Builder builder;
  // An empty slice still leaves a run: a placeholder newline that carries a reason under the
  // empty-segment key.
  builder.appendNonContext(TextSlice());
  // The numbers are a start and an exclusive end, so 1 and 4 pick "ab\n" out of "xab\n".
  builder.appendNonContext(TextSlice(u("xab\n"), 1, 4));
  const platform::AttributedString& text = *builder.attributedString();
  EXPECT_EQ(describeSegments(text), u("-1 unmatched [empty] \\n\n-1 unmatched ab\\n\n"));
  const auto reason = text.attribute(emptySegmentKey(), 0).as<QString>();
  ASSERT_TRUE(reason);
  EXPECT_EQ(*reason, u("empty component"));
  // The placeholder is one character long, so position 1 is already the "a" of the second slice.
  EXPECT_FALSE(isEmptySegmentAt(text, 1));
  EXPECT_EQ(builder.contextCount(), 0);
}

TEST(SideBuilder, AppendContextNumbersEveryComponent) {
  const QString base = u("ac");
  Builder builder;
  builder.appendContext(Component::context(TextSlice(base, 0, 1)));
  // An empty context uses up a number without leaving a run: "a" gets -1, this slice takes -2, and
  // "c" comes out as -3.
  builder.appendContext(Component::context(TextSlice(base, 1, 1)));
  // The kind is not looked at: the slice is a context run either way.
  builder.appendContext(Component::nonContext(TextSlice(base, 1, 2)));
  EXPECT_EQ(describeSegments(*builder.attributedString()), u("-1 context a\n-3 context c\n"));
  EXPECT_EQ(builder.contextCount(), 3);
  EXPECT_FALSE(isEmptySegmentAt(*builder.attributedString(), 0));
}

TEST(SideBuilder, MakeComponents) {
  struct Case {
    const char* name;
    // Ranges are a location and a length in UTF-16 units. With {1, 1} and {3, 1} over "abcde", "b"
    // and "d" are context and the gaps "a", "c" and "e" are not. In "x\U0001F600y" the emoji fills
    // units 1 and 2, so {0, 2} would end inside it and is dropped, and "y" is unit 3.
    std::vector<TextRange> ranges;
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"touching ranges get an empty component between", {{0, 1}, {1, 1}}, "ab", "C:a|N:|C:b"},
      {"a first range at 0 starts with context, a trailing part ends it", {{0, 2}}, "a\nb\n", "C:a\n|N:b\n"},
      {"gaps before, between and after", {{1, 1}, {3, 1}}, "abcde", "N:a|C:b|N:c|C:d|N:e"},
      {"no ranges: the whole text", {}, "abc", "N:abc"},
      {"no ranges, no text: nothing", {}, "", ""},
      {"an overlapping range repeats the overlap", {{0, 2}, {1, 2}}, "abc", "C:ab|N:|C:bc"},
      {"a range outside the text is skipped", {{0, 1}, {5, 1}}, "ab", "C:a|N:b"},
      {"a range ending inside a surrogate pair is skipped",
       {{0, 2}, {3, 1}},
       "x\U0001F600y",
       "N:x\U0001F600|C:y"},
      {"a range starting inside a surrogate pair is skipped", {{2, 2}}, "x\U0001F600y", "N:x\U0001F600y"},
      {"a range over a whole pair is kept", {{1, 2}}, "x\U0001F600y", "N:x|C:\U0001F600|N:y"},
      {"an empty range at the start", {{0, 0}}, "ab", "C:|N:ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(sidebuilder::makeComponents(c.ranges, u(c.text))), u(c.expected));
  }
}

TEST(SideBuilder, MakeComponentsSharesTheText) {
  const QString text = u("abc");
  const std::vector<Component> result = sidebuilder::makeComponents({{1, 1}}, text);
  ASSERT_EQ(result.size(), 3u);
  // QString shares its buffer between copies, so an equal address shows that the component refers
  // to the caller's text and not to a duplicate.
  EXPECT_EQ(result[1].slice().base.constData(), text.constData());
  EXPECT_EQ(result[1].slice().start, 1);
  EXPECT_EQ(result[1].slice().end, 2);
}

TEST(SideBuilder, PadComponentEnds) {
  // Expected: kinds after padding; "e" is an empty component.
  using Case = test::ThreeTextsExpectedCase;
  // The fields are the three inputs, then the three results. When one list begins or ends with
  // non-context, a list that has context there gets an empty non-context component: beside "ncnc",
  // "cnc" becomes "ecnc". A list without components gets no padding.
  const std::vector<Case> cases{
      {"front of two lists", "cnc", "ncnc", "cnc", "ecnc", "ncnc", "ecnc"},
      {"back of two lists", "cnc", "cncn", "cnc", "cnce", "cncn", "cnce"},
      {"both ends", "c", "ncn", "c", "ece", "ncn", "ece"},
      {"lists that start and end alike stay", "cnc", "cnc", "cnc", "cnc", "cnc", "cnc"},
      {"empty lists stay empty", "", "ncn", "c", "", "ncn", "ece"},
      {"all non-context stays", "n", "n", "n", "n", "n", "n"},
  };
  const auto kinds = [](const std::vector<Component>& list) {
    std::string result;
    for (const Component& component : list) {
      result += component.isContext() ? 'c' : component.slice().isEmpty() ? 'e' : 'n';
    }
    return result;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Padding changes the lists in place, so they are built anew for each case.
    std::vector<Component> left = components(c.left);
    std::vector<Component> middle = components(c.middle);
    std::vector<Component> right = components(c.right);
    sidebuilder::padComponentEnds(left, middle, right);
    EXPECT_EQ(kinds(left), c.expectedLeft);
    EXPECT_EQ(kinds(middle), c.expectedMiddle);
    EXPECT_EQ(kinds(right), c.expectedRight);
  }
}

}  // namespace
}  // namespace vantry
