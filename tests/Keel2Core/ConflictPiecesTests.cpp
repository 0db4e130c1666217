/*
 * Checks how conflict components become attributed text for a pane, and how such pieces are
 * joined, numbered and shortened. makeConflictPiece turns one component into a single segment run
 * with a provisional negative index. joinPieces strings the pieces together, and numberSegmentRuns
 * then replaces the indices with the final ones.
 */
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/ConflictPieces.h"

#include <gtest/gtest.h>

using namespace vantry;
using platform::AttributedString;
using Component = DeconstructedConflict::Component;

namespace {

// A missing attribute reads as an empty string, so the table can state "no reason" as "".
QString reasonAt(const AttributedString& text, qsizetype position) {
  const std::shared_ptr<const QString> value = text.attribute(emptySegmentKey(), position).as<QString>();
  return value ? *value : QString();
}

}  // namespace

TEST(ConflictPieces, EachComponentShowsItsPiece) {
  struct Case {
    const char* name;
    Component component;
    const char* text;
    const char* reason;
    bool untouched;
    bool outOfPlace;
  };
  const QString twoLines = QStringLiteral("a\nb");
  // A piece ends in a line feed: "a\nb" gains one, "a\n" keeps its own. An empty text and a set
  // empty flag both show "\n", but only the flag records a reason, and it wins over any text
  // given. A middle conflict shows neither part; it starts as an untouched blank line.
  const std::vector<Case> cases = {
      {"side without final line feed", Component::sideConflict(TextSlice(twoLines), false), "a\nb\n", "",
       false, false},
      {"side with final line feed", Component::sideConflict(TextSlice(QStringLiteral("a\n")), false), "a\n",
       "", false, false},
      {"empty side text", Component::sideConflict(TextSlice(), false), "\n", "", false, false},
      {"empty side flag", Component::sideConflict(TextSlice(twoLines), true), "\n",
       "empty side conflict segment", false, false},
      {"middle", Component::middleConflict(TextSlice(twoLines), TextSlice(twoLines)), "\n",
       "empty middle conflict segment", true, false},
      {"out of place", Component::outOfPlaceConflict(TextSlice(twoLines)), "a\nb\n", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedString piece = makeConflictPiece(c.component, 3);
    EXPECT_EQ(piece.string(), QString::fromUtf8(c.text));
    const std::shared_ptr<const Keel2Segment> segment = keel2SegmentAt(piece, 0);
    ASSERT_TRUE(segment);
    // Piece number 3 is stored as -3 until the joined pane is numbered.
    EXPECT_EQ(segment->index(), -3);
    EXPECT_EQ(segment->type(), SegmentType::conflict);
    EXPECT_EQ(segmentsAndRanges(piece)->size(), 1u);
    EXPECT_EQ(reasonAt(piece, 0), QString::fromUtf8(c.reason));
    EXPECT_EQ(isUntouchedConflictSegmentAt(piece, 0), c.untouched);
    EXPECT_EQ(isOutOfPlaceSegmentAt(piece, 0), c.outOfPlace);
  }
}

TEST(ConflictPieces, JoinDeleteAndNumber) {
  AttributedString context = makeContextAttributedString(QStringLiteral("a\n"));
  AttributedString conflict =
      makeConflictPiece(Component::sideConflict(TextSlice(QStringLiteral("b\n")), false), 1);
  AttributedString insertion(QStringLiteral("c\n"));
  insertion.addAttribute(keel2SegmentKey(), Keel2Segment::make(-7, SegmentType::insertion), {0, 2});
  AttributedString pane = joinPieces({context, conflict, insertion});
  // The runs enter with indices such as -1 and -7 and leave as 0, 1 and 2 in text order. Their
  // types stay as they were.
  numberSegmentRuns(pane);
  const std::vector<SegmentAndRange> runs = *segmentsAndRanges(pane);
  ASSERT_EQ(runs.size(), 3u);
  const std::vector<SegmentType> types = {SegmentType::context, SegmentType::conflict,
                                          SegmentType::insertion};
  for (size_t k = 0; k < runs.size(); ++k) {
    EXPECT_EQ(runs[k].first->index(), std::int64_t(k));
    EXPECT_EQ(runs[k].first->type(), types[k]);
  }
  deleteLastSegmentRun(pane);
  EXPECT_EQ(pane.string(), QStringLiteral("a\nb\n"));
  // Deleting the only run leaves an empty text, whereas a text without segment runs, as below, is
  // left alone.
  deleteLastSegmentRun(conflict);
  EXPECT_TRUE(conflict.isEmpty());
  AttributedString plain(QStringLiteral("x"));
  deleteLastSegmentRun(plain);
  EXPECT_EQ(plain.string(), QStringLiteral("x"));
}
