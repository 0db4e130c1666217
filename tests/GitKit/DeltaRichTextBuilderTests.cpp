#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextAttributes.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"
#include "themes/FontManager.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::AttributedString;
using platform::AttributeKey;
using platform::TextRange;
using vantry::test::built;
using vantry::test::paragraphs;
using vantry::test::S;
using vantry::test::textOf;

namespace vantry {
namespace {

Delta truncatedCopy(Delta delta) {
  delta.setTruncated(true);
  return delta;
}

Delta binaryDelta() { return test::bufferDelta(QByteArray("a\0b", 3), QByteArray("a\0c", 3), S("f.bin")); }

// The stretches of `key` that hold a value, each as its text.
std::vector<QString> runsOf(const AttributedString& text, AttributeKey key) {
  std::vector<QString> runs;
  text.enumerateAttribute(key, {0, text.length()},
                          [&](const platform::AttributeValue& value, TextRange run, bool&) {
                            if (value) runs.push_back(*text.substring(run));
                          });
  return runs;
}

TEST(DeltaRichTextBuilder, LaysOutEachKindOfDelta) {
  const Delta renamed = test::renameDelta(S("x.txt"), S("y.txt"));
  ASSERT_EQ(renamed.type, DeltaType::renamed);
  ASSERT_EQ(renamed.newFile->path, S("y.txt"));
  ASSERT_TRUE(renamed.patch.hunks.empty());
  using P = std::vector<QString>;
  struct Case {
    const char* name;
    Delta delta;
    P expected;
  };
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
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].range, (TextRange{0, 1}));
    EXPECT_EQ(files[0].block->characterLength(), text.length());
    TextRange whole;
    const auto delta = text.attribute(deltaAndHeaderAttribute(), 0, &whole, {0, text.length()}).as<Delta>();
    ASSERT_TRUE(delta);
    EXPECT_EQ(*delta, c.delta);
    EXPECT_EQ(whole, (TextRange{0, text.length()}));
    EXPECT_TRUE(text.attribute(platform::ui::fontAttribute(), text.length() - 1).as<QFont>());
    EXPECT_TRUE(rich.conflictBlockIndex().entries().isEmpty());
  }
}

TEST(DeltaRichTextBuilder, IndexesEveryBlockWhereItSits) {
  const Delta delta = test::bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("f.txt"), 0);
  const DeltaRichText rich = built(delta);
  const AttributedString text = textOf(rich);
  // Header, spacer: the hunk area starts at 2.
  EXPECT_EQ(rich.hunkIndexOffset(), 2);
  const auto hunks = rich.hunkBlockIndex().entries();
  ASSERT_EQ(hunks.size(), 2);
  EXPECT_EQ(hunks[0].range, (TextRange{0, 1}));
  EXPECT_EQ(hunks[1].range, (TextRange{1 + 4 + 1, 1}));  // marker, "-a\n+A\n", gap
  for (const auto& entry : shiftedEntries(hunks, rich.hunkIndexOffset())) {
    const auto style =
        text.attribute(AttributeKey::paragraphStyle(), entry.range.location).as<platform::ParagraphStyle>();
    ASSERT_TRUE(style);
    ASSERT_EQ(style->textBlocks.size(), 1u);
    EXPECT_EQ(style->textBlocks[0], entry.block);
    EXPECT_TRUE(entry.block->hasSiblings());
    EXPECT_EQ(entry.block->characterLength(), 4);
  }
  EXPECT_FALSE(built(test::bufferDelta("a\n", "b\n")).hunkBlockIndex().entries()[0].block->hasSiblings());
  // One delta for every block and the text, not a copy of its patch each.
  const void* shared = text.attribute(deltaAndHeaderAttribute(), 0).object();
  EXPECT_EQ(static_cast<const void*>(&hunks[0].block->delta()), shared);
  EXPECT_EQ(static_cast<const void*>(&hunks[1].block->delta()), shared);
  EXPECT_EQ(static_cast<const void*>(&rich.fileBlockIndex().entries()[0].block->delta()), shared);
  // The hunk area carries the delta, the header and spacer do not.
  EXPECT_EQ(runsOf(text, deltaAttribute()), std::vector<QString>{text.string().mid(2)});
  EXPECT_EQ(runsOf(text, diffHunkAttribute()), (std::vector<QString>{S("a\nA\n"), S("e\nE\n")}));

  const DeltaRichText status =
      built(truncatedCopy(test::pathDelta(S("s"), S("s"), DeltaType::modified, 0100644, 0100755)));
  const auto statuses = status.statusBlockIndex().entries();
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<ModeChangeBlock>(statuses[0].block));
  EXPECT_EQ(statuses[0].range, (TextRange{1, 1}));
  EXPECT_EQ(status.hunkIndexOffset(), 3);
  const auto truncations = status.truncatedBlockIndex().entries();
  ASSERT_EQ(truncations.size(), 1);
  EXPECT_EQ(truncations[0].range, (TextRange{3, 1}));
  EXPECT_TRUE(status.hunkBlockIndex().entries().isEmpty());
}

TEST(DeltaRichTextBuilder, GivesEachParagraphItsStyle) {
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
    EXPECT_EQ(style->minimumLineHeight, 0.0001);
    EXPECT_EQ(style->lineHeightMultiple, 0.0001);
    EXPECT_EQ(style->paragraphSpacing, 0.0001);
  }
  const auto lines = std::dynamic_pointer_cast<const HunkParagraphStyle>(styleAt(3));
  ASSERT_TRUE(lines);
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
  ASSERT_EQ(runs.size(), expected.size());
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

TEST(DeltaRichTextBuilder, AnyCancelledCheckGivesNothing) {
  const Delta delta = test::bufferDelta("a\nb\nc\nd\ne\nf\n", "A\nb\nc\nd\ne\nF\n", S("f.txt"), 0);
  int checks = 0;
  ASSERT_TRUE(DeltaRichTextBuilder(delta).build([&] { return ++checks < 0; }));
  ASSERT_GT(checks, 6);
  for (int cancelAt = 1; cancelAt <= checks; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    int asked = 0;
    EXPECT_FALSE(DeltaRichTextBuilder(delta).build([&] { return ++asked >= cancelAt; }));
  }
}

TEST(DeltaRichTextBuilder, AStoredTextComesOutInTheCurrentFont) {
  const double saved = FontManager::fontSize();
  const DeltaRichText rich = built(test::bufferDelta("a\n", "b\n"));
  const qsizetype last = rich.length() - 1;
  EXPECT_EQ(*textOf(rich).attribute(platform::ui::fontAttribute(), 0).as<QFont>(), FontManager::font());
  FontManager::setFontSize(saved + 3);
  const AttributedString after = textOf(rich);
  FontManager::setFontSize(saved);
  for (qsizetype index : {qsizetype(0), last}) {
    const auto font = after.attribute(platform::ui::fontAttribute(), index).as<QFont>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSizeF(), saved + 3);
  }
}

}  // namespace
}  // namespace vantry
