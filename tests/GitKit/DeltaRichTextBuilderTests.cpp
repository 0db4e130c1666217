/*
 * Builds the rich text of small deltas and checks it character by character: which paragraph
 * stands where, which attributes it carries and which blocks the indexes list. Most tests go from
 * a buffer delta through built() and textOf(), then read the attributes at positions worked out by
 * hand. The generated test instead derives a Place for every character from the delta alone and
 * walks the stored attribute runs against that list. Several checks compare object addresses
 * rather than values, because the blocks and attributes must share one delta, hunk, style or line.
 * The last tests cover cancelling a build, a font change after it, and binary files over the size
 * limit.
 */
#include "GitCore/diff/Diff.h"
#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"
#include "themes/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

using platform::AttributedString;
using platform::AttributeKey;
using platform::TextRange;
using vantry::test::built;
using vantry::test::paragraphs;
using vantry::test::S;
using vantry::test::textOf;

namespace vantry {
namespace {

// Works on its own copy, so a delta passed as an lvalue keeps its flag and can serve again as the
// untruncated case.
Delta truncatedCopy(Delta delta) {
  delta.setTruncated(true);
  return delta;
}

// `delta` with its sides' modes set; 0 leaves a side's mode unknown.
Delta withModes(Delta delta, std::int64_t oldMode, std::int64_t newMode) {
  // An absent side stays absent: a mode is set only on a file the delta already has.
  if (delta.oldFile) delta.oldFile->mode = oldMode;
  if (delta.newFile) delta.newFile->mode = newMode;
  return delta;
}

// File modes here are octal literals; the leading 0 is part of the value's notation and must stay.
constexpr std::int64_t kLink = 0120000;

// The lengths are given because each literal holds a zero byte. Without them QByteArray would stop
// at that byte, and both sides would be just "a" and equal.
Delta binaryDelta() { return test::bufferDelta(QByteArray("a\0b", 3), QByteArray("a\0c", 3), S("f.bin")); }

// The stretches of `key` that hold a value, each as its text.
std::vector<QString> runsOf(const AttributedString& text, AttributeKey key) {
  // The stretches come back in text order. A stretch ends where the value changes as well as where
  // it stops, so two neighbouring stretches with different values give two strings.
  std::vector<QString> runs;
  text.enumerateAttribute(key, {0, text.length()},
                          [&](const platform::AttributeValue& value, TextRange run, bool&) {
                            // Stretches that lack the key are left out, so an attribute missing
                            // from the whole text gives an empty vector.
                            if (value) runs.push_back(*text.substring(run));
                          });
  return runs;
}

// paragraphs() names each paragraph: a line shows as its origin sign and its content, the others
// as a word such as "spacer" or "gap".
TEST(DeltaRichTextBuilder, LaysOutEachKindOfDelta) {
  const Delta renamed = test::renameDelta(S("x.txt"), S("y.txt"));
  // The rename case only means something if the fixture really gave a rename with no hunks, so
  // that is made certain before the layouts are compared.
  ASSERT_EQ(renamed.type, DeltaType::renamed);
  ASSERT_EQ(renamed.newFile->path, S("y.txt"));
  ASSERT_TRUE(renamed.patch.hunks.empty());
  using P = std::vector<QString>;
  struct Case {
    const char* name;
    Delta delta;
    P expected;
  };
  // With 0 lines of context, changing a and e of five lines gives two hunks, so a gap and a second
  // marker stand between "+A" and "-e"; the first hunk has a marker but no gap. In the end-of-file
  // notes, ">" follows the old side's last line and "<" the new side's.
  const std::vector<Case> cases{
      {"one hunk", test::bufferDelta("a\nb\nc\n", "a\nB\nc\n"),
       P{S("header"), S("spacer"), S("marker"), S(" a"), S("-b"), S("+B"), S(" c")}},
      {"two hunks", test::bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("f.txt"), 0),
       P{S("header"), S("spacer"), S("marker"), S("-a"), S("+A"), S("gap"), S("marker"), S("-e"), S("+E")}},
      {"only additions", test::bufferDelta("", "x\ny\n"),
       P{S("header"), S("spacer"), S("marker"), S("+x"), S("+y")}},
      {"empty file", test::bufferDelta("", "", S("e.txt")), P{S("header"), S("spacer")}},
      {"no final newline", test::bufferDelta("a\nb", "a\nc"),
       P{S("header"), S("spacer"), S("marker"), S(" a"), S("-b"), S(">\\ No newline at end of file"), S("+c"),
         S("<\\ No newline at end of file")}},
      // The diff model gives contents without their line ends.
      {"CR LF", test::bufferDelta("a\r\nb\r\n", "a\r\nc\r\n"),
       P{S("header"), S("spacer"), S("marker"), S(" a"), S("-b"), S("+c")}},
      {"binary", binaryDelta(), P{S("header"), S("binary"), S("spacer")}},
      {"truncated binary", truncatedCopy(binaryDelta()), P{S("header"), S("binary"), S("spacer")}},
      {"truncated", truncatedCopy(test::pathDelta(S("t.txt"), S("t.txt"), DeltaType::modified)),
       P{S("header"), S("spacer"), S("truncated")}},
      {"rename only", renamed, P{S("header"), S("spacer")}},
      {"mode change", test::pathDelta(S("s.sh"), S("s.sh"), DeltaType::modified, 0100644, 0100755),
       P{S("header"), S("mode"), S("spacer")}},
      {"old mode unknown", test::pathDelta(S("s.sh"), S("s.sh"), DeltaType::modified, 0, 0100755),
       P{S("header"), S("spacer")}},
      // A link's target has no final newline: that is how links are kept,
      // not a change of the target's.
      {"a link's new target",
       withModes(test::bufferDelta("target-one", "target-two", S("link")), kLink, kLink),
       P{S("header"), S("spacer"), S("marker"), S("-target-one"), S("+target-two")}},
      {"a new link", withModes(test::bufferDelta("", "target", S("link")), 0, kLink),
       P{S("header"), S("spacer"), S("marker"), S("+target")}},
      {"a file that became a link keeps the file's mark",
       withModes(test::bufferDelta("one", "target", S("link")), 0100644, kLink),
       P{S("header"), S("mode"), S("spacer"), S("marker"), S("-one"), S(">\\ No newline at end of file"),
         S("+target"), S("<\\ No newline at end of file")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeltaRichText rich = built(c.delta);
    const AttributedString text = textOf(rich);
    EXPECT_EQ(paragraphs(text), c.expected);
    EXPECT_EQ(rich.length(), text.length());
    EXPECT_TRUE(text.string().endsWith(QLatin1Char('\n')));
    // The header entry, and the whole text belonging to the delta.
    const auto files = rich.fileBlockIndex().entries();
    // Asserted rather than expected, because files[0] is read next.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].range, (TextRange{0, 1}));
    // The index entry covers just the header's own newline, while the block's length counts the
    // whole text under it. The two must not be mixed up.
    EXPECT_EQ(files[0].block->characterLength(), text.length());
    TextRange whole;
    // The look-up also fills `whole` with the extent of the value around index 0. It must reach
    // the end of the text, so no paragraph may lack the delta or carry a different one.
    const auto delta = text.attribute(deltaAndHeaderAttribute(), 0, &whole, {0, text.length()}).as<Delta>();
    ASSERT_TRUE(delta);
    EXPECT_EQ(*delta, c.delta);
    EXPECT_EQ(whole, (TextRange{0, text.length()}));
    // The last character is the closing newline, which needs a font as much as the visible text
    // does.
    EXPECT_TRUE(text.attribute(platform::ui::fontAttribute(), text.length() - 1).as<QFont>());
    EXPECT_TRUE(rich.conflictBlockIndex().entries().isEmpty());
  }
}

TEST(DeltaRichTextBuilder, IndexesEveryBlockWhereItSits) {
  // The text is header 0, spacer 1, marker 2, "a\nA\n" 3 to 6, gap 7, marker 8 and "e\nE\n" 9 to
  // 12. The positions below follow from this.
  const Delta delta = test::bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("f.txt"), 0);
  const DeltaRichText rich = built(delta);
  const AttributedString text = textOf(rich);
  // Header, spacer: the hunk area starts at 2.
  EXPECT_EQ(rich.hunkIndexOffset(), 2);
  // Hunk entries count from the start of the hunk area, not of the text: the second marker is at 8
  // in the text and so at 6 here.
  const auto hunks = rich.hunkBlockIndex().entries();
  ASSERT_EQ(hunks.size(), 2);
  EXPECT_EQ(hunks[0].range, (TextRange{0, 1}));
  EXPECT_EQ(hunks[1].range, (TextRange{1 + 4 + 1, 1}));  // marker, "-a\n+A\n", gap
  // Shifting by the offset turns 0 and 6 into text positions 2 and 8, where the paragraph style
  // must hold the very block the index lists. If index and text drifted apart, a look-up through
  // the index would reach another paragraph.
  for (const auto& entry : shiftedEntries(hunks, rich.hunkIndexOffset())) {
    const auto style =
        text.attribute(AttributeKey::paragraphStyle(), entry.range.location).as<platform::ParagraphStyle>();
    ASSERT_TRUE(style);
    ASSERT_EQ(style->textBlocks.size(), 1u);
    EXPECT_EQ(style->textBlocks[0], entry.block);
    EXPECT_TRUE(entry.block->hasSiblings());
    // The length counts the hunk's lines with their newlines, "a\nA\n", and leaves out the marker
    // itself.
    EXPECT_EQ(entry.block->characterLength(), 4);
  }
  EXPECT_FALSE(built(test::bufferDelta("a\n", "b\n")).hunkBlockIndex().entries()[0].block->hasSiblings());
  // One delta for every block and the text, not a copy of its patch each.
  const void* shared = text.attribute(deltaAndHeaderAttribute(), 0).object();
  // Addresses are compared because a copied delta would still be equal by value and pass
  // unnoticed.
  EXPECT_EQ(static_cast<const void*>(&hunks[0].block->delta()), shared);
  EXPECT_EQ(static_cast<const void*>(&hunks[1].block->delta()), shared);
  EXPECT_EQ(static_cast<const void*>(&rich.fileBlockIndex().entries()[0].block->delta()), shared);
  // The hunk area carries the delta, the header and spacer do not.
  EXPECT_EQ(runsOf(text, deltaAttribute()), std::vector<QString>{text.string().mid(2)});
  EXPECT_EQ(runsOf(text, diffHunkAttribute()), (std::vector<QString>{S("a\nA\n"), S("e\nE\n")}));

  // This text has no hunks: header 0, mode change 1, spacer 2, truncation 3. The hunk offset is
  // still set, to the place just after the spacer.
  const DeltaRichText status =
      built(truncatedCopy(test::pathDelta(S("s"), S("s"), DeltaType::modified, 0100644, 0100755)));
  const auto statuses = status.statusBlockIndex().entries();
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<ModeChangeBlock>(statuses[0].block));
  EXPECT_EQ(statuses[0].range, (TextRange{1, 1}));
  EXPECT_EQ(status.hunkIndexOffset(), 3);
  const auto truncations = status.truncatedBlockIndex().entries();
  ASSERT_EQ(truncations.size(), 1);
  // Unlike hunk entries, a truncation entry counts from the start of the text; counted from the
  // hunk area it would be 0.
  EXPECT_EQ(truncations[0].range, (TextRange{3, 1}));
  EXPECT_TRUE(status.hunkBlockIndex().entries().isEmpty());
}

TEST(DeltaRichTextBuilder, GivesEachParagraphItsStyle) {
  // The same text as in the index test, so the first changed line starts at 3 and the gap is at 7.
  const AttributedString text =
      textOf(built(test::bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("f.txt"), 0)));
  const auto styleAt = [&](qsizetype index) {
    return text.attribute(AttributeKey::paragraphStyle(), index).as<platform::ParagraphStyle>();
  };
  const auto header = styleAt(0);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->minimumLineHeight, kFileTableBlockHeight);
  EXPECT_EQ(header->maximumLineHeight, kFileTableBlockHeight);
  EXPECT_EQ(header->lineSpacing, 2);
  EXPECT_EQ(header->paragraphSpacing, 2);
  EXPECT_EQ(header->paragraphSpacingBefore, 2);
  for (qsizetype marker : {1, 2}) {  // spacer, first hunk marker
    const auto style = styleAt(marker);
    ASSERT_TRUE(style);
    // Tiny but not zero, so these paragraphs take up next to no height. The gap further down has a
    // plain 0 instead, and the two values are not interchangeable here.
    EXPECT_EQ(style->minimumLineHeight, 0.0001);
    EXPECT_EQ(style->lineHeightMultiple, 0.0001);
    EXPECT_EQ(style->paragraphSpacing, 0.0001);
  }
  const auto lines = std::dynamic_pointer_cast<const HunkParagraphStyle>(styleAt(3));
  ASSERT_TRUE(lines);
  // Room for six and a half digits, rounded up to a whole unit: a digit 7 wide gives 45.5 and so
  // an indent of 46. The first line and its continuation lines start at the same indent.
  EXPECT_EQ(lines->headIndent, std::ceil(FontManager::digitAdvance() * 6.5));
  EXPECT_EQ(lines->firstLineHeadIndent, lines->headIndent);
  EXPECT_EQ(lines->lineSpacing, 2);
  EXPECT_TRUE(lines->textBlocks.empty());
  const auto gap = styleAt(7);  // after "a\nA\n"
  ASSERT_TRUE(gap);
  ASSERT_EQ(gap->textBlocks.size(), 1u);
  EXPECT_EQ(gap->minimumLineHeight, 0);
  EXPECT_EQ(gap->lineSpacing, 0);
}

