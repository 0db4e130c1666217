/*
 * Tests the steps that turn a conflicted file and its two sides into matching rows, from the
 * single steps up to the whole. The middle text is first cut into plain text and conflicts by its
 * markers. A line delta between a side and the middle then gives the side's conflict line ranges,
 * and each conflict's part is looked up in the side's own text near its range. The last tests run
 * deconstructConflicts over all three texts and compare complete rows. Components are turned into
 * short tagged strings so that a table can state the expected result.
 */
#include "Keel2Core/merge/ConflictDeconstruction.h"
#include "Keel2Core/merge/MergeLineDelta.h"
#include "Keel2Core/merge/MiddleConflictParser.h"
#include "Keel2Core/merge/SideConflictComponents.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantry;
using Component = DeconstructedConflict::Component;

namespace {

// "T:text" for a non-conflict component, "C:left|right" for a conflict.
std::vector<QString> describe(const std::vector<Component>& components) {
  std::vector<QString> result;
  for (const Component& component : components) {
    if (component.kind() == Component::Kind::middleConflict) {
      result.push_back(QStringLiteral("C:") + component.leftPart().text() + QLatin1Char('|') +
                       component.rightPart().text());
    } else {
      result.push_back(QStringLiteral("T:") + component.text().text());
    }
  }
  return result;
}

}  // namespace

// A block counts only when start, divider and end markers all stand on lines of their own with the
// exact length. Anything else stays text, and neighbouring text is reported as one component.
TEST(ConflictMiddleParsing, CutsBlocksAndText) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<const char*> expected;
  };
  // The base section between ||||||| and ======= is dropped, so neither part contains B. An end
  // marker without its line feed leaves the whole block as text, as does a start run of ten
  // characters where seven are expected. With two start markers in a row the first one opens the
  // block, and the second becomes the first line of the left part. A start marker after the last
  // complete block stays in the closing text.
  const std::vector<Case> cases = {
      {"no markers", "a\nb\n", {"T:a\nb\n"}},
      {"empty text", "", {}},
      {"one block between text",
       "a\n<<<<<<< ours\nL\n=======\nR\n>>>>>>> theirs\nb\n",
       {"T:a\n", "C:L\n|R\n", "T:b\n"}},
      {"base section belongs to nothing",
       "a\n<<<<<<< ours\nL\n||||||| base\nB\n=======\nR\n>>>>>>> theirs\nb\n",
       {"T:a\n", "C:L\n|R\n", "T:b\n"}},
      {"empty left part", "<<<<<<<\n=======\nR\n>>>>>>>\n", {"C:|R\n"}},
      {"empty right part", "<<<<<<<\nL\n=======\n>>>>>>>\n", {"C:L\n|"}},
      {"marker inside a line", "x <<<<<<< y\nz\n", {"T:x <<<<<<< y\nz\n"}},
      {"adjacent blocks",
       "<<<<<<<\na\n=======\nb\n>>>>>>>\n<<<<<<<\nc\n=======\nd\n>>>>>>>\n",
       {"C:a\n|b\n", "C:c\n|d\n"}},
      {"end marker without line feed",
       "<<<<<<<\nL\n=======\nR\n>>>>>>>",
       {"T:<<<<<<<\nL\n=======\nR\n>>>>>>>"}},
      {"no divider", "a\n<<<<<<<\nL\n>>>>>>>\nb\n", {"T:a\n<<<<<<<\nL\n>>>>>>>\nb\n"}},
      {"longer start run is text",
       "<<<<<<<<<<\nL\n=======\nR\n>>>>>>>\n",
       {"T:<<<<<<<<<<\nL\n=======\nR\n>>>>>>>\n"}},
      {"start markers only", "<<<<<<<\n<<<<<<<\n<<<<<<<\n", {"T:<<<<<<<\n<<<<<<<\n<<<<<<<\n"}},
      {"start and divider pairs without an end",
       "a\n<<<<<<<\n=======\n<<<<<<<\n=======\n",
       {"T:a\n<<<<<<<\n=======\n<<<<<<<\n=======\n"}},
      {"unfinished start markers before a block",
       "<<<<<<<\n<<<<<<<\nL\n=======\nR\n>>>>>>>\nb\n<<<<<<<\nx\n",
       {"C:<<<<<<<\nL\n|R\n", "T:b\n<<<<<<<\nx\n"}},
      {"later block's base is not this block's",
       "<<<<<<<\na\n=======\nb\n>>>>>>>\nx\n<<<<<<<\nc\n|||||||\no\n=======\nd\n>>>>>>>\n",
       {"C:a\n|b\n", "T:x\n", "C:c\n|d\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> expected;
    for (const char* item : c.expected) expected.push_back(QString::fromUtf8(item));
    EXPECT_EQ(describe(middleComponents(QString::fromUtf8(c.text), ConflictMarkers::defaultMarkers())),
              expected);
  }
}

// With a marker length of 3 the short block is a conflict, and the block with seven-character
// markers after it is ordinary text.
TEST(ConflictMiddleParsing, UsesTheMarkersLengthAndJoinsText) {
  const QString text = QStringLiteral("<<<\nL\n===\nR\n>>>\n<<<<<<<\nx\n=======\ny\n>>>>>>>\n");
  EXPECT_EQ(describe(middleComponents(text, ConflictMarkers(3))),
            (std::vector<QString>{QStringLiteral("C:L\n|R\n"),
                                  QStringLiteral("T:<<<<<<<\nx\n=======\ny\n>>>>>>>\n")}));

  std::vector<Component> components;
  appendNonConflict(TextSlice(QStringLiteral("ab")), components);
  // The numbers are start and end, not start and length: 1 to 3 of "xcdx" is "cd". The two slices
  // come from different strings, yet they must join into the one component "abcd".
  appendNonConflict(TextSlice(QStringLiteral("xcdx"), 1, 3), components);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].text().text(), QStringLiteral("abcd"));
  EXPECT_TRUE(Component::empty().text().isEmpty());
}

