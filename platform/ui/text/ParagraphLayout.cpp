/*
 * Lays a paragraph out in slices, so that a very long one costs little more than the part looked
 * at. The constructor cuts slices or takes them over and gives unmeasured ones an estimated
 * extent; laidOut() shapes a slice on demand, replaces the estimate with a measure and may drop
 * the layout used longest ago. Extents add up downwards with wrapping and along a single row
 * without, and their running sums place the slices. Geometry can therefore shift while queries and
 * drawing lay slices out, and shifts that affect heights are noted in m_changes.
 */
#include "platform/ui/text/ParagraphLayout.h"

#include "platform/ui/text/ParagraphIndex.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <optional>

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

// One such character makes its whole slice use Qt's own cursor search and ask for glyphs stretch
// by stretch. Digits and punctuation do not count, as they have other directions.
bool isRightToLeft(QChar c) {
  const QChar::Direction direction = c.direction();
  return direction == QChar::DirR || direction == QChar::DirAL;
}

}  // namespace

// `previous` gives up its slices when they can be reused, so it is no longer fit for queries or
// drawing afterwards. Style, settings and formats are not compared here, and slices taken over
// keep the lines and runs they were made with, so the caller must pass a layout made under the
// same ones.
ParagraphLayout::ParagraphLayout(const QString& text, FormatSource formats, const ParagraphStyle* style,
                                 const LayoutSettings& settings, qsizetype textStart,
                                 ParagraphLayout* previous, Edit edit)
    : m_text(text),
      m_formats(std::move(formats)),
      m_textStart(textStart),
      m_settings(settings),
      m_length(text.size()),
      m_wraps(settings.wrapsLines),
      m_spaceWidth(QFontMetricsF(settings.font).horizontalAdvance(QLatin1Char(' '))) {
  // The line break stays outside the slices: a text of 12 characters ending in CR LF has a content
  // of 10, and positions 10 to 12 all fall to the last line.
  m_contentLength = m_length - ParagraphIndex::breakLength(text);
  m_headIndent = style ? style->headIndent : 0;
  m_firstIndent = style ? style->firstLineHeadIndent : 0;
  m_spacingAfter = style ? style->paragraphSpacing : 0;
  if (style) {
    m_styled = true;
    m_minimumLineHeight = style->minimumLineHeight;
    m_maximumLineHeight = style->maximumLineHeight;
    m_lineSpacing = style->lineSpacing;
  }
  const std::shared_ptr<TextBlock> block =
      style && !style->textBlocks.empty() ? style->textBlocks.back() : nullptr;
  // A text block with a height of its own decides the paragraph's: height 20.5 and padding 4 give
  // ceil(28.5) = 29, whatever the lines need. Spacing before and after then no longer counts, and
  // the block's padding becomes the top inset.
  if (block && block->height() > 0) m_fixedHeight = std::ceil(block->height() + 2 * block->padding());
  m_topInset = m_fixedHeight ? block->padding() : (style ? style->paragraphSpacingBefore : 0);

  m_option.setWrapMode(m_wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  if (settings.tabWidth > 0) m_option.setTabStopDistance(settings.tabWidth);

  // The slices: cut anew, or taken over from the paragraph's previous
  // layout where an edit left their characters alone.
  if (!(previous && reusableSlices(*previous, edit, m_slices, m_extents))) {
    m_slices.clear();
    m_extents.clear();
    m_slices.push_back(Slice(0));
    if (m_contentLength > kSliceThreshold) {
      // The next cut is counted from where the last one really fell, after it was moved on to a
      // grapheme boundary, so no cluster is split between two layouts. The last slice takes what
      // remains.
      for (qsizetype next = kSliceLength; next < m_contentLength;
           next = m_slices.back().start + kSliceLength) {
        next = boundaryAtOrAfter(next);
        if (next >= m_contentLength) break;
        m_slices.push_back(Slice(next));
      }
    }
    m_extents.assign(m_slices.size(), 0);
  }
  // Slices taken over bring their measures and perhaps a layout, so the counters, the row height
  // and the width are gathered from them; the others start from an estimate.
  for (size_t s = 0; s < m_slices.size(); ++s) {
    const Slice& slice = m_slices[s];
    if (slice.layout) ++m_laidOutCount;
    if (slice.measured) {
      ++m_measuredCount;
      m_rowHeight = std::max(m_rowHeight, slice.tallest);
    } else {
      m_extents[s] = estimatedExtent(sliceEnd(s) - slice.start);
    }
    for (const SliceLine& line : slice.lines)
      m_width = std::max(m_width, line.origin.x() + line.naturalWidth);
  }
  // The sums must stand before laidOut() runs, because setExtent() only adds a difference to them.
  m_extentSums.assign(m_extents);
  // A paragraph of one slice is laid out whole at once, as the view measures it.
  if (m_slices.size() == 1) laidOut(0);
  // Going from estimate to measure in here is no change to a caller, who has not seen a height
  // yet.
  m_changes.clear();
}

ParagraphLayout::~ParagraphLayout() = default;

// Both ends are clamped, so a range past the content gives a shorter or empty string and the
// paragraph's final line break never gets in. Looking through const iterators first leaves a
// shared string shared when there is nothing to replace.
QString ParagraphLayout::contentOf(qsizetype from, qsizetype to) const {
  from = std::clamp<qsizetype>(from, 0, m_contentLength);
  to = std::clamp<qsizetype>(to, from, m_contentLength);
  QString piece = m_text.mid(from, to - from);
  if (std::any_of(piece.cbegin(), piece.cend(), isInlineBreak)) {
    for (QChar& c : piece) {
      if (isInlineBreak(c)) c = QLatin1Char(' ');
    }
  }
  return piece;
}

qsizetype ParagraphLayout::boundaryAtOrAfter(qsizetype position) const {
  // A window around the position tells a grapheme boundary; a cluster that
  // outgrows it (a long run of combining marks) widens it.
  constexpr qsizetype kContext = 128;
  // Only the far end of the window grows, to 128, 512, then 2048 characters past the position. The
  // loop ends because the window at last reaches the end of the content, which counts as a
  // boundary.
  for (qsizetype reach = kContext;; reach *= 4) {
    const qsizetype from = std::max<qsizetype>(0, position - kContext);
    const qsizetype to = std::min(m_contentLength, position + reach);
    const QString window = contentOf(from, to);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(int(position - from));
    if (finder.isAtBoundary()) return position;
    const qsizetype next = finder.toNextBoundary();
    // The window's end is a boundary to the finder, not always to the text.
    if (next >= 0 && (from + next < to || to == m_contentLength)) return from + next;
    if (to == m_contentLength) return m_contentLength;
  }
}

// A settings height of 17 with a minimum of 18.2 and a line spacing of 1.5 gives 19 + 2 = 21. The
// maximum is applied after the minimum and so wins over it, and 0 means there is none.
// lineHeight() follows the same steps from a height at least as large, so a measured line is never
// lower than this.
double ParagraphLayout::estimatedLineHeight() const {
  double height = m_settings.lineHeight;
  if (m_styled) {
    height = std::max(height, std::ceil(m_minimumLineHeight));
    if (m_maximumLineHeight > 0) height = std::min(height, std::ceil(m_maximumLineHeight));
    height += std::ceil(m_lineSpacing);
  }
  return height;
}

double ParagraphLayout::lineHeight(const QTextLine& line) const {
  double height = std::max(m_settings.lineHeight, std::ceil(line.height()));
  if (m_styled) {
    height = std::max(height, std::ceil(m_minimumLineHeight));
    if (m_maximumLineHeight > 0) height = std::min(height, std::ceil(m_maximumLineHeight));
    height += std::ceil(m_lineSpacing);
  }
  return height;
}

// A container 500 wide with padding 5, head indent 20 and an advance of 8 has floor(470 / 8) = 58
// columns, so 1000 characters are taken for 18 lines. The lower bounds of 1 avoid a division by
// zero and give an empty slice one line. Without wrapping the extent is a width, not a height.
double ParagraphLayout::estimatedExtent(qsizetype characters) const {
  const double advance = std::max(1.0, m_settings.averageCharWidth);
  if (!m_wraps) return double(characters) * advance;
  const double columns = std::max(
      1.0, std::floor((m_settings.containerWidth - 2 * m_settings.padding - m_headIndent) / advance));
  return std::max(1.0, std::ceil(double(characters) / columns)) * estimatedLineHeight();
}

// Without wrapping the slices share one row, as high as the tallest line measured; the estimate
// still counts while some slice is unmeasured.
double ParagraphLayout::rowHeight() const {
  return m_measuredCount == m_slices.size() ? m_rowHeight : std::max(m_rowHeight, estimatedLineHeight());
}

double ParagraphLayout::height() const {
  if (m_fixedHeight) return *m_fixedHeight;
  const double content = m_wraps ? m_extentSums.total() : rowHeight();
  return std::ceil(m_topInset + content + m_spacingAfter);
}

// With wrapping this is the widest line laid out so far and can grow as more slices are. Without,
// it mixes measured and estimated extents and can move either way.
double ParagraphLayout::width() const {
  if (m_wraps) return m_width;
  return m_settings.padding + m_firstIndent + m_extentSums.total();
}

// With slices starting at 0, 1000 and 2000, position 1000 gives slice 1 and 999 gives slice 0; a
// position at the end of the content gives the last slice.
size_t ParagraphLayout::sliceAt(qsizetype position) const {
  const auto after = std::upper_bound(m_slices.begin(), m_slices.end(), position,
                                      [](qsizetype p, const Slice& slice) { return p < slice.start; });
  return size_t(std::max<qsizetype>(0, (after - m_slices.begin()) - 1));
}

// With wrapping x is 0, because the line positions already include padding and indent. Without,
// they begin at 0 in the slice, so padding, first indent and the slices before it are added here.
QPointF ParagraphLayout::sliceOrigin(size_t s) const {
  const double before = m_extentSums.prefix(qsizetype(s));
  if (m_wraps) return QPointF(0, m_topInset + before);
  return QPointF(m_settings.padding + m_firstIndent + before, m_topInset);
}

QRectF ParagraphLayout::sliceRect(size_t s) const {
  const QPointF origin = sliceOrigin(s);
  if (m_wraps) {
    // The lines of a slice after the first start at the head indent.
    const double left = s == 0 ? 0 : m_settings.padding + m_headIndent;
    return QRectF(left, origin.y(), std::max(m_settings.containerWidth, width()) - left, m_extents[s]);
  }
  return QRectF(origin.x(), origin.y(), m_extents[s], rowHeight());
}

// A change is noted as the slice's top, its old extent and the difference, and only where it
// alters the paragraph's height: a fixed height ignores the extents, and without wrapping they are
// widths.
void ParagraphLayout::setExtent(size_t s, double extent) {
  const double old = m_extents[s];
  if (old == extent) return;
  if (m_wraps && !m_fixedHeight) m_changes.push_back({sliceOrigin(s).y(), old, extent - old});
  m_extentSums.add(qsizetype(s), extent - old);
  m_extents[s] = extent;
}

// A line's width has to be set before the next line is created, as it decides where that one
// starts. Lines are not placed here: laidOut() and draw() set their positions.
std::unique_ptr<QTextLayout> ParagraphLayout::brokenIntoLines(
    size_t s, const QList<QTextLayout::FormatRange>& formats) const {
  auto layout = std::make_unique<QTextLayout>(contentOf(m_slices[s].start, sliceEnd(s)), m_settings.font);
  layout->setTextOption(m_option);
  layout->setCacheEnabled(true);
  layout->setFormats(formats);
  const double padding = m_settings.padding;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    // The first-line indent belongs to the first line of the paragraph, so later slices start at
    // the head indent.
    const double indent = s == 0 && line.lineNumber() == 0 ? m_firstIndent : m_headIndent;
    line.setLineWidth(m_wraps ? std::max(1.0, m_settings.containerWidth - 2 * padding - indent) : 1e7);
  }
  layout->endLayout();
  return layout;
}