TEST(DeltaRichTextBuilder, CarriesEachLineAndItsNumbers) {
  const AttributedString text = textOf(built(test::bufferDelta("a\nb\nc\n", "a\nB\nc\n")));
  struct Expected {
    QString text;
    std::int64_t oldNumber, newNumber;
  };
  const std::vector<Expected> expected{
      {S("a\n"), 1, 1}, {S("b\n"), 2, -1}, {S("B\n"), -1, 2}, {S("c\n"), 3, 3}};
  std::vector<QString> runs = runsOf(text, diffLineAttribute());
  // One run a line: two neighbouring lines must not merge, even where both are context.
  ASSERT_EQ(runs.size(), expected.size());
  // Only newlines stand before the first line (header, spacer, marker), so this finds position 3.
  // With a single hunk the lines follow each other without a gap, and adding each text's length
  // leads to the next line.
  qsizetype position = text.string().indexOf(S("a\n"));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.text.toStdString());
    const auto line = text.attribute(diffLineAttribute(), position).as<Line>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->content + QLatin1Char('\n'), e.text);
    EXPECT_EQ(line->oldLineNumber, e.oldNumber);
    EXPECT_EQ(line->newLineNumber, e.newNumber);
    EXPECT_TRUE(text.attribute(platform::ui::foregroundColorAttribute(), position).as<QColor>());
    position += e.text.size();
  }
}