namespace {

// "S!:" marks a side conflict flagged as empty. A plain "S:" with nothing after it is a different
// result: the part has text, but none was found for it in the side.
std::vector<QString> describeSide(const std::vector<Component>& components) {
  std::vector<QString> result;
  for (const Component& component : components) {
    const bool side = component.kind() == Component::Kind::sideConflict;
    result.push_back((side ? (component.isEmptySideConflict() ? QStringLiteral("S!:") : QStringLiteral("S:"))
                           : QStringLiteral("T:")) +
                     component.text().text());
  }
  return result;
}

}  // namespace

TEST(ConflictSideComponents, PlacesEachConflictOnTheSidesOwnText) {
  struct Case {
    const char* name;
    const char* text;
    // Line ranges of the conflicts as first line, counted from 1, and number of lines.
    std::vector<platform::TextRange> spans;
    // The text that each conflict expects on this side, matched to the spans by position.
    std::vector<const char*> parts;
    std::vector<const char*> expected;
  };
  const std::vector<Case> cases = {
      {"segment holds the part", "a\nL\nb\n", {{2, 1}}, {"L\n"}, {"T:a\n", "S:L\n", "T:b\n"}},
      {"segment one line short", "a\nL\nb\n", {{2, 1}}, {"L\nb\n"}, {"T:a\n", "S:L\nb\n"}},
      {"segment one line long", "a\nL\nb\n", {{2, 2}}, {"L\n"}, {"T:a\n", "S:L\n", "T:b\n"}},
      {"empty part", "a\nL\nb\n", {{2, 1}}, {""}, {"T:a\n", "S!:", "T:L\nb\n"}},
      {"part not near", "a\nL\nb\n", {{2, 1}}, {"X\n"}, {"T:a\nL\n", "S:", "T:b\n"}},
      {"part found above", "L\na\nb\n", {{3, 1}}, {"L\n"}, {"S:L\n", "T:a\nb\n"}},
      {"gap gets a line feed", "a L\nb\n", {{2, 1}}, {"L\n"}, {"T:a \n", "S:L\n", "T:b\n"}},
      {"blank lines after a line of text", "a\nb\n\n\n", {{4, 2}}, {"\n\n"}, {"T:a\nb\n", "S:\n\n"}},
      {"more segments than parts", "a\nL\nb\n", {{2, 1}, {3, 1}}, {"L\n"}, {"T:a\n", "S:L\n", "T:b\n"}},
      {"no segments", "a\n", {}, {}, {"T:a\n"}},
      {"no final line feed", "a\nL", {{2, 1}}, {"L"}, {"T:a\n", "S:L"}},
      {"span past the end", "a\nb\n", {{5, 3}}, {"c\n"}, {"T:a\nb\n", "S:"}},
      {"conflict on the first line", "L\na\n", {{1, 1}}, {"L\n"}, {"S:L\n", "T:a\n"}},
      {"conflict on the last line", "a\nL\n", {{2, 1}}, {"L\n"}, {"T:a\n", "S:L\n"}},
      {"CR LF lines", "a\r\nL\r\nb\r\n", {{2, 1}}, {"L\r\n"}, {"T:a\r\n", "S:L\r\n", "T:b\r\n"}},
      {"spans out of order",
       "a\nL\nb\nM\n",
       {{4, 1}, {2, 1}},
       {"M\n", "L\n"},
       {"T:a\nL\nb\n", "S:M\n", "S:"}},
      {"combining and non-BMP characters",
       "\u00e9\nL\u0301\n\U0001F600\n",
       {{2, 1}},
       {"L\u0301\n"},
       {"T:\u00e9\n", "S:L\u0301\n", "T:\U0001F600\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SimpleSegment> segments;
    for (const platform::TextRange& span : c.spans) segments.push_back({SegmentType::conflict, span, false});
    std::vector<TextSlice> parts;
    for (const char* part : c.parts) parts.emplace_back(QString::fromUtf8(part));
    std::vector<QString> expected;
    for (const char* item : c.expected) expected.push_back(QString::fromUtf8(item));
    EXPECT_EQ(describeSide(sideComponents(QString::fromUtf8(c.text), segments, parts)), expected);
  }
}

TEST(ConflictSideComponents, OverlappingSpansAndCharacterRanges) {
  const QString text = QStringLiteral("a\nb\nc\nd\n");
  // Start and length of each line in characters. The last entry is the empty line after the final
  // line feed.
  const std::vector<platform::TextRange> lines = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 0}};
  EXPECT_EQ(charRanges({{3, 0}}, lines), (std::vector<platform::TextRange>{{4, 0}}));
  EXPECT_EQ(charRanges({{2, 2}, {4, 9}}, lines), (std::vector<platform::TextRange>{{2, 4}, {6, 2}}));
  const std::vector<SimpleSegment> segments = {{SegmentType::conflict, {1, 2}, false},
                                               {SegmentType::conflict, {2, 1}, false}};
  EXPECT_EQ(
      describeSide(sideComponents(text, segments,
                                  {TextSlice(QStringLiteral("a\nb\n")), TextSlice(QStringLiteral("c\n"))})),
      (std::vector<QString>{QStringLiteral("S:a\nb\n"), QStringLiteral("S:c\n"), QStringLiteral("T:d\n")}));
}