// Gives slice `s` with its layout and lines, made now if they are absent. The call can drop
// another slice's layout and lines, so a slice obtained earlier has to be asked for again before
// it is read.
ParagraphLayout::Slice& ParagraphLayout::laidOut(size_t s) {
  Slice& slice = m_slices[s];
  slice.used = ++m_uses;
  if (slice.layout) return slice;
  const qsizetype start = slice.start;
  const qsizetype end = sliceEnd(s);
  // The source is asked in offsets of the whole text, while the runs are used as offsets from the
  // slice's start.
  slice.runs = m_formats ? m_formats(m_textStart + start, m_textStart + end) : std::vector<FormatRun>{};
  // Qt itemises and shapes every format range as a piece of its own: only
  // the fonts go to it, neighbours with the same one joined.
  QList<QTextLayout::FormatRange> shaping;
  for (const FormatRun& run : slice.runs) {
    if (run.format.shaping.propertyCount() == 0) continue;
    // Two touching runs, 0 to 5 and 5 to 9, that differ only in colour become one range from 0 to
    // 9. The colours stay in `slice.runs` for drawing.
    if (!shaping.isEmpty() && shaping.back().start + shaping.back().length == run.start &&
        shaping.back().format == run.format.shaping) {
      shaping.back().length += int(run.length);
      continue;
    }
    shaping.append({int(run.start), int(run.length), run.format.shaping});
  }
  std::unique_ptr<QTextLayout> layout = brokenIntoLines(s, shaping);
  const QString& text = layout->text();
  slice.rightToLeft = std::any_of(text.cbegin(), text.cend(), isRightToLeft);
  const double padding = m_settings.padding;

  // Lines stack down a slice with wrapping, and run along it without.
  slice.lines.clear();
  double extent = 0;
  double tallest = 0;
  for (int i = 0; i < layout->lineCount(); ++i) {
    QTextLine line = layout->lineAt(i);
    const double height = lineHeight(line);
    tallest = std::max(tallest, height);
    if (m_wraps) {
      const double indent = s == 0 && i == 0 ? m_firstIndent : m_headIndent;
      line.setPosition(QPointF(padding + indent, extent));
      extent += height;
      m_width = std::max(m_width, line.x() + line.naturalTextWidth());
    } else {
      line.setPosition(QPointF(extent, 0));
      extent += line.naturalTextWidth();
    }
    slice.lines.push_back(
        {i, line.textStart(), line.textLength(), line.position(), height, line.naturalTextWidth()});
  }
  slice.layout = std::move(layout);
  ++m_laidOutCount;

  // Taken before the slice counts as measured, as rowHeight() depends on both the count and
  // m_rowHeight; read later, it would hide the step that is reported below.
  const double rowBefore = rowHeight();
  if (!slice.measured) {
    slice.measured = true;
    ++m_measuredCount;
  }
  slice.tallest = tallest;
  m_rowHeight = std::max(m_rowHeight, tallest);
  if (!m_wraps && !m_fixedHeight && rowHeight() != rowBefore) {
    m_changes.push_back({m_topInset, rowBefore, rowHeight() - rowBefore});
  }
  setExtent(s, extent);

  // A call adds at most one layout, so dropping one is enough to get back to the capacity. The
  // slice just asked for is spared, as the caller is about to read it. The dropped slice keeps its
  // extent and its measured mark, so nothing moves on screen and laying it out again is only a
  // matter of time.
  if (m_laidOutCount > kLaidOutSliceCapacity) {
    Slice* oldest = nullptr;
    for (Slice& other : m_slices) {
      if (other.layout && &other != &slice && (!oldest || other.used < oldest->used)) oldest = &other;
    }
    if (oldest) {
      oldest->layout.reset();
      oldest->lines.clear();
      oldest->runs.clear();
      --m_laidOutCount;
    }
  }
  return slice;
}

