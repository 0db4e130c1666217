#include "platform/ui/text/ParagraphLayout.h"

#include "platform/ui/text/ParagraphIndex.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Characters that QTextLayout would break a line at but that do not end a
// paragraph here; a space stands in so that positions stay the text's own.
bool isInlineBreak(QChar c) {
  switch (c.unicode()) {
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// The slice starts of `content`, each a grapheme boundary.
std::vector<qsizetype> sliceStarts(const QString& content) {
  std::vector<qsizetype> starts{0};
  if (content.size() <= ParagraphLayout::kSliceThreshold) return starts;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, content);
  for (qsizetype next = ParagraphLayout::kSliceLength; next < content.size();
       next = starts.back() + ParagraphLayout::kSliceLength) {
    finder.setPosition(next);
    if (!finder.isAtBoundary()) next = finder.toNextBoundary();
    if (next < 0 || next >= content.size()) break;
    starts.push_back(next);
  }
  return starts;
}

}  // namespace

ParagraphLayout::ParagraphLayout(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                                 const ParagraphStyle* style, const LayoutSettings& settings,
                                 ParagraphLayout* previous, Edit edit)
    : m_length(text.size()),
      m_containerWidth(settings.containerWidth),
      m_spaceWidth(QFontMetricsF(settings.font).horizontalAdvance(QLatin1Char(' '))) {
  m_contentLength = m_length - ParagraphIndex::breakLength(text);
  m_wraps = settings.wrapsLines;
  QString content = text.left(m_contentLength);
  for (QChar& c : content) {
    if (isInlineBreak(c)) c = QLatin1Char(' ');
    const QChar::Direction direction = c.direction();
    if (direction == QChar::DirR || direction == QChar::DirAL) m_rightToLeft = true;
  }

  const double headIndent = style ? style->headIndent : 0;
  const double firstIndent = style ? style->firstLineHeadIndent : 0;
  const double spacingBefore = style ? style->paragraphSpacingBefore : 0;
  const double spacingAfter = style ? style->paragraphSpacing : 0;
  const std::shared_ptr<TextBlock> block =
      style && !style->textBlocks.empty() ? style->textBlocks.back() : nullptr;
  const bool fixedHeight = block && block->height() > 0;
  m_topInset = fixedHeight ? block->padding() : spacingBefore;

  const auto lineHeight = [&](const QTextLine& line) {
    double height = std::max(settings.lineHeight, std::ceil(line.height()));
    if (style) {
      height = std::max(height, std::ceil(style->minimumLineHeight));
      if (style->maximumLineHeight > 0) height = std::min(height, std::ceil(style->maximumLineHeight));
      height += std::ceil(style->lineSpacing);
    }
    return height;
  };

  QTextOption option;
  option.setWrapMode(settings.wrapsLines ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  if (settings.tabWidth > 0) option.setTabStopDistance(settings.tabWidth);

  // The slices: laid out anew, or taken over from the paragraph's previous
  // layout where an edit left their characters alone.
  std::vector<qsizetype> starts;
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  if (!(previous && reusableSlices(*previous, content, edit, starts, layouts))) {
    starts = sliceStarts(content);
    layouts.clear();
    layouts.resize(starts.size());
  }

  double y = m_topInset;
  double x = settings.padding + firstIndent;  // where the next line starts without wrapping
  double rowHeight = 0;
  int row = 0;
  for (size_t s = 0; s < starts.size(); ++s) {
    const qsizetype start = starts[s];
    const qsizetype end = s + 1 < starts.size() ? starts[s + 1] : content.size();
    if (!layouts[s]) {
      auto layout = std::make_unique<QTextLayout>(content.mid(start, end - start), settings.font);
      layout->setTextOption(option);
      layout->setCacheEnabled(true);
      QList<QTextLayout::FormatRange> sliceFormats;
      for (const QTextLayout::FormatRange& format : formats) {
        const qsizetype from = std::max<qsizetype>(format.start, start);
        const qsizetype to = std::min<qsizetype>(format.start + format.length, end);
        if (from < to) sliceFormats.append({int(from - start), int(to - from), format.format});
      }
      layout->setFormats(sliceFormats);
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        const double indent = s == 0 && line.lineNumber() == 0 ? firstIndent : headIndent;
        line.setLineWidth(settings.wrapsLines
                              ? std::max(1.0, settings.containerWidth - 2 * settings.padding - indent)
                              : 1e7);
      }
      layout->endLayout();
      layouts[s] = std::move(layout);
    }
    QTextLayout& layout = *layouts[s];
    for (int i = 0; i < layout.lineCount(); ++i) {
      QTextLine line = layout.lineAt(i);
      const double indent = m_lines.empty() ? firstIndent : headIndent;
      if (settings.wrapsLines) {
        const double height = lineHeight(line);
        line.setPosition(QPointF(settings.padding + indent, y));
        m_rowTops.push_back(y);
        m_lines.push_back(
            {int(s), i, start + line.textStart(), line.textLength(), row++, line.position(), height});
        y += height;
      } else {
        line.setPosition(QPointF(x, y));
        rowHeight = std::max(rowHeight, lineHeight(line));
        m_lines.push_back({int(s), i, start + line.textStart(), line.textLength(), 0, line.position(), 0});
        x += line.naturalTextWidth();
      }
      m_width = std::max(m_width, line.x() + line.naturalTextWidth());
    }
    m_slices.push_back({start, std::move(layouts[s])});
  }
  if (!settings.wrapsLines) {
    for (Line& line : m_lines) line.height = rowHeight;
    m_rowTops.push_back(y);
    y += rowHeight;
  }
  m_height = fixedHeight ? std::ceil(block->height() + 2 * block->padding()) : std::ceil(y + spacingAfter);
}

