/*
 * Turns conflict components into attributed pieces for the panes, then joins, trims and renumbers
 * the segment runs of such text. A piece carries its conflict number only as the negated index of
 * its segment, and numberSegmentRuns overwrites that index, so anything that needs the conflict
 * number has to read it before the renumbering.
 */
#include "Keel2Core/merge/ConflictPieces.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"

namespace vantry {

using platform::AttributedString;
using Kind = DeconstructedConflict::Component::Kind;

namespace {

// A CR LF pair is one character that is not a line feed.
QString endingWithLineFeed(const QString& text) {
  // "a" becomes "a\n", "a\r\n" becomes "a\r\n\n", and an empty text becomes a single line feed.
  if (text.endsWith(QLatin1Char('\n')) && !text.endsWith(QStringLiteral("\r\n"))) return text;
  return text + QLatin1Char('\n');
}

}  // namespace

AttributedString makeConflictPiece(const DeconstructedConflict::Component& component,
                                   std::int64_t conflictNumber) {
  // Stays in place for components without text to show, so that the attributes added below have a
  // character to cover.
  QString text = QStringLiteral("\n");
  QString emptyReason;
  bool untouched = false;
  bool outOfPlace = false;
  switch (component.kind()) {
    case Kind::sideConflict:
      if (component.isEmptySideConflict()) {
        emptyReason = QStringLiteral("empty side conflict segment");
      } else {
        text = endingWithLineFeed(component.text().text());
      }
      break;
    case Kind::middleConflict:
      emptyReason = QStringLiteral("empty middle conflict segment");
      untouched = true;
      break;
    case Kind::outOfPlaceConflict:
      text = endingWithLineFeed(component.text().text());
      outOfPlace = true;
      break;
    case Kind::nonConflict:
      // A row that did not line up: its text is still shown, never dropped.
      text = endingWithLineFeed(component.text().text());
      break;
  }
  AttributedString piece(text);
  const platform::TextRange all{0, piece.length()};
  // Conflict 3 gets segment index -3 over the whole piece, the added line feed included.
  piece.addAttribute(keel2SegmentKey(), Keel2Segment::make(-conflictNumber, SegmentType::conflict), all);
  if (!emptyReason.isEmpty()) addEmptySegmentAttribute(piece, emptyReason, all);
  if (untouched) {
    piece.addAttribute(keel2UntouchedConflictSegmentKey(),
                       platform::AttributeValue::make(QStringLiteral("untouched conflict segment")), all);
  }
  if (outOfPlace) piece.addAttribute(keel2OutOfPlaceSegmentKey(), platform::AttributeValue::make(true), all);
  return piece;
}

void deleteLastSegmentRun(AttributedString& text) {
  // A text without segments is treated like one with no runs and stays unchanged.
  const std::vector<SegmentAndRange> runs = segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{});
  if (!runs.empty()) text.deleteCharacters(runs.back().second);
}

AttributedString joinPieces(const std::vector<AttributedString>& pieces) {
  AttributedString joined;
  for (const AttributedString& piece : pieces) joined.append(piece);
  return joined;
}

void numberSegmentRuns(AttributedString& text) {
  const std::optional<std::vector<SegmentAndRange>> runs = segmentsAndRanges(text);
  if (!runs) return;
  std::int64_t index = 0;
  // The ranges were collected before the loop and stay valid, because replacing an attribute does
  // not change the text's length. Runs indexed -1, 5, -2 become 0, 1, 2.
  for (const SegmentAndRange& run : *runs) {
    text.addAttribute(keel2SegmentKey(), Keel2Segment::make(index++, run.first->type()), run.second);
  }
}

}  // namespace vantry