// Turns a line of a slice into paragraph coordinates and character offsets. The slice must be laid
// out at this moment, as its lines are cleared when its layout is dropped. Without wrapping, top
// and height are those of the shared row.
ParagraphLayout::Line ParagraphLayout::lineOf(size_t s, size_t index) const {
  const Slice& slice = m_slices[s];
  const SliceLine& line = slice.lines[index];
  const QPointF origin = sliceOrigin(s);
  const bool last = s + 1 == m_slices.size() && index + 1 == slice.lines.size();
  return Line{int(s),
              line.line,
              slice.start + line.start,
              line.length,
              line.origin + origin,
              m_wraps ? origin.y() + line.origin.y() : m_topInset,
              m_wraps ? line.height : rowHeight(),
              line.naturalWidth,
              last};
}

// Builds the slice list for the edited text by moving untouched slices out of `previous` and
// cutting only the region around the edit again. The checks up to the boundary test come before
// anything is moved, so a refusal there leaves `previous` whole and the constructor cuts
// everything afresh.
bool ParagraphLayout::reusableSlices(ParagraphLayout& previous, Edit edit, std::vector<Slice>& slices,
                                     std::vector<double>& extents) const {
  const qsizetype oldLength = previous.m_contentLength;
  std::vector<Slice>& old = previous.m_slices;
  if (old.size() < 2 || m_contentLength <= kSliceThreshold || m_contentLength != oldLength + edit.delta ||
      edit.start < 0 || edit.oldEnd > oldLength || edit.start > edit.oldEnd) {
    return false;
  }
  const auto oldEnd = [&](size_t s) { return s + 1 < old.size() ? old[s + 1].start : oldLength; };
  // The slices the edit touches, with a character of room on either side.
  const qsizetype low = std::max<qsizetype>(0, edit.start - 1);
  // The extra character draws in the neighbour when an edit falls on a cut. With slices starting
  // at 0, 1000, 2000 and 3000, five characters inserted at 2000 give low 1999 and high 2001, so
  // slices 1 and 2 are cut again as 1000 to 3005, and the one at 3000 moves to 3005.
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
    if (position <= 0 || position >= m_contentLength) return true;
    const qsizetype from = std::max<qsizetype>(0, position - kContext);
    const qsizetype to = std::min<qsizetype>(m_contentLength, position + kContext);
    const QString window = contentOf(from, to);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(int(position - from));
    return finder.isAtBoundary();
  };
  // The kept slices are not shaped again. If the edit joined characters into a cluster across an
  // edge, a kept slice would begin or end in the middle of it.
  if (!isBoundary(regionStart) || !isBoundary(regionEnd)) return false;

  slices.clear();
  extents.clear();
  for (size_t s = 0; s < first; ++s) {
    slices.push_back(std::move(old[s]));
    extents.push_back(previous.m_extents[s]);
  }
  // The region anew, cut as the constructor cuts.
  const QString region = contentOf(regionStart, regionEnd);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, region);
  // Testing `at == 0` gives even an empty region one slice, which is taken back below when a later
  // slice can stand in its place.
  for (qsizetype at = 0; at < region.size() || at == 0;) {
    slices.push_back(Slice(regionStart + at));
    extents.push_back(0);
    qsizetype next = at + kSliceLength;
    if (next >= region.size()) break;
    finder.setPosition(next);
    if (!finder.isAtBoundary()) next = finder.toNextBoundary();
    if (next < 0 || next >= region.size()) break;
    at = next;
  }
  if (regionEnd == regionStart && last + 1 < old.size()) {
    slices.pop_back();  // the region vanished: no empty slice for it
    extents.pop_back();
  }
  for (size_t s = last + 1; s < old.size(); ++s) {
    Slice taken = std::move(old[s]);
    // Only the start moves: lines and runs are counted from the slice's start and hold as they
    // are.
    taken.start += edit.delta;
    slices.push_back(std::move(taken));
    extents.push_back(previous.m_extents[s]);
  }
  return !slices.empty() && slices.front().start == 0;
}