ParagraphLayout::~ParagraphLayout() = default;

bool ParagraphLayout::reusableSlices(ParagraphLayout& previous, const QString& content, Edit edit,
                                     std::vector<qsizetype>& starts,
                                     std::vector<std::unique_ptr<QTextLayout>>& layouts) const {
  const qsizetype oldLength = previous.m_contentLength;
  const std::vector<Slice>& old = previous.m_slices;
  if (old.size() < 2 || content.size() <= kSliceThreshold || content.size() != oldLength + edit.delta ||
      edit.start < 0 || edit.oldEnd > oldLength || edit.start > edit.oldEnd) {
    return false;
  }
  const auto oldEnd = [&](size_t s) { return s + 1 < old.size() ? old[s + 1].start : oldLength; };
  // The slices the edit touches, with a character of room on either side.
  const qsizetype low = std::max<qsizetype>(0, edit.start - 1);
  const qsizetype high = std::min(oldLength, edit.oldEnd + 1);
  size_t first = 0;
  while (first + 1 < old.size() && old[first + 1].start <= low) ++first;
  size_t last = first;
  while (last + 1 < old.size() && old[last + 1].start < high) ++last;
  const qsizetype regionStart = old[first].start;
  const qsizetype regionEnd = oldEnd(last) + edit.delta;
  if (regionEnd < regionStart) return false;

  // The region's edges must still be grapheme boundaries of the new text;
  // a window around each is enough to tell.
  constexpr qsizetype kContext = 32;
  const auto isBoundary = [&](qsizetype position) {
    if (position <= 0 || position >= content.size()) return true;
    const qsizetype from = std::max<qsizetype>(0, position - kContext);
    const qsizetype to = std::min<qsizetype>(content.size(), position + kContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, content.constData() + from, to - from);
    finder.setPosition(position - from);
    return finder.isAtBoundary();
  };
  if (!isBoundary(regionStart) || !isBoundary(regionEnd)) return false;

  starts.clear();
  layouts.clear();
  for (size_t s = 0; s < first; ++s) {
    starts.push_back(old[s].start);
    layouts.push_back(std::move(previous.m_slices[s].layout));
  }
  // The region anew, cut as sliceStarts() cuts.
  const QString region = content.mid(regionStart, regionEnd - regionStart);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, region);
  for (qsizetype at = 0; at < region.size() || at == 0;) {
    starts.push_back(regionStart + at);
    layouts.push_back(nullptr);
    qsizetype next = at + kSliceLength;
    if (next >= region.size()) break;
    finder.setPosition(next);
    if (!finder.isAtBoundary()) next = finder.toNextBoundary();
    if (next < 0 || next >= region.size()) break;
    at = next;
  }
  if (regionEnd == regionStart && last + 1 < old.size()) {
    starts.pop_back();  // the region vanished: no empty slice for it
    layouts.pop_back();
  }
  for (size_t s = last + 1; s < old.size(); ++s) {
    starts.push_back(old[s].start + edit.delta);
    layouts.push_back(std::move(previous.m_slices[s].layout));
  }
  return !starts.empty() && starts.front() == 0;
}

QTextLine ParagraphLayout::textLine(const Line& line) const {
  return sliceOf(line).layout->lineAt(line.line);
}

int ParagraphLayout::lineAt(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, m_contentLength);
  const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                      [](qsizetype p, const Line& line) { return p < line.start; });
  return int(std::max<qsizetype>(0, (after - m_lines.begin()) - 1));
}

double ParagraphLayout::xOf(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, m_contentLength);
  const Line& line = m_lines[size_t(lineAt(position))];
  return lineX(textLine(line), int(position - sliceOf(line).start));
}

qsizetype ParagraphLayout::positionAt(QPointF point) const {
  const auto rowAfter = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), point.y());
  const int row = int(std::max<qsizetype>(0, (rowAfter - m_rowTops.begin()) - 1));
  size_t chosen = m_lines.size();
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].row != row) continue;
    chosen = i;
    const QTextLine tl = textLine(m_lines[i]);
    if (point.x() < tl.x() + tl.naturalTextWidth()) break;
    if (i + 1 == m_lines.size() || m_lines[i + 1].row != row) break;
  }
  if (chosen == m_lines.size()) return 0;
  const Line& line = m_lines[chosen];
  const Slice& slice = sliceOf(line);
  const QTextLine tl = textLine(line);
  qsizetype position = slice.start + cursorAt(slice, tl, point.x());
  const qsizetype lineEnd = line.start + line.length;
  // The end of a wrapped line is the start of the next; a point past it
  // means the position before the character the line ends with.
  const bool wrapped = chosen + 1 < m_lines.size() && m_lines[chosen + 1].row != row;
  if (wrapped && position >= lineEnd && line.length > 0) {
    position = slice.start + slice.layout->previousCursorPosition(int(lineEnd - slice.start));
  }
  return std::clamp(position, line.start, lineEnd);
}