// A section's value is the line origin, so neighbouring lines of the same origin join into one run
// and a change of origin starts the next. Context lines carry no section, and an end-of-file note
// forms one of its own.
TEST(DeltaRichTextBuilder, MarksEachRunOfChangedLinesOfOneOrigin) {
  struct Case {
    const char* name;
    Delta delta;
    std::vector<QString> sections;
  };
  const std::vector<Case> cases{
      {"added, context, added", test::bufferDelta("a\nb\nc\n", "a\nX\nb\nY\nc\n"), {S("X\n"), S("Y\n")}},
      {"deleted then added", test::bufferDelta("a\nb\nc\n", "a\nB\nC\n"), {S("b\nc\n"), S("B\nC\n")}},
      // With no context, the additions of two hunks stand either side of
      // the gap and the marker: two sections, one per hunk.
      {"across hunks",
       test::bufferDelta("a\nb\nc\nd\n", "a\nX\nb\nc\nY\nd\n", S("f.txt"), 0),
       {S("X\n"), S("Y\n")}},
      {"end-of-file markers",
       test::bufferDelta("a\nb", "a\nc"),
       {S("b\n"), S("\\ No newline at end of file\n"), S("c\n"), S("\\ No newline at end of file\n")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runsOf(textOf(built(c.delta)), diffSectionAttribute()), c.sections);
  }
}

TEST(DeltaRichTextBuilder, MarksTheChangedWordsOfPairedLines) {
  struct Case {
    const char* name;
    QByteArray oldText, newText;
    std::vector<QString> highlights;  // in text order, old lines first
    std::vector<QString> emptyMarks;
  };
  // From "a b" to "a new b" the new line highlights "new ", while the old line has an empty range
  // before b. An empty range cannot be shown, so the character after it is marked, here "b", or
  // the newline when the range is at the end of the line. An astral character takes two QChars, so
  // ranges counted in code points would land one place too early. Two lines against three get no
  // marks.
  const std::vector<Case> cases{
      {"a word replaced", "foo bar\n", "foo baz\n", {S("bar"), S("baz")}, {}},
      {"a word inserted", "a b\n", "a new b\n", {S("new ")}, {S("b")}},
      {"a word at the end removed", "a b\n", "a\n", {S(" b")}, {S("\n")}},
      {"astral characters before", "\xF0\x9F\x98\x80 x\n", "\xF0\x9F\x98\x80 y\n", {S("x"), S("y")}, {}},
      {"an astral character inserted", "a b\n", "a \xF0\x9F\x98\x80 b\n", {S("\xF0\x9F\x98\x80 ")}, {S("b")}},
      {"two removed, three added", "a\nb\n", "x\ny\nz\n", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedString text = textOf(built(test::bufferDelta(c.oldText, c.newText)));
    EXPECT_EQ(runsOf(text, miniDiffHighlightAttribute()), c.highlights);
    EXPECT_EQ(runsOf(text, miniDiffEmptyHighlightAttribute()), c.emptyMarks);
  }
}

// A file of `count` lines of random words, some astral, some lines CR LF.
QByteArray randomLines(std::mt19937& random, int count) {
  static const std::array<const char*, 8> words{"a", "bb", "int", "x_y", "\xF0\x9F\x98\x80", "(", "42", "\t"};
  QByteArray text;
  for (int line = 0; line < count; ++line) {
    // From 0 to 4 words, so empty lines occur too; a count of 0 gives an empty file.
    const int length = int(random() % 5);
    for (int word = 0; word < length; ++word) {
      if (word > 0) text += ' ';
      text += words[random() % words.size()];
    }
    text += random() % 8 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// `text` with random lines deleted, inserted and rewritten word by word, and
// now and then its final newline dropped.
QByteArray randomEdit(std::mt19937& random, const QByteArray& text) {
  QByteArray edited;
  // Text ending in a newline splits into its lines and one empty last piece. That piece goes
  // through the same choices, so the end of the file is edited as well.
  for (QByteArray line : text.split('\n')) {
    switch (random() % 6) {
      case 0:
        // Continues the loop over the lines, not the switch, so neither the line nor its newline
        // is written: the line is deleted.
        continue;
      case 1:
        edited += randomLines(random, 1 + int(random() % 2));
        break;
      case 2:
        // An insertion pushes the space four places on, where the loop meets it again and may
        // insert once more. "a b" becomes "a int b", with the old space now at 5.
        for (qsizetype at = 0; at < line.size(); ++at) {
          if (line[at] == ' ' && random() % 2) line.insert(at, " int");
        }
        // An empty line has no space to insert at, so it is always given a word; otherwise this
        // case could leave it unchanged.
        if (line.isEmpty() || random() % 2) line.append(" 42");
        break;
      default:
        break;
    }
    edited += line;
    edited += '\n';
  }
  // Takes back the newline written after the last piece: "a\nb\n" is rebuilt as "a\nb\n\n" and
  // comes out right again. If the empty last piece was deleted, this removes the final newline of
  // the text instead. Chopping an empty array does nothing.
  edited.chop(1);
  if (random() % 5 == 0 && edited.endsWith('\n')) edited.chop(1);
  return edited;
}

// What a character of a built text stands for.
struct Place {
  // The order of the kinds matters: the generated test treats marker to line as the stretch that
  // carries the delta attribute, and anything from marker on as lying at or after the hunk offset.
  enum Kind { header, status, spacer, marker, gap, line, truncation } kind;
  // Stays -1 outside the hunks. A gap has the number of the hunk that follows it.
  int hunk = -1;
  int lineIndex = -1;  // counted through the whole delta
  bool highlighted = false;
  bool markedEmpty = false;
  // Compares every member, so neighbouring characters share a place only if they are in the same
  // line and marked alike. A highlighted word therefore splits its line into separate places.
  friend bool operator==(const Place&, const Place&) = default;
};

// The places of every character of `delta`'s text, from the delta alone.
std::vector<Place> placesOf(const Delta& delta, const std::vector<HunkWithMiniRanges>& hunks) {
  // The order here is the expected order of the paragraphs: header, mode change, binary note,
  // spacer, then the hunks. A binary file whose mode changed has both notes.
  std::vector<Place> places{Place{Place::header}};
  if (ModeChangeBlock::hasModeChange(delta)) places.push_back(Place{Place::status});
  const bool binary = delta.flags.contains(FileFlag::binary());
  if (binary) places.push_back(Place{Place::status});
  places.push_back(Place{Place::spacer});
  int lineCount = 0;
  for (int k = 0; k < int(hunks.size()); ++k) {
    if (k > 0) places.push_back(Place{Place::gap, k});
    places.push_back(Place{Place::marker, k});
    for (const auto& line : hunks[size_t(k)].linesWithMiniRanges) {
      const QString& content = line->lineInput().content;
      const size_t first = places.size();
      // One place for each character and one for the newline. The extra place is needed when an
      // empty range at the end of the line puts its mark on the newline.
      places.resize(first + size_t(content.size()) + 1, Place{Place::line, k, lineCount});
      for (const TextRange range : line->miniDiffRanges()) {
        const TextRange marked = miniDiffMarkRange(content, range);
        // The mark's kind depends on the length of the original range, not of the marked one,
        // since an empty range has been widened to something visible by now.
        for (qsizetype at = marked.location; at < marked.end(); ++at)
          (range.length > 0 ? places[first + size_t(at)].highlighted
                            : places[first + size_t(at)].markedEmpty) = true;
      }
      ++lineCount;
    }
  }
  // A binary delta already has its own note, so being truncated adds no second one.
  if (delta.isTruncated() && !binary) places.push_back(Place{Place::truncation});
  return places;
}

// The text the places stand for: a newline a paragraph, and each line's
// content and a newline.
QString textOfPlaces(const std::vector<Place>& places, const std::vector<HunkWithMiniRanges>& hunks) {
  QString text;
  int line = -1;
  for (const Place& place : places) {
    // A line fills one place per character but is written once, when its index first comes up; the
    // places after that add nothing.
    if (place.kind != Place::line) {
      text += QLatin1Char('\n');
    } else if (place.lineIndex != line) {
      line = place.lineIndex;
      int before = 0;
      for (int k = 0; k < place.hunk; ++k) before += int(hunks[size_t(k)].linesWithMiniRanges.size());
      text += hunks[size_t(place.hunk)].linesWithMiniRanges[size_t(line - before)]->lineInput().content;
      text += QLatin1Char('\n');
    }
  }
  return text;
}

// True only if the style has exactly one text block and that block is a Block or derived from it;
// an empty style gives false, not an error.
template <class Block>
bool holds(const platform::ParagraphStyle& style) {
  return style.textBlocks.size() == 1 && dynamic_cast<const Block*>(style.textBlocks[0].get());
}

// Over generated deltas (fixed seed): every character has its text and
// exactly the attributes its place calls for, the values shared as far as
// their place is, and a run is stored for every stretch of one place, no
// more and no fewer.
TEST(DeltaRichTextBuilder, EveryCharacterCarriesWhatItsPlaceCallsFor) {
  std::mt19937 random(20261229);
  const QFont font = FontManager::font();
  const QColor colour = platform::ui::SystemColors::color(platform::ui::SystemColor::text);
  const auto never = [] { return false; };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const QByteArray oldText = randomLines(random, int(random() % 30));
    Delta delta = test::bufferDelta(oldText, randomEdit(random, oldText), S("f.txt"), int(random() % 4));
    if (random() % 6 == 0) delta.newFile->mode = 0100755;
    if (random() % 6 == 0) delta.setTruncated(true);
    const DeltaRichText rich = built(delta);
    const AttributedString text = textOf(rich);

    // The word ranges come from HunkWithMiniRanges::make here, so this test checks where they land
    // in the text. What they should be is covered by the test on paired lines.
    const std::vector<HunkWithMiniRanges> hunks = HunkWithMiniRanges::make(delta.patch.hunks, never);
    const std::vector<Place> places = placesOf(delta, hunks);
    // From here on a text position serves as an index into `places`, which is only valid once both
    // describe the same text.
    ASSERT_EQ(text.string(), textOfPlaces(places, hunks));
    // Without hunks the first place from marker on is the truncation note. Without that either,
    // the search ends at the end, and the offset must equal the length of the text.
    EXPECT_EQ(rich.hunkIndexOffset(),
              qsizetype(std::find_if(places.begin(), places.end(),
                                     [](const Place& place) { return place.kind >= Place::marker; }) -
                        places.begin()));
    const auto hunkBlocks = rich.hunkBlockIndex().entries();
    ASSERT_EQ(hunkBlocks.size(), qsizetype(hunks.size()));

    const void* deltaObject = text.attribute(deltaAndHeaderAttribute(), 0).object();
    ASSERT_EQ(*text.attribute(deltaAndHeaderAttribute(), 0).as<Delta>(), delta);
    std::vector<const void*> lineObjects;
    std::vector<const void*> styleObjects(hunks.size(), nullptr);
    std::vector<const void*> hunkObjects(hunks.size(), nullptr);
    TextRange run;
    // Walks the runs as stored: each look-up fills `run`, and the next one starts where it ends.
    for (qsizetype start = 0; start < text.length(); start = run.end()) {
      const platform::Attributes attributes = text.attributes(start, &run);
      const Place& place = places[size_t(start)];
      SCOPED_TRACE(testing::Message() << "run at " << start << ", kind " << int(place.kind));
      // These two checks work as a pair. A run over characters of different places fails here, and
      // a run split within one place fails at the comparison with the character before it.
      for (qsizetype at = run.location; at < run.end(); ++at) ASSERT_EQ(places[size_t(at)], place) << at;
      if (start > 0) {
        EXPECT_NE(places[size_t(start) - 1], place);
      }

      // Collects the keys this place calls for. They are compared with the whole stored set at the
      // end, so a surplus attribute is caught as well as a missing one.
      std::vector<AttributeKey> keys{AttributeKey::paragraphStyle(), platform::ui::fontAttribute(),
                                     deltaAndHeaderAttribute()};
      EXPECT_EQ(*attributes.value(platform::ui::fontAttribute()).as<QFont>(), font);
      EXPECT_EQ(attributes.value(deltaAndHeaderAttribute()).object(), deltaObject);
      const auto style = attributes.value(AttributeKey::paragraphStyle()).as<platform::ParagraphStyle>();
      ASSERT_TRUE(style);
      if (place.kind >= Place::marker && place.kind <= Place::line) {
        keys.push_back(deltaAttribute());
        EXPECT_EQ(attributes.value(deltaAttribute()).object(), deltaObject);
      }
      switch (place.kind) {
        case Place::header:
          EXPECT_TRUE(holds<FileTableBlock>(*style));
          break;
        case Place::status:
          EXPECT_TRUE(holds<ModeChangeBlock>(*style) || holds<BinaryBlock>(*style));
          break;
        case Place::spacer:
          EXPECT_TRUE(style->textBlocks.empty());
          break;
        case Place::gap:
          EXPECT_TRUE(holds<InterHunkTableBlock>(*style));
          break;
        case Place::marker:
          ASSERT_EQ(style->textBlocks.size(), 1u);
          // The marker holds the same block object the index lists, and the entry's position plus
          // the offset is the marker's position in the text.
          EXPECT_EQ(style->textBlocks[0], hunkBlocks[place.hunk].block);
          EXPECT_EQ(hunkBlocks[place.hunk].range.location + rich.hunkIndexOffset(), start);
          break;
        case Place::truncation:
          EXPECT_TRUE(holds<TruncatedBlock>(*style));
          break;
        case Place::line: {
          const auto& hunk = hunks[size_t(place.hunk)];
          EXPECT_TRUE(std::dynamic_pointer_cast<const HunkParagraphStyle>(style));
          // One style and one hunk value a hunk.
          for (auto [objects, object] :
               {std::pair(&styleObjects, static_cast<const void*>(style.get())),
                std::pair(&hunkObjects, attributes.value(diffHunkAttribute()).object())}) {
            const void*& seen = (*objects)[size_t(place.hunk)];
            if (!seen) {
              // On the first run of a hunk, its object must not belong to an earlier hunk. A null
              // object fails too, because this hunk's own slot is still null. Later runs of the
              // hunk must then bring the same object.
              EXPECT_EQ(std::count(objects->begin(), objects->end(), object), 0);
              seen = object;
            }
            EXPECT_EQ(seen, object);
          }
          EXPECT_EQ(attributes.value(diffHunkAttribute()).as<HunkWithMiniRanges>()->hunk, hunk.hunk);
          EXPECT_EQ(*attributes.value(platform::ui::foregroundColorAttribute()).as<QColor>(), colour);
          // One line value a line.
          const platform::AttributeValue lineValue = attributes.value(diffLineAttribute());
          // Lines are met in order, so a new line's index equals the number seen so far. A skipped
          // line would make the index larger and stop at the assertion below instead of reading
          // past the vector.
          if (place.lineIndex == int(lineObjects.size())) lineObjects.push_back(lineValue.object());
          ASSERT_LT(place.lineIndex, int(lineObjects.size()));
          // A line split by highlights has several runs, and all of them must share one line
          // value.
          EXPECT_EQ(lineObjects[size_t(place.lineIndex)], lineValue.object());
          const auto line = lineValue.as<Line>();
          ASSERT_TRUE(line);
          int before = 0;
          for (int k = 0; k < place.hunk; ++k) before += int(hunks[size_t(k)].linesWithMiniRanges.size());
          const Line& expected = hunk.linesWithMiniRanges[size_t(place.lineIndex - before)]->lineInput();
          EXPECT_EQ(*line, expected);
          keys.insert(keys.end(),
                      {diffHunkAttribute(), platform::ui::foregroundColorAttribute(), diffLineAttribute()});
          const std::pair<AttributeKey, bool> marks[]{{diffSectionAttribute(), isChange(expected.lineOrigin)},
                                                      {miniDiffHighlightAttribute(), place.highlighted},
                                                      {miniDiffEmptyHighlightAttribute(), place.markedEmpty}};
          for (const auto& [key, wanted] : marks) {
            // Leaving out an unwanted key is itself the check: if the text had it, the stored keys
            // would differ from the expected ones.
            if (!wanted) continue;
            keys.push_back(key);
            EXPECT_EQ(*attributes.value(key).as<LineOrigin>(), expected.lineOrigin);
          }
          break;
        }
      }
      std::vector<AttributeKey> stored;
      for (const auto& entry : attributes) stored.push_back(entry.key);
      std::sort(keys.begin(), keys.end());
      // Only the expected keys are sorted. The stored ones are taken as they come, so this also
      // requires the attributes to keep their entries in key order.
      EXPECT_EQ(stored, keys);
      for (qsizetype at = run.location; at < run.end(); ++at) {
        if (place.kind == Place::line) continue;
        ASSERT_EQ(text.string()[at], QLatin1Char('\n'));
      }
    }
  }
}

TEST(DeltaRichTextBuilder, AnyCancelledCheckGivesNothing) {
  const Delta delta = test::bufferDelta("a\nb\nc\nd\ne\nf\n", "A\nb\nc\nd\ne\nF\n", S("f.txt"), 0);
  int checks = 0;
  // This callback counts the checks and never cancels, as the count is at least 1 whenever it is
  // compared with 0.
  ASSERT_TRUE(DeltaRichTextBuilder(delta).build([&] { return ++checks < 0; }));
  ASSERT_GT(checks, 6);
  // Cancels at each check in turn, from the first to the very last. Once true the answer stays
  // true, as it would for a cancelled task, and even a build stopped at its final check must
  // return nothing.
  for (int cancelAt = 1; cancelAt <= checks; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    int asked = 0;
    EXPECT_FALSE(DeltaRichTextBuilder(delta).build([&] { return ++asked >= cancelAt; }));
  }
}

TEST(DeltaRichTextBuilder, AStoredTextComesOutInTheCurrentFont) {
  const double saved = FontManager::fontSize();
  // Built under the old size, so the new size can only come from textOf().
  const DeltaRichText rich = built(test::bufferDelta("a\n", "b\n"));
  const qsizetype last = rich.length() - 1;
  EXPECT_EQ(*textOf(rich).attribute(platform::ui::fontAttribute(), 0).as<QFont>(), FontManager::font());
  FontManager::setFontSize(saved + 3);
  const AttributedString after = textOf(rich);
  // Put back before the assertions: a failing ASSERT_TRUE leaves the test at once, and the changed
  // size would carry over into the tests that follow.
  FontManager::setFontSize(saved);
  for (qsizetype index : {qsizetype(0), last}) {
    const auto font = after.attribute(platform::ui::fontAttribute(), index).as<QFont>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSizeF(), saved + 3);
  }
}

// A binary delta with a side larger than the diff reads says it is too
// large to show; one within the limit says binary.
TEST(DeltaRichTextBuilder, ABinaryFileLargerThanTheDiffReadsIsTooLargeToShow) {
  struct Case {
    const char* name;
    std::int64_t size;
    bool tooLarge;
    const char* says;
  };
  // The limit itself still counts as within: only one byte more makes the file too large.
  const std::vector<Case> cases{
      {"within the limit", std::int64_t(Diff::kLargestTextFileSize), false, "binary"},
      {"past the limit", std::int64_t(Diff::kLargestTextFileSize) + 1, true, "too large to show"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delta delta = binaryDelta();
    // Only the recorded size changes; the contents stay three bytes long. The answer thus has to
    // come from the size field, and no large buffer is needed.
    delta.newFile->size = c.size;
    const AttributedString text = textOf(built(delta));
    std::shared_ptr<const BinaryBlock> found;
    text.enumerateAttribute(
        AttributeKey::paragraphStyle(), {0, text.length()},
        [&](const platform::AttributeValue& value, TextRange, bool&) {
          const auto style = value.as<platform::ParagraphStyle>();
          // Passes over paragraphs such as the spacer, whose style holds no block, before reading
          // the first one.
          if (!style || style->textBlocks.size() != 1) return;
          if (auto block = std::dynamic_pointer_cast<const BinaryBlock>(style->textBlocks[0])) found = block;
        });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->isTooLarge(), c.tooLarge);
    const std::optional<AttributedString> status = found->statusText();
    // The status text is optional, so it is checked before it is read.
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->string().contains(QString::fromUtf8(c.says))) << status->string().toStdString();
  }
}

}  // namespace
}  // namespace vantry
