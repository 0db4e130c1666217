/*
 * Paints what lies behind a pane's glyphs, then the gutter numbers. drawBackground drives the
 * pass: it walks the segment runs of the given characters and hands each to drawRun, which paints
 * band, edges, pill, mark and line-ending labels. Word-level highlights and the selection follow
 * on top, clipped to the text area, and the numbers come last. Everything is read from the view's
 * text storage and style during the pass; what stays between passes is the two lazily made number
 * renderers and the sampled line height.
 */
#include "Keel2Kit/panes/ConflictLayoutManager.h"

#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/panes/PaneGeometry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace vantry {

using platform::TextRange;

namespace {

// The marks of empty middle-pane segments, drawn as shapes in the colour
// they are tinted with: a heavy chevron pointing right and a filled
// triangle pointing down, each as tall as the diff font's cap height.
QSizeF markSize(const QFont& font) {
  // Rounding up keeps both sides whole: a cap height of 8.4 gives a mark 9 tall and, from 5.4, 6
  // wide.
  const double h = std::ceil(QFontMetricsF(font).capHeight());
  return QSizeF(std::ceil(h * 0.6), h);
}

// Strokes an open path, so the pen width sets the weight: a mark 6 wide gets a pen of 2.1, and a
// very small one still gets 1.5. The mitred tip reaches past the right edge of the rectangle, and
// the shift left by a quarter of the pen width takes back part of that.
void drawChevron(QPainter& painter, const QRectF& rect, const QColor& color) {
  QPainterPath path;
  path.moveTo(rect.left(), rect.top());
  path.lineTo(rect.right(), rect.center().y());
  path.lineTo(rect.left(), rect.bottom());
  QPen pen(color, std::max(1.5, rect.width() * 0.35));
  pen.setJoinStyle(Qt::MiterJoin);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path.translated(-pen.widthF() / 4, 0));
  painter.restore();
}

void drawTriangle(QPainter& painter, const QRectF& rect, const QColor& color) {
  QPainterPath path;
  path.moveTo(rect.left(), rect.top());
  path.lineTo(rect.right(), rect.top());
  path.lineTo(rect.center().x(), rect.bottom());
  path.closeSubpath();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color);
  painter.restore();
}

// The band colour used when no segment fill callback is set.
QColor faintClear(const PaneStyle& style) { return style.shadesOf(SegmentType::context).faintFillColor; }

}  // namespace

// One segment and the stretch of text it covers. The segment is null where the text carries none;
// drawRun dereferences it unchecked, so such a run must not be passed on.
struct ConflictLayoutManager::Run {
  std::shared_ptr<const Keel2Segment> segment;
  TextRange range;
};

ConflictLayoutManager::ConflictLayoutManager() = default;

// The owner's callback, when set, decides alone, and the view's own setting and detected carriage
// returns are then not consulted.
bool ConflictLayoutManager::drawsNewlines(const MergeToolTextView& view) const {
  if (m_drawsNewlines) return m_drawsNewlines();
  return view.drawsNewlinesIfCarriageReturnDetected() && view.carriageReturnDetected();
}

void ConflictLayoutManager::drawBackground(QPainter& painter, MergeToolTextView& view, TextRange characters,
                                           const QRectF& dirty, const std::function<void()>& drawSelection) {
  const platform::AttributedString& text = view.textStorage()->attributedString();
  const QRectF bounds(view.contentOffset().x(), 0, view.viewport()->width(),
                      std::max(view.documentHeight(), dirty.bottom()));
  // Runs are looked up against the whole text, not just the redrawn characters, so a segment that
  // begins above the redraw still reports its full range. Its band, edges and mark therefore come
  // out in the same place whichever part is being repainted.
  const TextRange whole{0, text.length()};
  for (qsizetype index = characters.location; index < characters.end();) {
    Run run;
    run.segment = keel2SegmentAt(text, index, &run.range, whole);
    // An empty range would leave the index where it is and the loop would never end.
    if (run.range.isEmpty()) break;
    if (run.segment) drawRun(painter, view, run, bounds);
    index = run.range.end();
  }

  // Highlights and selection stay right of the first 7.5 digit widths, which keeps them off the
  // gutter: with digits 8 wide the clip starts at 60. The 0.8 opacity is set after the highlights,
  // so it dims the selection alone, and the restore lifts both clip and opacity before the numbers
  // are drawn.
  const double dA = view.digitAdvance();
  painter.save();
  painter.setClipRect(QRectF(7.5 * dA, dirty.top(), std::max(0.0, bounds.right() - 7.5 * dA), dirty.height()),
                      Qt::IntersectClip);
  drawHighlights(painter, view, characters);
  painter.setOpacity(0.8);
  drawSelection();
  painter.restore();

  drawLineNumbers(painter, view, characters, dirty);
}