// The position is clamped to the content, so one in the line break gives the last line. Where two
// lines or two slices meet, the position belongs to the later one.
ParagraphLayout::Line ParagraphLayout::lineAt(qsizetype position) {
  position = std::clamp<qsizetype>(position, 0, m_contentLength);
  const size_t s = sliceAt(position);
  const Slice& slice = laidOut(s);
  const qsizetype local = position - slice.start;
  const auto after = std::upper_bound(slice.lines.begin(), slice.lines.end(), local,
                                      [](qsizetype p, const SliceLine& line) { return p < line.start; });
  return lineOf(s, size_t(std::max<qsizetype>(0, (after - slice.lines.begin()) - 1)));
}

// Without wrapping, a paragraph cut into slices is still one row to the eye, so the line is
// widened to the whole content. Its `slice` and `line` go on naming the piece that holds the
// position.
ParagraphLayout::Line ParagraphLayout::rowAt(qsizetype position) {
  Line line = lineAt(position);
  if (m_wraps || m_slices.size() == 1) return line;
  const double left = m_settings.padding + m_firstIndent;
  line.start = 0;
  line.length = m_contentLength;
  line.origin = QPointF(left, m_topInset);
  line.naturalWidth = width() - left;
  line.last = true;
  return line;
}

// lineAt() has just laid the slice out, so its layout can be read directly, and the origin is
// taken after any extent has changed.
double ParagraphLayout::xOf(qsizetype position) {
  position = std::clamp<qsizetype>(position, 0, m_contentLength);
  const Line line = lineAt(position);
  const Slice& slice = m_slices[size_t(line.slice)];
  return sliceOrigin(size_t(line.slice)).x() +
         lineX(slice.layout->lineAt(line.line), int(position - slice.start));
}

