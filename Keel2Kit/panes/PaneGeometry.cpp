#include "Keel2Kit/panes/PaneGeometry.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantry::paneGeometry {

namespace {

// The band reaches one pixel left of the pane; the bar sits 8 in, 5 wide.
constexpr double kBandOutset = 1;
constexpr double kBarInset = 8;
constexpr double kBarWidth = 5;
// The bar's right edge, from the pane's left edge.
constexpr double kBarRight = kBarInset + kBarWidth - kBandOutset;

// The numbering's own line breaks: LF, VT, FF, CR, NEL, LS and PS.
bool breaksLine(char16_t u) { return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029; }

// The breaks of `text`, each CR LF one, `before` the character ahead of it
// (0 for none). Counted without branches, so that the loop runs many
// characters a step: every break, less the LF of each CR LF. The sums of a
// stretch fit 16 bits, so that each step adds eight characters' worth.
qsizetype breaksIn(QStringView text, char16_t before) {
  const char16_t* chars = text.utf16();
  const qsizetype size = text.size();
  if (size == 0) return 0;
  qsizetype count = qsizetype(breaksLine(chars[0])) - qsizetype(chars[0] == u'\n' && before == u'\r');
  constexpr qsizetype kStretch = 16384;
  for (qsizetype from = 1; from < size; from += kStretch) {
    const qsizetype to = std::min(size, from + kStretch);
    std::uint16_t stretch = 0;
    for (qsizetype i = from; i < to; ++i) {
      const char16_t u = chars[i];
      const std::uint16_t isBreak = std::uint16_t(char16_t(u - 0x0A) <= 3) | std::uint16_t(u == 0x85) |
                                    std::uint16_t(char16_t(u | 1) == 0x2029);
      stretch += isBreak - (std::uint16_t(u == u'\n') & std::uint16_t(chars[i - 1] == u'\r'));
    }
    count += stretch;
  }
  return count;
}

}  // namespace

qsizetype largestLineNumber(QStringView text) {
  if (text.isEmpty()) return 0;
  return breaksIn(text, 0) + (!breaksLine(text.back().unicode()) ? 1 : 0);
}

qsizetype largestLineNumber(const platform::AttributedString& text) {
  // Where an edit left a gap, the text lies in two pieces: counted where it
  // lies, as putting it together would copy all of it.
  const auto [head, tail] = text.textPieces(platform::TextRange{0, text.length()});
  if (tail.isEmpty()) return largestLineNumber(head);
  if (head.isEmpty()) return largestLineNumber(tail);
  return breaksIn(head, 0) + breaksIn(tail, head.back().unicode()) +
         (!breaksLine(tail.back().unicode()) ? 1 : 0);
}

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

// Calls `visit(lineRange, graphemes)` for every LF-ended line.
template <class Visit>
void forEachLine(const QString& string, Visit visit) {
  qsizetype start = 0;
  for (qsizetype feed = string.indexOf(QLatin1Char('\n')); feed >= 0;
       feed = string.indexOf(QLatin1Char('\n'), start)) {
    const QStringView line = QStringView(string).mid(start, feed + 1 - start);
    visit(platform::TextRange{start, feed + 1 - start}, graphemes(line));
    start = feed + 1;
  }
}

qsizetype visualHeight(qsizetype count, std::optional<qsizetype> perLine) {
  return perLine ? count / *perLine + 1 : 1;
}

}  // namespace

qsizetype visualLineCount(const platform::AttributedString& text, std::optional<qsizetype> perLine) {
  qsizetype total = 0;
  forEachLine(text.string(),
              [&](platform::TextRange, qsizetype count) { total += visualHeight(count, perLine); });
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
  const QString string = text.string();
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
      const qsizetype feed = string.indexOf(QLatin1Char('\n'), lineStart);
      if (feed < 0) break;  // text after the last LF does not count
      if (open && (!type || *type != open->type)) {
        open->end = v;
        stretches.push_back(*open);
        open.reset();
      }
      if (!open && type && *type != SegmentType::context) open = Stretch{v, v, *type};
      v += perLine
               ? visualHeight(graphemes(QStringView(string).mid(lineStart, feed + 1 - lineStart)), perLine)
               : 1;
      lineStart = feed + 1;
    }
    if (lineStart < run.end() && string.indexOf(QLatin1Char('\n'), lineStart) < 0) break;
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