void ConflictLayoutManager::drawRun(QPainter& painter, MergeToolTextView& view, const Run& run,
                                    const QRectF& bounds) {
  const platform::AttributedString& text = view.textStorage()->attributedString();
  const PaneStyle& style = view.style();
  const SegmentType type = run.segment->type();
  const PaneShades& shades = style.shadesOf(type);
  const bool isEmpty = isEmptySegmentAt(text, run.range.location);
  const bool isUntouched = m_isMiddlePane && isUntouchedConflictSegmentAt(text, run.range.location);
  // The bounding rectangle is worked out just for runs that get a band or a mark. Context runs
  // outside an empty middle segment skip straight to their labels.
  const bool needsRect =
      (m_isForMultiWayTextView && type != SegmentType::context) || (m_isMiddlePane && isEmpty);
  // Needed even when no band is painted, because the line-ending labels are lettered in this
  // colour.
  const QColor fill = m_segmentFillColor ? m_segmentFillColor(run.segment->index()) : faintClear(style);

  if (needsRect) {
    QRectF rect = view.boundingRect(run.range);
    const QRectF extra = view.extraLineFragmentRect();
    // Stops the rectangle where the extra line after the final line break begins, so that the band
    // does not cover it. In a side pane a run of a single character is left uncut.
    if (!extra.isEmpty() && rect.intersects(extra) && (m_isMiddlePane || run.range.length >= 2)) {
      rect.setHeight(extra.top() - rect.top());
    }
    if (m_isForMultiWayTextView && type != SegmentType::context) {
      const bool selected = run.segment->index() == view.selectedEntryIndex();
      const QRectF band = paneGeometry::bandRect(bounds, rect, isEmpty && !m_isMiddlePane);
      painter.fillRect(band, fill);
      // The selected segment differs from its neighbours by stronger edge lines; the band fill
      // stays the same. Both edges are one unit high and lie inside the band, so they add nothing
      // to its height.
      const QColor edge = selected ? shades.color : shades.fillColor;
      painter.fillRect(QRectF(bounds.left(), band.top(), bounds.width(), 1), edge);
      painter.fillRect(QRectF(bounds.left(), band.bottom() - 1, bounds.width(), 1), edge);
      if (!isEmpty) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        pill.addRoundedRect(paneGeometry::pillRect(band), 5, 2.5);
        painter.fillPath(pill, shades.selectedFillColor);
        painter.restore();
      }
    }
    if (m_isMiddlePane && isEmpty) {
      const bool endsText = run.range.end() == text.length();
      // The mark is placed by the line of the run's last character: a run covering 10 up to 11
      // asks for character 10. The clamp keeps the position from going below 0.
      const QRectF line = view.lineFragmentRect(std::max<qsizetype>(run.range.end() - 1, 0));
      const paneGeometry::EmptyMark mark =
          isUntouched ? paneGeometry::EmptyMark::triangle : paneGeometry::EmptyMark::chevron;
      const QRectF at = paneGeometry::emptyMarkRect(mark, markSize(style.diffFont), bounds.left(),
                                                    view.digitAdvance(), endsText, line, extra);
      if (isUntouched) {
        drawTriangle(painter, at, style.conflict);
      } else {
        drawChevron(painter, at,
                    type == SegmentType::context ? style.tertiaryLabel : shades.selectedFillColor);
      }
    }
  }
  // Drawn after the band, which would otherwise cover the labels.
  if (drawsNewlines(view)) drawNewlineMarkers(painter, view, run.range, fill);
}

void ConflictLayoutManager::drawNewlineMarkers(QPainter& painter, MergeToolTextView& view, TextRange range,
                                               const QColor& labelColor) {
  const platform::AttributedString& text = view.textStorage()->attributedString();
  const PaneStyle& style = view.style();
  const QFontMetricsF metrics(style.gutterFont);
  if (!m_gutterNumberRenderer) {
    m_gutterNumberRenderer =
        std::make_unique<LineNumberRenderer>(LineNumberRenderer::SizeClass::small, style.gutterFont);
  }
  // The renderer is made once but takes the current gutter font on each call, so its digit width
  // follows a changed style.
  m_gutterNumberRenderer->setFont(style.gutterFont);
  const double digitAdvance = m_gutterNumberRenderer->digitAdvance();
  for (qsizetype index = range.location; index < range.end();) {
    TextRange run;
    const auto kind = text.attribute(newlineTypeKey(), index, &run, TextRange{0, text.length()})
                          .as<DiffToolData::Newline>();
    if (!kind || run.end() > text.length()) {
      // Skips a whole stretch without a line-ending kind at once; the index + 1 guarantees
      // progress even if the reported run ends at or before the index.
      index = std::max(run.end(), index + 1);
      continue;
    }
    QRectF used;
    const QRectF line = view.lineFragmentRect(index, &used);
    const double locX = view.caretRect(index).left();
    // Any kind other than a lone line feed or a lone carriage return is labelled CRLF.
    const QString label = rawValue(*kind) == QStringLiteral("\n")   ? QStringLiteral("LF")
                          : rawValue(*kind) == QStringLiteral("\r") ? QStringLiteral("CR")
                                                                    : QStringLiteral("CRLF");
    const QSizeF size(metrics.horizontalAdvance(label), metrics.height());
    const double x = locX + digitAdvance;
    const double y = line.top() + (line.height() - size.height() - 1) / 2;
    // The pill is the label's box widened by 2 on each side and trimmed by 1 above and below, then
    // rounded outwards to whole units: a label from 100.4 to 112.6 gets a pill from 98 to 115.
    const QRectF pill = QRectF(QPointF(x, y), size).adjusted(-2, 1, 2, -1).toAlignedRect();
    // A line ending that is itself part of a word-level change gets the stronger pill colour.
    const QColor pillColor =
        text.attribute(keel2HighlightKey(), index) ? style.selectedText : style.tertiaryLabel;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(pill, 2, 2);
    painter.fillPath(path, pillColor);
    painter.setFont(style.gutterFont);
    painter.setPen(labelColor);
    painter.drawText(QPointF(x, y + metrics.ascent()), label);
    painter.restore();
    // Moves on one character, not to the end of the run, because neighbouring line ends of the
    // same kind can share one attribute run and each needs its own label.
    index += 1;
  }
}