qsizetype ParagraphLayout::positionAt(QPointF point) {
  size_t s = 0;
  if (m_slices.size() > 1) {
    // Laying a slice out can change its extent and so which slice holds
    // the point; a measured one answers for good.
    const double along = m_wraps ? point.y() - m_topInset : point.x() - m_settings.padding - m_firstIndent;
    // Say slices are estimated at 100 each and the point lies 250 down, in slice 2. If that
    // measures only 40, it ends at 240 and the next attempt finds slice 3. The count of attempts
    // bounds the work, and the last slice found is used if none has settled.
    for (int attempt = 0; attempt < 8; ++attempt) {
      s = size_t(
          std::clamp<qsizetype>(m_extentSums.find(std::max(0.0, along)), 0, qsizetype(m_slices.size()) - 1));
      if (m_slices[s].measured) break;
      laidOut(s);
    }
  }
  const Slice& slice = laidOut(s);
  const QPointF origin = sliceOrigin(s);
  size_t chosen = 0;
  if (m_wraps) {
    const auto after = std::upper_bound(slice.lines.begin(), slice.lines.end(), point.y() - origin.y(),
                                        [](double y, const SliceLine& line) { return y < line.origin.y(); });
    chosen = size_t(std::max<qsizetype>(0, (after - slice.lines.begin()) - 1));
  } else {
    const double x = point.x() - origin.x();
    while (chosen + 1 < slice.lines.size() &&
           x >= slice.lines[chosen].origin.x() + slice.lines[chosen].naturalWidth) {
      ++chosen;
    }
  }
  const SliceLine& line = slice.lines[chosen];
  const QTextLine tl = slice.layout->lineAt(line.line);
  qsizetype position = slice.start + cursorAt(slice, tl, point.x() - origin.x());
  const qsizetype lineStart = slice.start + line.start;
  const qsizetype lineEnd = lineStart + line.length;
  // The end of a wrapped line is the start of the next; a point past it
  // means the position before the character the line ends with.
  const bool last = s + 1 == m_slices.size() && chosen + 1 == slice.lines.size();
  // For a line of characters 0 to 20, a click past its right end comes out as 20, which would show
  // the cursor on the next line. Stepping back by a cursor position rather than by one unit keeps
  // clusters whole.
  if (m_wraps && !last && position >= lineEnd && line.length > 0) {
    position = slice.start + slice.layout->previousCursorPosition(int(lineEnd - slice.start));
  }
  return std::clamp(position, lineStart, lineEnd);
}