int ParagraphLayout::cursorAt(const Slice& slice, const QTextLine& line, double x) const {
  if (m_rightToLeft) return line.xToCursor(x, QTextLine::CursorBetweenCharacters);
  // Left-to-right insertion points grow with x: find the last one at or
  // left of x and take it or the next, whichever is nearer. (QTextLine's
  // own answer is wrong after runs in fallback fonts.)
  const QTextLayout& layout = *slice.layout;
  int low = line.textStart();
  int high = line.textStart() + line.textLength();
  if (x <= lineX(line, low)) return low;
  if (x >= lineX(line, high)) return high;
  while (layout.nextCursorPosition(low) < high) {
    int middle = low + (high - low) / 2;
    if (!layout.isValidCursorPosition(middle)) middle = layout.previousCursorPosition(middle);
    if (middle <= low) middle = layout.nextCursorPosition(low);
    if (middle >= high) break;
    if (lineX(line, middle) <= x)
      low = middle;
    else
      high = middle;
  }
  const int next = std::min(layout.nextCursorPosition(low), line.textStart() + line.textLength());
  return x - lineX(line, low) <= lineX(line, next) - x ? low : next;
}

double ParagraphLayout::lineX(const QTextLine& line, int position) const {
  const double limit = line.x() + line.width();
  const double x = line.cursorToX(position);
  if (!m_wraps || x < limit - 0.01) return x;
  // Spaces hanging past a wrapped line's end all come out at its end;
  // give each its own place after the last one that fits.
  int fits = position;
  while (fits > line.textStart() && line.cursorToX(fits) >= limit - 0.01) --fits;
  return std::max(x, line.cursorToX(fits) + (position - fits) * m_spaceWidth);
}

QRectF ParagraphLayout::fragmentRect(int line) const {
  const Line& l = m_lines[size_t(line)];
  return QRectF(0, m_rowTops[size_t(l.row)], std::max(m_containerWidth, m_width), l.height);
}

QRectF ParagraphLayout::usedRect(int line) const {
  const Line& l = m_lines[size_t(line)];
  return QRectF(l.origin.x(), m_rowTops[size_t(l.row)], textLine(l).naturalTextWidth(), l.height);
}

std::vector<QRectF> ParagraphLayout::rangeRects(qsizetype start, qsizetype end) const {
  std::vector<QRectF> rects;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const Line& line = m_lines[i];
    const bool last = i + 1 == m_lines.size();
    const qsizetype contentEnd = line.start + line.length;
    const qsizetype limit = last ? m_length : contentEnd;
    const qsizetype from = std::max(start, line.start);
    if (from >= std::min(end, limit)) continue;
    const QTextLine tl = textLine(line);
    const qsizetype sliceStart = sliceOf(line).start;
    double x1 = lineX(tl, int(std::min(from, contentEnd) - sliceStart));
    double x2;
    if (end > contentEnd) {
      const bool sameRow = !last && m_lines[i + 1].row == line.row;
      x2 = sameRow ? tl.x() + tl.naturalTextWidth() : std::max(m_containerWidth, m_width);
    } else {
      x2 = lineX(tl, int(end - sliceStart));
    }
    if (x2 < x1) std::swap(x1, x2);
    rects.emplace_back(x1, m_rowTops[size_t(line.row)], x2 - x1, line.height);
  }
  return rects;
}

void ParagraphLayout::draw(QPainter& painter, QPointF origin, const QList<QTextLayout::FormatRange>& overlays,
                           const QRectF& clip) const {
  for (size_t s = 0; s < m_slices.size(); ++s) {
    const Slice& slice = m_slices[s];
    // Slices out of sight (side by side on a long line) are not drawn.
    if (m_slices.size() > 1 && !slice.layout->boundingRect().translated(origin).intersects(clip)) continue;
    const qsizetype end = s + 1 < m_slices.size() ? m_slices[s + 1].start : m_contentLength;
    QList<QTextLayout::FormatRange> sliceOverlays;
    for (const QTextLayout::FormatRange& overlay : overlays) {
      const qsizetype from = std::max<qsizetype>(overlay.start, slice.start);
      const qsizetype to = std::min<qsizetype>(overlay.start + overlay.length, end);
      if (from < to) sliceOverlays.append({int(from - slice.start), int(to - from), overlay.format});
    }
    slice.layout->draw(&painter, origin, sliceOverlays, clip);
  }
}

}  // namespace platform::ui