TEST(ConflictSideComponents, SegmentsFollowTheDeltaToTheMiddle) {
  const QByteArray middle = "a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\nb\n";
  const QString path = QStringLiteral("f.txt");
  const std::vector<SimpleSegment> left = sideConflictSegments(mergeLineDelta("a\nL\nb\n", middle, path),
                                                               ConflictMarkers::defaultMarkers(), false);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].lineNumberRange, (platform::TextRange{2, 1}));
  const std::vector<SimpleSegment> right = sideConflictSegments(mergeLineDelta("a\nR\nb\n", middle, path),
                                                                ConflictMarkers::defaultMarkers(), true);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].lineNumberRange, (platform::TextRange{2, 1}));
  // A missing delta gives no segments, so no conflict has a line range on that side.
  EXPECT_TRUE(sideConflictSegments(std::nullopt, ConflictMarkers::defaultMarkers(), false).empty());
}

namespace {

// One row as "left / middle / right" with O: for out-of-place components.
std::vector<QString> describeRows(const DeconstructedConflict& cut) {
  const auto one = [](const Component& component) {
    switch (component.kind()) {
      case Component::Kind::nonConflict:
        return QStringLiteral("T:") + component.text().text();
      case Component::Kind::sideConflict:
        return (component.isEmptySideConflict() ? QStringLiteral("S!:") : QStringLiteral("S:")) +
               component.text().text();
      case Component::Kind::outOfPlaceConflict:
        return QStringLiteral("O:") + component.text().text();
      case Component::Kind::middleConflict:
        return QStringLiteral("C:") + component.leftPart().text() + QLatin1Char('|') +
               component.rightPart().text();
    }
    // Reached only by a kind outside the enumerators, since the switch returns for each one
    // listed.
    return QString();
  };
  std::vector<QString> rows;
  // A length mismatch is reported here without stopping, because a fatal ASSERT needs a function
  // that returns void. The minimum below then keeps the loop inside all three vectors.
  EXPECT_EQ(cut.leftComponents.size(), cut.middleComponents.size());
  EXPECT_EQ(cut.rightComponents.size(), cut.middleComponents.size());
  const size_t count =
      std::min({cut.leftComponents.size(), cut.middleComponents.size(), cut.rightComponents.size()});
  for (size_t k = 0; k < count; ++k) {
    rows.push_back(one(cut.leftComponents[k]) + QStringLiteral(" / ") + one(cut.middleComponents[k]) +
                   QStringLiteral(" / ") + one(cut.rightComponents[k]));
  }
  return rows;
}

}  // namespace

