/*
 * Tests the blocks that make up a diff's text: their sizes, status wording, background painting,
 * and the index that finds them by text range. Two helpers build deltas from a pair of file modes,
 * and a third splits a status line into runs of one font so that wording and capitalisation are
 * compared together. Painting is checked twice for the gap between hunks, first as computed
 * geometry and then as pixels of an image. The wrap preference is shared state, so the test that
 * changes it puts it back.
 */
#include "GitCore/git/Preferences.h"
#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/BlockIndex.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HunkBlock.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "GitKit/difftext/RenamedBlock.h"
#include "GitKit/difftext/TruncatedBlock.h"
#include "GitKit/difftext/UnreadableBlock.h"
#include "GitKit/difftext/UntrackedBlock.h"
#include "platform/ui/text/TextAttributes.h"
#include "tests/common/TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using platform::TextBlock;
using platform::TextRange;
using vantry::test::S;

namespace vantry {
namespace {

// Without a new file the delta's new side is nullopt, and newMode goes unused. The type is
// modified in either case, so results differ by mode and by the missing side alone.
DeltaLite liteDelta(std::int64_t oldMode, std::int64_t newMode, bool withNewFile = true) {
  File oldFile = File::withPath(QStringLiteral("a/x.txt"));
  oldFile.mode = oldMode;
  std::optional<File> newFile;
  if (withNewFile) {
    newFile = File::withPath(QStringLiteral("a/x.txt"));
    newFile->mode = newMode;
  }
  return DeltaLite(oldFile, newFile, DeltaType::modified);
}

// Wraps the same file pair in a full Delta with no hunks, for blocks that take a shared one.
std::shared_ptr<const Delta> delta(std::int64_t oldMode, std::int64_t newMode, bool withNewFile = true) {
  return std::make_shared<const Delta>(liteDelta(oldMode, newMode, withNewFile), std::vector<Hunk>{},
                                       QString(), false);
}

// The status line as (text, font capitalisation) parts.
std::vector<std::pair<QString, QFont::Capitalization>> parts(const platform::AttributedString& text) {
  std::vector<std::pair<QString, QFont::Capitalization>> result;
  // The text is cut wherever the font changes, so a line set in small caps and then mixed case
  // gives two parts. Size and weight are checked on the way, as they must be the same in both.
  text.enumerateAttribute(platform::ui::fontAttribute(), {0, text.length()},
                          [&](const platform::AttributeValue& value, TextRange range, bool&) {
                            const auto font = value.as<QFont>();
                            // A fatal assertion needs a function returning void. It can stand in
                            // this lambda but not directly in parts(), and a failure leaves just
                            // this callback.
                            ASSERT_TRUE(font);
                            EXPECT_EQ(font->pointSizeF(), 14);
                            EXPECT_EQ(font->weight(), QFont::Medium);
                            result.emplace_back(*text.substring(range), font->capitalization());
                          });
  return result;
}

TEST(DiffTextBlocks, EachKindSetsItsOwnGeometry) {
  const auto d = delta(0100644, 0100644);
  struct Case {
    const char* name;
    std::shared_ptr<TextBlock> block;
    double width;
    TextBlock::ValueType widthType;
    double height;
    double padding;
  };
  const auto absolute = TextBlock::ValueType::absolute;
  // The gap block is absent from this table because its width depends on a preference; it has a
  // test of its own below.
  const std::vector<Case> cases{
      {"truncated", std::make_shared<TruncatedBlock>(d), 100, absolute, 30, 10},
      {"hunk", std::make_shared<HunkBlock>(d, Hunk{}, false), 100, absolute, 0, 0},
      {"file table", std::make_shared<FileTableBlock>(d), 100, absolute, kFileTableBlockHeight, 0},
      {"renamed", std::make_shared<RenamedBlock>(S("a"), S("b")), 100, absolute, 10, 10},
      {"mode change", std::make_shared<ModeChangeBlock>(d), 100, absolute, 10, 10},
      {"untracked", std::make_shared<UntrackedBlock>(), 100, absolute, 10, 10},
      {"unreadable", std::make_shared<UnreadableBlock>(), 100, absolute, 10, 10},
      {"binary", std::make_shared<BinaryBlock>(), 100, absolute, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.block->contentWidth(), c.width);
    EXPECT_EQ(c.block->contentWidthValueType(), c.widthType);
    EXPECT_EQ(c.block->height(), c.height);
    EXPECT_EQ(c.block->padding(), c.padding);
  }
  const FileTableBlock header(d);
  EXPECT_EQ(header.characterLength(), 0);
  EXPECT_EQ(header.font().pointSizeF(), 14);
  EXPECT_EQ(header.font().weight(), QFont::Bold);
  EXPECT_FALSE(HunkBlock(d, Hunk{}, true).characterLength());
}

TEST(DiffTextBlocks, StatusTextsNameTheirChange) {
  using Parts = std::vector<std::pair<QString, QFont::Capitalization>>;
  const auto caps = QFont::SmallCaps;
  const auto plain = QFont::MixedCase;
  struct Case {
    const char* name;
    std::shared_ptr<SimpleDiffStatusBlock> block;
    std::optional<Parts> expected;
  };
  // Modes are octal literals, and the text shows the same octal digits padded to six: 0100644
  // reads "100644" and 040000 reads "040000". An old mode of 0 counts as unknown and gives no
  // text, as does a missing new file.
  const std::vector<Case> cases{
      {"renamed", std::make_shared<RenamedBlock>(S("a/x.txt"), S("b/x.txt")),
       Parts{{S("renamed: "), caps}, {S("a/x.txt \u2192 b/x.txt"), plain}}},
      {"mode changed", std::make_shared<ModeChangeBlock>(delta(0100644, 0100755)),
       Parts{{S("mode changed:"), caps}, {S(" 100644 \u2192 100755"), plain}}},
      {"folder to link", std::make_shared<ModeChangeBlock>(delta(040000, 0120000)),
       Parts{{S("mode changed:"), caps}, {S(" 040000 \u2192 120000"), plain}}},
      {"new side missing", std::make_shared<ModeChangeBlock>(delta(0100644, 0, false)), std::nullopt},
      {"old mode unknown", std::make_shared<ModeChangeBlock>(delta(0, 0100644)), std::nullopt},
      {"untracked", std::make_shared<UntrackedBlock>(), Parts{{S("untracked"), caps}}},
      {"unreadable", std::make_shared<UnreadableBlock>(), Parts{{S("unreadable"), caps}}},
      {"binary", std::make_shared<BinaryBlock>(), Parts{{S("binary"), caps}}},
      {"plain status", std::make_shared<SimpleDiffStatusBlock>(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = c.block->statusText();
    // Stops the test when just one of the two is present, so expected can be dereferenced below
    // whenever text is set.
    ASSERT_EQ(text.has_value(), c.expected.has_value());
    if (text) {
      EXPECT_EQ(parts(*text), *c.expected);
    }
  }
  // Compares addresses: repeated calls must return a reference to one and the same font object.
  EXPECT_EQ(&SimpleDiffStatusBlock::smallCapsStatusFont(), &SimpleDiffStatusBlock::smallCapsStatusFont());
}

TEST(DiffTextBlocks, ModeChangeNeedsTwoKnownDifferentModes) {
  // The two modes must both be known and must differ. The last two calls fail for the same reasons
  // that leave the mode change block without a status text above.
  EXPECT_TRUE(ModeChangeBlock::hasModeChange(liteDelta(0100644, 0100755)));
  EXPECT_FALSE(ModeChangeBlock::hasModeChange(liteDelta(0100644, 0100644)));
  EXPECT_FALSE(ModeChangeBlock::hasModeChange(liteDelta(0, 0100644)));
  EXPECT_FALSE(ModeChangeBlock::hasModeChange(liteDelta(0100644, 0, false)));
}

TEST(DiffTextBlocks, GapWidthFollowsTheWrapSettingWhenMade) {
  // The preference outlives this test, so the old value is kept and restored as soon as both
  // blocks exist.
  const bool saved = Preferences::wrapLines();
  Preferences::setWrapLines(false);
  // The block takes its width from the setting in force while it is constructed: a fixed 100000
  // when lines don't wrap, 100 percent when they do. Moving a construction past the next switch
  // would change what is tested.
  const InterHunkTableBlock unwrapped;
  Preferences::setWrapLines(true);
  const InterHunkTableBlock wrapped;
  Preferences::setWrapLines(saved);
  EXPECT_EQ(unwrapped.contentWidth(), 100000);
  EXPECT_EQ(unwrapped.contentWidthValueType(), TextBlock::ValueType::absolute);
  EXPECT_EQ(wrapped.contentWidth(), 100);
  EXPECT_EQ(wrapped.contentWidthValueType(), TextBlock::ValueType::percentage);
  EXPECT_EQ(unwrapped.contentWidth(), 100000);  // made before the switch, kept
  EXPECT_EQ(wrapped.height(), 60);
}

TEST(DiffTextBlocks, GapRuleFadesBetweenTheAppearancesEdges) {
  const QRectF bounds(0, 10, 440, 60);
  struct Case {
    const char* name;
    bool light;
    double edge, far, alpha;
  };
  // Light runs from grey 0.7 to white and is opaque; dark runs from white to 0.7 at an alpha of
  // 0.15. The third stop is 0.85 in both, the midpoint of 0.7 and 1.0.
  for (const Case& c : std::vector<Case>{{"light", true, 0.7, 1.0, 1.0}, {"dark", false, 1.0, 0.7, 0.15}}) {
    SCOPED_TRACE(c.name);
    const InterHunkTableBlock::Rule rule = InterHunkTableBlock::rule(bounds, c.light);
    // Inset 20 on each side; y = round(10 + 59 / 2 + 7.5) = 47.
    EXPECT_EQ(rule.rect, QRectF(20, 47, 400, 1));
    EXPECT_DOUBLE_EQ(rule.stops[0].first, 0);
    EXPECT_DOUBLE_EQ(rule.stops[1].first, 0.1);
    EXPECT_DOUBLE_EQ(rule.stops[2].first, 0.75);
    EXPECT_DOUBLE_EQ(rule.stops[3].first, 1);
    // The edge level is listed twice because the first two stops share it. On this 400 wide rule
    // the colour is flat from x = 20 to 60, reaches 0.85 at x = 320 and the far level at 420.
    const double levels[] = {c.edge, c.edge, 0.85, c.far};
    for (size_t i = 0; i < 4; ++i) {
      // QColor keeps its channels as rounded integers, so levels are compared within a tolerance.
      EXPECT_NEAR(rule.stops[i].second.redF(), levels[i], 1e-3);
      EXPECT_NEAR(rule.stops[i].second.alphaF(), c.alpha, 1e-3);
    }
  }
}

TEST(DiffTextBlocks, GapAndHunkBlocksPaintWhereTheySay) {
  QImage image(480, 80, QImage::Format_ARGB32);
  image.fill(Qt::black);
  {
    // The inner scope ends the painter before the pixels are read and the image is filled again.
    QPainter painter(&image);
    InterHunkTableBlock().drawBackground(painter, QRectF(0, 10, 440, 60), true);
  }
  // The rule's row: the edge grey at the left, white at the right end.
  EXPECT_NEAR(QColor(image.pixel(25, 47)).redF(), 0.7, 0.02);
  // The rule covers x from 20 to 420, so 418 lies just short of the last stop, at about 0.997.
  // Column 25 falls in the flat first tenth and shows the plain edge level.
  EXPECT_NEAR(QColor(image.pixel(418, 47)).redF(), 1.0, 0.02);
  // The row above stays black, as the rule is one pixel high.
  EXPECT_EQ(QColor(image.pixel(25, 46)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(10, 47)), QColor(Qt::black));  // the inset

  image.fill(Qt::black);
  {
    QPainter painter(&image);
    // The hunk block fills its bounds with whatever brush the painter holds, so the caller must
    // set one first. Here red shows inside the 10 by 10 square, and black remains to its right.
    painter.setBrush(QColor(Qt::red));
    HunkBlock(delta(0, 0), Hunk{}, false).drawBackground(painter, QRectF(5, 5, 10, 10));
  }
  EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(20, 10)), QColor(Qt::black));
}

TEST(BlockIndex, KeepsEntriesInTheOrderAdded) {
  BlockIndex<BinaryBlock> index;
  std::vector<std::shared_ptr<BinaryBlock>> blocks;
  for (qsizetype location : {0, 4, 9}) {
    blocks.push_back(std::make_shared<BinaryBlock>());
    index.add(blocks.back(), {location, 1});
  }
  const auto entries = index.entries();
  ASSERT_EQ(entries.size(), 3);
  for (qsizetype i = 0; i < 3; ++i) {
    // Must be the very block that was added, not an equal one.
    EXPECT_EQ(entries[i].block, blocks[size_t(i)]);
    EXPECT_EQ(entries[i].range, (TextRange{std::vector<qsizetype>{0, 4, 9}[size_t(i)], 1}));
  }
  // Shifting moves the location and keeps the length: {9, 1} becomes {109, 1}.
  const auto shifted = shiftedEntries(entries, 100);
  EXPECT_EQ(shifted[2].range, (TextRange{109, 1}));
  EXPECT_EQ(index.entries()[2].range, (TextRange{9, 1}));  // the index itself is unchanged
}

TEST(BlockIndex, AnswersTheEntriesARangeTouches) {
  BlockIndex<BinaryBlock> index;
  // The entries cover 0 to 2, 4 to 6 and 9 to 11, end excluded, with gaps between them.
  for (qsizetype location : {0, 4, 9}) index.add(std::make_shared<BinaryBlock>(), {location, 2});
  struct Case {
    const char* name;
    TextRange range;
    std::vector<qsizetype> locations;
  };
  // The two ends of a range are treated differently. An entry that ends where the range starts is
  // left out: {2, 2} misses the first entry, and {11, 3} misses the last. An entry that starts
  // where the range ends is included: {2, 2} ends at 4 and finds the second. An empty range inside
  // an entry, such as {1, 0}, still finds it.
  const std::vector<Case> cases{
      {"everything", {0, 20}, {0, 4, 9}},
      {"inside the first", {1, 0}, {0}},
      {"between two", {2, 2}, {4}},
      {"touching the second's end", {5, 1}, {4}},
      {"from the second on", {5, 10}, {4, 9}},
      {"after all", {11, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<qsizetype> locations;
    for (const auto& entry : index.entries(c.range)) locations.push_back(entry.range.location);
    EXPECT_EQ(locations, c.locations);
  }
  EXPECT_TRUE(BlockIndex<BinaryBlock>().entries(TextRange{0, 5}).isEmpty());
}

}  // namespace
}  // namespace vantry