// Takes x in the slice's coordinates and returns a position counted from the slice's start. The
// slice must be laid out.
int ParagraphLayout::cursorAt(const Slice& slice, const QTextLine& line, double x) const {
  if (slice.rightToLeft) return line.xToCursor(x, QTextLine::CursorBetweenCharacters);
  // Left-to-right insertion points grow with x: find the last one at or
  // left of x and take it or the next, whichever is nearer. (QTextLine's
  // own answer is wrong after runs in fallback fonts.)
  const QTextLayout& layout = *slice.layout;
  int low = line.textStart();
  int high = line.textStart() + line.textLength();
  if (x <= lineX(line, low)) return low;
  if (x >= lineX(line, high)) return high;
  // `low` stays at or left of x and `high` right of it, both valid cursor positions. A middle
  // inside a cluster moves back to the cluster's start, or, if that is `low` itself, on to the
  // next position, so each round narrows the range. The loop ends when nothing valid lies between
  // the two.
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
  // With insertion points at 30 and 40, x = 34 gives the first and 36 the second; a tie at 35 goes
  // to the first.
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
  // With the limit at 100, the last fitting position 12 at x 97 and a space width of 4, position
  // 15 comes out at 97 + 3 * 4 = 109. This keeps x growing along the line, which the search in
  // cursorAt() relies on.
  return std::max(x, line.cursorToX(fits) + (position - fits) * m_spaceWidth);
}

// Spans the whole width from 0, however short the text is, while usedRect() covers just the line's
// own text.
QRectF ParagraphLayout::fragmentRect(const Line& line) const {
  return QRectF(0, line.top, std::max(m_settings.containerWidth, width()), line.height);
}

QRectF ParagraphLayout::usedRect(const Line& line) const {
  return QRectF(line.origin.x(), line.top, line.naturalWidth, line.height);
}

// `end` is exclusive and may include the paragraph's line break. An empty or reversed range gives
// no rectangles.
std::vector<QRectF> ParagraphLayout::rangeRects(qsizetype start, qsizetype end) {
  std::vector<QRectF> rects;
  if (end <= start) return rects;
  const size_t first = sliceAt(std::clamp<qsizetype>(start, 0, m_contentLength));
  const size_t last = sliceAt(std::clamp<qsizetype>(end - 1, 0, m_contentLength));
  for (size_t s = first; s <= last; ++s) {
    // A slice wholly inside the range is one rectangle, taken from its extent without laying it
    // out, so selecting a huge paragraph lays out two slices at most.
    if (s != first && s != last) {
      rects.push_back(sliceRect(s));
      continue;
    }
    const Slice& slice = laidOut(s);
    const double sliceX = sliceOrigin(s).x();
    for (size_t i = 0; i < slice.lines.size(); ++i) {
      const Line line = lineOf(s, i);
      const qsizetype contentEnd = line.start + line.length;
      // The last line also answers for the line break: in "abc" with a line feed, the range 3 to 4
      // starts after the "c" and runs to the right edge. Other lines stop at their own end.
      const qsizetype limit = line.last ? m_length : contentEnd;
      const qsizetype from = std::max(start, line.start);
      if (from >= std::min(end, limit)) continue;
      const QTextLine tl = slice.layout->lineAt(line.line);
      double x1 = sliceX + lineX(tl, int(std::min(from, contentEnd) - slice.start));
      double x2;
      if (end > contentEnd) {
        // Without wrapping every line shares the one row.
        const bool sameRow = !line.last && !m_wraps;
        x2 = sameRow ? line.origin.x() + line.naturalWidth : std::max(m_settings.containerWidth, width());
      } else {
        x2 = sliceX + lineX(tl, int(end - slice.start));
      }
      // In right-to-left text the later position can lie further left.
      if (x2 < x1) std::swap(x1, x2);
      rects.emplace_back(x1, line.top, x2 - x1, line.height);
    }
  }
  return rects;
}

// Lays out the slices that meet the rectangle and returns the first and last, both inclusive.
// There is a result even when the rectangle misses the paragraph: the nearest slice found. If many
// are met, the earlier ones may have lost their layouts again by the time this returns, so callers
// must go through laidOut() for each.
std::pair<size_t, size_t> ParagraphLayout::slicesMeeting(const QRectF& rect) {
  if (m_slices.size() == 1) {
    laidOut(0);
    return {0, 0};
  }
  const double offset = m_wraps ? m_topInset : m_settings.padding + m_firstIndent;
  const double from = (m_wraps ? rect.top() : rect.left()) - offset;
  const double to = (m_wraps ? rect.bottom() : rect.right()) - offset;
  const qsizetype count = qsizetype(m_slices.size());
  size_t first = size_t(std::clamp<qsizetype>(m_extentSums.find(std::max(0.0, from)), 0, count - 1));
  laidOut(first);
  // Its measure may have moved the start of the stretch past it.
  while (first + 1 < m_slices.size() && m_extentSums.prefix(qsizetype(first) + 1) <= from) laidOut(++first);
  size_t last = first;
  while (last + 1 < m_slices.size() && m_extentSums.prefix(qsizetype(last) + 1) < to) laidOut(++last);
  return {first, last};
}

// The range returned is that of the slices laid out, so it can be wider than the rectangle; with
// the last slice in it, it also takes in the line break.
std::pair<qsizetype, qsizetype> ParagraphLayout::layOut(const QRectF& rect) {
  const auto [first, last] = slicesMeeting(rect);
  return {m_slices[first].start, last + 1 == m_slices.size() ? m_length : sliceEnd(last)};
}