TEST(ConflictDeconstruction, CutsTheThreeTextsIntoMatchingRows) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    std::vector<const char*> rows;
  };
  const char* block = "a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\nb\n";
  // Text that a side has beyond the middle stays in the text row before the conflict: L2 follows
  // "a" on the left, while the conflict row shows the missing part L as out of place. An empty
  // part is in place, not missing, and gives "S!:". Between adjacent conflicts stands a row of
  // three empty texts, although middleComponents alone returns such blocks back to back. That row
  // is where M goes in the out-of-place case. No empty row is added before a conflict at the very
  // start.
  const std::vector<Case> cases = {
      {"one conflict",
       "a\nL\nb\n",
       block,
       "a\nR\nb\n",
       {"T:a\n / T:a\n / T:a\n", "S:L\n / C:L\n|R\n / S:R\n", "T:b\n / T:b\n / T:b\n"}},
      {"left lacks its part",
       "a\nL2\nb\n",
       block,
       "a\nR\nb\n",
       {"T:a\nL2\n / T:a\n / T:a\n", "O:L\n / C:L\n|R\n / S:R\n", "T:b\n / T:b\n / T:b\n"}},
      {"only a conflict", "x", "<<<<<<<\nx\n=======\ny\n>>>>>>>\n", "z\n", {"S:x / C:x\n|y\n / O:y\n"}},
      {"empty left part",
       "a\nb\n",
       "a\n<<<<<<<\n=======\nR\n>>>>>>>\nb\n",
       "a\nR\nb\n",
       {"T:a\n / T:a\n / T:a\n", "S!: / C:|R\n / S:R\n", "T:b\n / T:b\n / T:b\n"}},
      {"conflict at the start",
       "L\nb\n",
       "<<<<<<<\nL\n=======\nR\n>>>>>>>\nb\n",
       "R\nb\n",
       {"S:L\n / C:L\n|R\n / S:R\n", "T:b\n / T:b\n / T:b\n"}},
      {"conflict at the end without line feed",
       "a\nL",
       "a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\n",
       "a\nR\n",
       {"T:a\n / T:a\n / T:a\n", "S:L\n / C:L\n|R\n / S:R\n"}},
      // Block 2's left part begins with the lines that end block 1's, lines
      // that both base sections hold; the left holds them once, and its own
      // line M stays in its pane.
      {"out of place keeps the side's own text",
       "a\nL\n\t\t}\n\nM\nc\n",
       "a\n<<<<<<<\nL\n\t\t}\n\n|||||||\nB\n\t\t}\n\n=======\nR1\n>>>>>>>\n"
       "<<<<<<<\n\t\t}\n\nM\n|||||||\n\t\t}\n\nB2\n=======\nR2\n>>>>>>>\nc\n",
       "a\nR1\nR2\nc\n",
       {"T:a\n / T:a\n / T:a\n", "S:L\n\t\t}\n\n / C:L\n\t\t}\n\n|R1\n / S:R1\n",
        "T:M\n / T: / T:", "O:\t\t}\n\nM\n / C:\t\t}\n\nM\n|R2\n / S:R2\n", "T:c\n / T:c\n / T:c\n"}},
      {"adjacent conflicts",
       "a\nL\nM\nb\n",
       "a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\n<<<<<<<\nM\n=======\nN\n>>>>>>>\nb\n",
       "a\nR\nN\nb\n",
       {"T:a\n / T:a\n / T:a\n", "S:L\n / C:L\n|R\n / S:R\n", "T: / T: / T:", "S:M\n / C:M\n|N\n / S:N\n",
        "T:b\n / T:b\n / T:b\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MergeToolData> data =
        buildMergeToolData(QString::fromUtf8(c.left), QString::fromUtf8(c.middle), QString::fromUtf8(c.right),
                           ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
    ASSERT_TRUE(data);
    std::vector<QString> expected;
    for (const char* row : c.rows) expected.push_back(QString::fromUtf8(row));
    EXPECT_EQ(describeRows(deconstructConflicts(*data)), expected);
  }
}

// The data is filled by hand and carries no deltas, so no conflict can be placed on either side.
// Each side's whole text goes into the first row, and the conflict row shows both parts, taken
// from the middle, as out of place.
TEST(ConflictDeconstruction, SideWithoutDeltaKeepsItsTextInARow) {
  MergeToolData data;
  data.leftContents = QStringLiteral("a\nL\nb\n");
  data.middleContents = QStringLiteral("a\n<<<<<<<\nL\n=======\nR\n>>>>>>>\nb\n");
  data.rightContents = QStringLiteral("a\nR\nb\n");
  const DeconstructedConflict cut = deconstructConflicts(data);
  const std::vector<QString> rows = describeRows(cut);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], QStringLiteral("T:a\nL\nb\n / T:a\n / T:a\nR\nb\n"));
  EXPECT_EQ(rows[1], QStringLiteral("O:L\n / C:L\n|R\n / O:R\n"));
}
