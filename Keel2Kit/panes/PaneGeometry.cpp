#include "Keel2Kit/panes/PaneGeometry.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <cmath>

namespace vantry::paneGeometry {

namespace {

// The band reaches one pixel left of the pane; the bar sits 8 in, 5 wide.
constexpr double kBandOutset = 1;
constexpr double kBarInset = 8;
constexpr double kBarWidth = 5;
// The bar's right edge, from the pane's left edge.
constexpr double kBarRight = kBarInset + kBarWidth - kBandOutset;

}  // namespace

double gutterWidth(double digitAdvance, qsizetype largestLineNumber) {
  int digits = 1;
  for (qsizetype n = largestLineNumber; n >= 10; n /= 10) ++digits;
  return std::max(std::ceil(6.5 * digitAdvance), std::ceil(kBarRight + (0.5 + digits + 1) * digitAdvance));
}

std::optional<qsizetype> charactersPerLine(bool wrapsLines, double containerWidth, double gutterWidth,
                                           double lineFragmentPadding, double advanceOfA) {
  if (!wrapsLines) return std::nullopt;
  if (advanceOfA <= 0) return qsizetype(1);
  const double room = containerWidth - gutterWidth - 2 * lineFragmentPadding;
  return std::max<qsizetype>(1, qsizetype(std::floor(room / advanceOfA)));
}

namespace {

qsizetype graphemes(QStringView line) { return isAscii(line) ? line.size() : graphemeCount(line); }

// The text's lines read where the text lies, in the two pieces an edit in
// the middle leaves, so that a count of them copies none of it.
class LineReader {
 public:
  explicit LineReader(const platform::AttributedString& text)
      : m_pieces(text.textPieces(platform::TextRange{0, text.length()})) {}

  // The LF at or after `from`; -1 when there is none.
  qsizetype nextLineFeed(qsizetype from) const {
    const qsizetype head = m_pieces.first.size();
    if (from < head) {
      const qsizetype feed = m_pieces.first.indexOf(QLatin1Char('\n'), from);
      if (feed >= 0) return feed;
      from = head;
    }
    const qsizetype feed = m_pieces.second.indexOf(QLatin1Char('\n'), from - head);
    return feed < 0 ? -1 : head + feed;
  }

  // The grapheme clusters of the characters from `start` to `end`.
  qsizetype graphemesIn(qsizetype start, qsizetype end) const {
    const qsizetype head = m_pieces.first.size();
    if (end <= head) return graphemes(m_pieces.first.sliced(start, end - start));
    if (start >= head) return graphemes(m_pieces.second.sliced(start - head, end - start));
    // Only a line the gap cuts is put together.
    QString line = m_pieces.first.sliced(start).toString();
    line.append(m_pieces.second.first(end - head));
    return graphemes(line);
  }