void ParagraphLayout::draw(QPainter& painter, QPointF origin, const QList<QTextLayout::FormatRange>& overlays,
                           const QRectF& clip) {
  // Slices out of sight are not drawn.
  const auto [first, last] = slicesMeeting(clip.translated(-origin));
  // laidOut() is called again for each slice because slicesMeeting() may have dropped some layouts
  // on its way.
  for (size_t s = first; s <= last; ++s) {
    const Slice& slice = laidOut(s);
    const qsizetype end = sliceEnd(s);
    const QPointF at = origin + sliceOrigin(s);
    QList<QTextLayout::FormatRange> sliceOverlays;
    for (const QTextLayout::FormatRange& overlay : overlays) {
      // Overlays count from the paragraph's start and are cut to the slice. In a slice from 1000
      // to 2000, an overlay at 1990 of length 20 becomes 990 with length 10, and the next slice
      // gets its first 10 characters.
      const qsizetype from = std::max<qsizetype>(overlay.start, slice.start);
      const qsizetype to = std::min<qsizetype>(overlay.start + overlay.length, end);
      if (from < to) sliceOverlays.append({int(from - slice.start), int(to - from), overlay.format});
    }
    if (sliceOverlays.isEmpty()) {
      drawColoured(painter, slice, at, clip);
      continue;
    }
    // Overlays are drawn as QTextLayout draws selections, over a layout of
    // the slice given every run's format; they are rare and short-lived.
    QList<QTextLayout::FormatRange> formats;
    for (const FormatRun& run : slice.runs) {
      QTextCharFormat format = run.format.shaping;
      if (run.format.foreground.style() != Qt::NoBrush) format.setForeground(run.format.foreground);
      if (run.format.background.style() != Qt::NoBrush) format.setBackground(run.format.background);
      formats.append({int(run.start), int(run.length), format});
    }
    const std::unique_ptr<QTextLayout> full = brokenIntoLines(s, formats);
    // The lines are put where laidOut() placed them, so a slice does not jump when an overlay
    // comes or goes.
    for (int i = 0; i < full->lineCount() && size_t(i) < slice.lines.size(); ++i)
      full->lineAt(i).setPosition(slice.lines[size_t(i)].origin);
    full->draw(&painter, at, sliceOverlays, clip);
  }
}

// Lines are ordered from top to bottom, so the first one below the clip ends the loop, while those
// above it are only passed over. An invalid clip means that no line is left out.
void ParagraphLayout::drawColoured(QPainter& painter, const Slice& slice, QPointF at,
                                   const QRectF& clip) const {
  const QTextLayout& layout = *slice.layout;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const double top = at.y() + line.y();
    if (clip.isValid() && top > clip.bottom()) break;
    if (clip.isValid() && top + line.ascent() + line.descent() < clip.top()) continue;
    if (line.textLength() > 0) drawLine(painter, slice, line, at);
  }
}