void ConflictLayoutManager::drawHighlights(QPainter& painter, MergeToolTextView& view, TextRange range) {
  const platform::AttributedString& text = view.textStorage()->attributedString();
  const PaneStyle& style = view.style();
  text.enumerateAttribute(keel2EmptyHighlightKey(), range,
                          [&](const platform::AttributeValue& value, TextRange run, bool&) {
                            const auto type = value.as<SegmentType>();
                            if (!type) return;
                            // Each marked character gets its own bar, 2.5 wide and centred on the
                            // character's left edge: an edge at 40 gives a bar from 38.75 to
                            // 41.25.
                            for (qsizetype i = run.location; i < run.end(); ++i) {
                              const QRectF r = view.boundingRect(TextRange{i, 1});
                              painter.fillRect(QRectF(r.left() - 1.25, r.top(), 2.5, r.height()),
                                               style.shadesOf(*type).borderColor);
                            }
                          });
  // Word-level differences are drawn behind the glyphs here rather than
  // kept as the view's temporary attributes: setting those during a paint
  // would ask for another paint.
  text.enumerateAttribute(keel2HighlightKey(), range,
                          [&](const platform::AttributeValue& value, TextRange run, bool&) {
                            const auto type = value.as<SegmentType>();
                            if (!type) return;
                            painter.save();
                            painter.setOpacity(PaneStyle::kWordMarkOpacity);
                            // A changed stretch may wrap or span lines, so it is filled as several
                            // rectangles instead of one box around them all.
                            for (const QRectF& rect : view.rangeRects(run))
                              painter.fillRect(rect, style.shadesOf(*type).strongColor);
                            painter.restore();
                          });
}

void ConflictLayoutManager::drawLineNumbers(QPainter& painter, MergeToolTextView& view, TextRange characters,
                                            const QRectF& dirty) {
  const PaneStyle& style = view.style();
  if (!m_lineNumberRenderer) {
    m_lineNumberRenderer =
        std::make_unique<LineNumberRenderer>(LineNumberRenderer::SizeClass::normal, style.diffFont);
  }
  m_lineNumberRenderer->setFont(style.diffFont);
  // Measured afresh on each pass, so the value can shrink again after a smaller font is set. A
  // pass that meets no line fragment leaves it at 0.
  m_sampleLineFragmentHeight = 0;
  MergeToolTextViewController* controller = view.viewController();
  // Null without a controller, and the optional it points to may itself be empty. In both cases
  // the heights are still measured but no numbers are drawn.
  std::optional<MergeToolLineNumberCache>* cache = controller ? &controller->lineNumberCache() : nullptr;
  const platform::AttributedString& text = view.textStorage()->attributedString();
  const double ascent = QFontMetricsF(style.diffFont).ascent();
  std::vector<LineNumberRenderer::Number> numbers;
  view.enumerateLineFragments(characters, [&](QRectF fragment, QRectF used, TextRange line, bool&) {
    m_sampleLineFragmentHeight = std::max(m_sampleLineFragmentHeight, fragment.height());
    if (!cache || !*cache) return;
    MergeToolLineNumberCache& lines = **cache;
    const qsizetype i = line.location;
    // The cache is extended just far enough to cover this fragment, and before the visibility test
    // below, so lines outside the dirty area are entered too.
    if (lines.end() <= i) lines.extendLines(i, text);
    const auto k = lines.lineIndex(i);
    if (!k) return;
    const MergeToolLineNumberCache::LineData found = lines.line(*k);
    // A number belongs to the first fragment of its line. If a line starting at 40 wraps at 72,
    // the fragment at 72 finds the same cached line, whose start is 40, and is skipped. Lines the
    // cache gives no number stay blank.
    if (found.range.location != i || !found.lineNumber) return;
    if (fragment.width() <= 1 || fragment.height() <= 1 || !fragment.intersects(dirty)) return;
    // The point is the text baseline: the top of the used rectangle plus the diff font's ascent,
    // which lines the number up with the first row of its text.
    numbers.push_back({*found.lineNumber, QPointF(used.left(), used.top() + ascent)});
  });
  m_lineNumberRenderer->draw(painter, numbers, style.secondaryLabel);
}

}  // namespace vantry