 private:
  std::pair<QStringView, QStringView> m_pieces;
};

// Calls `visit(graphemes)` for every LF-ended line, with its LF.
template <class Visit>
void forEachLine(const platform::AttributedString& text, Visit visit) {
  const LineReader reader(text);
  for (qsizetype start = 0, feed = reader.nextLineFeed(0); feed >= 0;
       start = feed + 1, feed = reader.nextLineFeed(start)) {
    visit(reader.graphemesIn(start, feed + 1));
  }
}

qsizetype visualHeight(qsizetype count, std::optional<qsizetype> perLine) {
  return perLine ? count / *perLine + 1 : 1;
}

}  // namespace

qsizetype visualLineCount(const platform::AttributedString& text, std::optional<qsizetype> perLine) {
  qsizetype total = 0;
  forEachLine(text, [&](qsizetype count) { total += visualHeight(count, perLine); });
  return total;
}

std::vector<LineExtent> segmentLineExtents(const platform::AttributedString& text,
                                           std::optional<qsizetype> perLine) {
  struct Stretch {
    qsizetype start;
    qsizetype end;
    SegmentType type;
  };
  std::vector<Stretch> stretches;
  std::optional<Stretch> open;
  const LineReader reader(text);
  const qsizetype length = text.length();
  qsizetype v = 0;
  qsizetype lineStart = 0;
  // Run by run: every line starting inside a run has that run's type, so
  // the segment is looked up once per run, not once per line.
  for (qsizetype index = 0; index < length;) {
    platform::TextRange run;
    const auto segment = keel2SegmentAt(text, index, &run, platform::TextRange{0, length});
    if (run.isEmpty()) break;
    const std::optional<SegmentType> type = segment ? std::optional(segment->type()) : std::nullopt;
    while (lineStart < run.end()) {
      const qsizetype feed = reader.nextLineFeed(lineStart);
      if (feed < 0) break;  // text after the last LF does not count
      if (open && (!type || *type != open->type)) {
        open->end = v;
        stretches.push_back(*open);
        open.reset();
      }
      if (!open && type && *type != SegmentType::context) open = Stretch{v, v, *type};
      v += perLine ? visualHeight(reader.graphemesIn(lineStart, feed + 1), perLine) : 1;
      lineStart = feed + 1;
    }
    if (lineStart < run.end() && reader.nextLineFeed(lineStart) < 0) break;
    index = run.end();
  }
  if (open) {
    open->end = v;
    stretches.push_back(*open);
  }
  std::vector<LineExtent> result;
  if (v == 0) return result;
  for (const Stretch& stretch : stretches) {
    result.push_back({double(stretch.start) / double(v), double(stretch.end) / double(v), stretch.type});
  }
  return result;
}

std::vector<LineExtent> segmentLineExtents(const platform::AttributedString& text,
                                           const platform::ui::ParagraphIndex& paragraphs) {
  std::vector<LineExtent> result;
  // Every paragraph but the last ends with an LF; a line belongs to the
  // run its first character is in.
  const qsizetype lines = paragraphs.count() - 1;
  if (lines <= 0) return result;
  const auto linesBefore = [&](qsizetype position) {
    return position == 0 ? 0 : std::min(paragraphs.paragraphAt(position - 1) + 1, lines);
  };
  const qsizetype length = text.length();
  std::optional<std::pair<qsizetype, SegmentType>> open;
  const auto close = [&](qsizetype end) {
    result.push_back({double(open->first) / double(lines), double(end) / double(lines), open->second});
    open.reset();
  };
  for (qsizetype index = 0; index < length;) {
    platform::TextRange run;
    const auto segment = keel2SegmentAt(text, index, &run, platform::TextRange{0, length});
    if (run.isEmpty()) break;
    const qsizetype first = linesBefore(run.location);
    if (linesBefore(run.end()) > first) {
      const std::optional<SegmentType> type = segment ? std::optional(segment->type()) : std::nullopt;
      if (open && (!type || *type != open->second)) close(first);
      if (!open && type && *type != SegmentType::context) open = std::pair{first, *type};
    }
    index = run.end();
  }
  if (open) close(lines);
  return result;
}

QRectF bandRect(const QRectF& bounds, const QRectF& runRect, bool emptyInSidePane) {
  const QRectF band = emptyInSidePane
                          ? QRectF(bounds.left(), runRect.center().y() - 1, bounds.width(), 1)
                          : QRectF(bounds.left(), runRect.top(), bounds.width(), runRect.height());
  return band.adjusted(-kBandOutset, -0.5, kBandOutset, 0.5);
}

QRectF pillRect(const QRectF& band) {
  const QRectF inset = band.adjusted(kBarInset, 4, -kBarInset, -4);
  return QRectF(inset.left(), inset.top(), kBarWidth, inset.height());
}

QRectF emptyMarkRect(EmptyMark mark, QSizeF imageSize, double boundsMinX, double digitAdvance,
                     bool runEndsText, const QRectF& lineRect, const QRectF& extraLineRect) {
  const double h = imageSize.height();
  const double y = runEndsText ? extraLineRect.top() - (extraLineRect.height() + h) / 2
                               : lineRect.top() + (lineRect.height() - h) / 2;
  const double x = mark == EmptyMark::triangle ? boundsMinX + digitAdvance
                                               : boundsMinX + 5.75 * digitAdvance - imageSize.width() - 1;
  return QRectF(x, y, imageSize.width(), h);
}

}  // namespace vantry::paneGeometry
