#pragma once

#include "Keel2Core/compare/SegmentType.h"
#include "platform/AttributedString.h"
#include "platform/ui/text/ParagraphIndex.h"

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace vantry {

// Measures a pane shares between its text view, its layout painters and its
// scroller marks; all in pixels of the diff font.
namespace paneGeometry {

// The gutter, the head indent of every paragraph: the change bar, half a
// digit cell, the widest number and the digit cell before the text; never
// less than ceil(6.5 digit cells).
double gutterWidth(double digitAdvance, qsizetype largestLineNumber);

// Characters per visual line when lines wrap; none when they do not. A
// container too narrow for one character still counts one per line, so
// that every character is a visual line of its own rather than none.
std::optional<qsizetype> charactersPerLine(bool wrapsLines, double containerWidth, double gutterWidth,
                                           double lineFragmentPadding, double advanceOfA);

// Visual lines of the text's LF-ended lines (text after the last LF does
// not count): each line, in grapheme clusters with its LF, divided by
// `perLine`, plus one.
qsizetype visualLineCount(const platform::AttributedString& text, std::optional<qsizetype> perLine);

// One stretch of changed lines as fractions of the text's visual lines.
struct LineExtent {
  double start = 0;
  double end = 0;
  SegmentType type = SegmentType::context;
  friend bool operator==(const LineExtent&, const LineExtent&) = default;
};
// The stretches of lines whose segment is a change, neighbouring lines of
// one type joined whatever their segment.
std::vector<LineExtent> segmentLineExtents(const platform::AttributedString& text,
                                           std::optional<qsizetype> perLine);
// The same without wrapping, for a text whose paragraphs are `paragraphs`:
// each segment's lines are counted from where it starts and ends, not read
// character by character.
std::vector<LineExtent> segmentLineExtents(const platform::AttributedString& text,
                                           const platform::ui::ParagraphIndex& paragraphs);

// The band behind a change segment, `runRect` its glyphs' bounding rect:
// a one-pixel rule across the pane for a segment empty in a side pane,
// else the run's height across the pane; grown by 1 left and right and by
// 0.5 above and below.
QRectF bandRect(const QRectF& bounds, const QRectF& runRect, bool emptyInSidePane);
// The rounded pill at the band's left.
QRectF pillRect(const QRectF& band);

enum class EmptyMark { chevron, triangle };
// Where the mark of an empty middle-pane segment goes. `lineRect` is the
// line fragment of the run's last character; `extraLineRect` the empty line
// after a final LF, used when the run ends the text so the mark sits on the
// last text line.
QRectF emptyMarkRect(EmptyMark mark, QSizeF imageSize, double boundsMinX, double digitAdvance,
                     bool runEndsText, const QRectF& lineRect, const QRectF& extraLineRect);

}  // namespace paneGeometry

}  // namespace vantry