void ParagraphLayout::drawLine(QPainter& painter, const Slice& slice, const QTextLine& line,
                               QPointF at) const {
  struct Stretch {
    qsizetype from;
    qsizetype to;
    QBrush foreground;
    QBrush background;
  };
  const qsizetype lineStart = line.textStart();
  const qsizetype lineEnd = lineStart + line.textLength();
  // Stretches of the line in one colour: a run's, or the pen's between runs.
  std::vector<Stretch> stretches;
  // Finds the first run that ends after the line's start; runs are taken to be in order and not to
  // overlap. With a line from 0 to 10 and red runs at 3 to 5 and 5 to 7, the stretches are 0 to 3
  // in the pen's colour, 3 to 7 in red and 7 to 10 in the pen's colour again.
  auto run = std::upper_bound(slice.runs.begin(), slice.runs.end(), lineStart,
                              [](qsizetype p, const FormatRun& r) { return p < r.start + r.length; });
  for (qsizetype from = lineStart; from < lineEnd;) {
    Stretch stretch{from, from, {}, {}};
    if (run != slice.runs.end() && run->start <= from) {
      stretch.foreground = run->format.foreground;
      stretch.background = run->format.background;
    }
    const bool plain = stretch.foreground.style() == Qt::NoBrush && stretch.background.style() == Qt::NoBrush;
    qsizetype& to = stretch.to;
    while (to < lineEnd) {
      if (run != slice.runs.end() && run->start <= to) {
        if (run->format.foreground != stretch.foreground || run->format.background != stretch.background)
          break;
        to = run->start + run->length;
        ++run;
      } else if (plain) {
        to = run != slice.runs.end() ? run->start : lineEnd;
      } else {
        break;
      }
    }
    // A run can go on into the next line, so the stretch is cut at this line's end.
    to = std::min(to, lineEnd);
    if (to > from) stretches.push_back(stretch);
    from = std::max(to, from);
  }

  // Left to right, the line's glyphs are asked for once and cut at the
  // stretches' edges, as a glyph run asked for each stretch costs more than
  // drawing it: a glyph belongs to the stretch its origin lies in, or, in a
  // line of printable ASCII with a glyph for every character, to its
  // character's. Mixed directions ask stretch by stretch.
  struct Glyphs {
    QGlyphRun run;
    QList<quint32> indexes;
    QList<QPointF> positions;
    qsizetype first;  // counted in the line's glyphs
  };
  std::vector<Glyphs> lineGlyphs;
  const bool cut = !slice.rightToLeft && stretches.size() > 1;
  bool oneGlyphEach = false;
  if (cut) {
    qsizetype count = 0;
    for (const QGlyphRun& glyphs : line.glyphRuns()) {
      // Indexes and positions are copied out because the run itself is given new data for every
      // stretch drawn.
      lineGlyphs.push_back({glyphs, glyphs.glyphIndexes(), glyphs.positions(), count});
      count += std::min(lineGlyphs.back().indexes.size(), lineGlyphs.back().positions.size());
    }
    const QString text = slice.layout->text();
    // Ligatures or characters without a glyph of their own change the count, and then the glyphs
    // are told apart by position instead.
    oneGlyphEach = count == lineEnd - lineStart &&
                   std::all_of(text.cbegin() + lineStart, text.cbegin() + lineEnd,
                               [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
  }
  constexpr double kEdge = 1.0 / 128;  // half of Qt's unit of glyph positions
  const QPen pen = painter.pen();
  const double left = line.x();
  const double right = left + line.naturalTextWidth();
  std::optional<double> fromX;
  for (size_t k = 0; k < stretches.size(); ++k) {
    const Stretch& stretch = stretches[k];
    const bool last = k + 1 == stretches.size();
    const bool needsX = stretch.background.style() != Qt::NoBrush || (cut && !oneGlyphEach);
    std::optional<double> toX;
    if (needsX) {
      if (!fromX) fromX = line.cursorToX(int(stretch.from));
      toX = line.cursorToX(int(stretch.to));
    }
    if (stretch.background.style() != Qt::NoBrush) {
      // Spaces hanging past a wrapped line's end have no background.
      const double x1 = std::clamp(*fromX, left, right);
      const double x2 = std::clamp(*toX, left, right);
      const QRectF rect(at.x() + std::min(x1, x2), at.y() + line.y(), std::abs(x2 - x1), line.height());
      if (!rect.isEmpty()) painter.fillRect(rect.toAlignedRect(), stretch.background);
    }
    painter.setPen(stretch.foreground.style() != Qt::NoBrush ? QPen(stretch.foreground, 0) : pen);
    if (cut) {
      // The outermost stretches are open-ended, so a glyph placed slightly outside the line's
      // edges is still drawn. Inner edges are moved left by kEdge, so a glyph that rounding has
      // put just before its stretch still belongs to it.
      const double low = k == 0 || oneGlyphEach ? -1e12 : *fromX - kEdge;
      const double high = last || oneGlyphEach ? 1e12 : *toX - kEdge;
      const auto before = [](const QPointF& p, double x) { return p.x() < x; };
      for (Glyphs& glyphs : lineGlyphs) {
        const qsizetype size = std::min(glyphs.positions.size(), glyphs.indexes.size());
        qsizetype first = 0;
        qsizetype end = size;
        if (oneGlyphEach) {
          // With a line starting at 40 and a glyph run that is the line's first, the stretch from
          // 44 to 47 takes glyphs 4, 5 and 6. Clamping makes the range empty for runs the stretch
          // does not reach.
          first = std::clamp<qsizetype>(stretch.from - lineStart - glyphs.first, 0, size);
          end = std::clamp<qsizetype>(stretch.to - lineStart - glyphs.first, 0, size);
        } else {
          const QPointF* begin = glyphs.positions.constData();
          first = std::lower_bound(begin, begin + size, low, before) - begin;
          end = std::lower_bound(begin + first, begin + size, high, before) - begin;
        }
        if (first >= end) continue;
        // setRawData() keeps pointers and no copy, so the lists in `lineGlyphs` must stay alive
        // and unchanged while the run is used.
        glyphs.run.setRawData(glyphs.indexes.constData() + first, glyphs.positions.constData() + first,
                              int(end - first));
        painter.drawGlyphRun(at, glyphs.run);
      }
    } else {
      for (const QGlyphRun& glyphs : line.glyphRuns(int(stretch.from), int(stretch.to - stretch.from)))
        painter.drawGlyphRun(at, glyphs);
    }
    // One stretch ends where the next begins, so the x is carried over; when it was not needed it
    // stays empty and is worked out if the next stretch wants it.
    fromX = toX;
  }
  // The caller's pen is also what the next line takes for text without a colour, so it has to be
  // put back.
  painter.setPen(pen);
}

}  // namespace platform::ui
