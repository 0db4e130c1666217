#pragma once

#include "platform/ParagraphStyle.h"
#include "platform/ui/text/FenwickTree.h"

#include <QBrush>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace platform::ui {

// How the paragraphs of a text view are laid out.
struct LayoutSettings {
  QFont font;
  double containerWidth = 0;  // pixels; the width of a line fragment
  bool wrapsLines = true;
  double padding = 5;           // pixels left and right of the text in a line fragment
  double lineHeight = 0;        // pixels; the default font's line height, whole
  double tabWidth = 0;          // pixels between tab stops
  double averageCharWidth = 7;  // pixels; sizes the slices not laid out yet
};

// One paragraph laid out with QTextLayout. Its characters are the
// paragraph's without the line break; each position of the text maps to the
// same position of the layout, so characters that Qt would treat as breaks
// (a lone carriage return, the Unicode separators) are laid out as spaces. A
// paragraph longer than kSliceThreshold is laid out in slices of about
// kSliceLength characters, cut at grapheme boundaries: with wrapping the
// slices stack, without it they sit side by side on one line. Only the
// slices a query or a paint reaches are laid out, at most
// kLaidOutSliceCapacity at a time; the others count with an estimated
// extent (height when wrapping, width when not) until they are, so a line
// of many megabytes costs what is in sight, not a layout of all of it.
//
// The paragraph style of the paragraph's first character gives indents,
// line heights and spacing; when its innermost text block has a height, the
// paragraph is exactly that tall plus the block's padding above and below
// (a block of one paragraph, as a header row is).
//
// Coordinates are the paragraph's own: x from the left edge of the line
// fragments, y from the paragraph's top; heights are whole pixels.
class ParagraphLayout {
 public:
  static constexpr qsizetype kSliceThreshold = 8192;
  static constexpr qsizetype kSliceLength = 4096;
  // 64 slices of 4096 characters are far more than a window shows of one
  // line at any width, and hold a few megabytes of glyphs, where all the
  // slices of a 50 MB line would hold gigabytes; the least recently used
  // goes beyond them and keeps its measured extent.
  static constexpr size_t kLaidOutSliceCapacity = 64;

  struct Line {
    int slice;
    int line;         // within the slice's QTextLayout
    qsizetype start;  // paragraph-local, UTF-16
    qsizetype length;
    QPointF origin;  // where the QTextLine is drawn
    double top;      // of its row; lines of one row share top and height
    double height;
    double naturalWidth;
    bool last;  // the paragraph's last line
  };

  // An edit of a paragraph's characters, paragraph-local: [start, oldEnd)
  // of the old text became `delta` characters more (or fewer).
  struct Edit {
    qsizetype start;
    qsizetype oldEnd;
    qsizetype delta;
  };

  // A slice whose measure changed the paragraph's height: its top and
  // height before, and how much taller it became (without wrapping, the
  // one row).
  struct HeightChange {
    double top;
    double height;
    double delta;
  };

  // How a run of characters is drawn. Only `shaping` goes to QTextLayout;
  // the colours are painted over the glyphs each line was shaped into, so
  // that runs differing only in colour are shaped and drawn as one piece.
  struct RunFormat {
    QTextCharFormat shaping;  // what changes the glyphs (a font); none: the layout's font
    QBrush foreground;        // none: the painter's pen
    QBrush background;        // none: nothing behind the glyphs
  };
  struct FormatRun {
    qsizetype start;
    qsizetype length;
    RunFormat format;
  };

  // The formats of the characters [from, to) of the text, in order and
  // counted from `from`; asked for each slice as it is laid out, so that a
  // giant line's runs are read where it is seen.
  using FormatSource = std::function<std::vector<FormatRun>(qsizetype from, qsizetype to)>;

  // `text`: the paragraph's characters with its line break, which start at
  // `textStart` of the text `formats` reads (none: no formats). With
  // `previous`, the layout of the paragraph before `edit` (made with the
  // same settings), the slices the edit left alone are taken over from it
  // rather than laid out again; `previous` is left without them.
  ParagraphLayout(const QString& text, FormatSource formats, const ParagraphStyle* style,
                  const LayoutSettings& settings, qsizetype textStart = 0,
                  ParagraphLayout* previous = nullptr, Edit edit = {});
  ~ParagraphLayout();
  ParagraphLayout(const ParagraphLayout&) = delete;
  ParagraphLayout& operator=(const ParagraphLayout&) = delete;

  double height() const;
  double width() const;  // right edge of the widest row
  qsizetype contentLength() const { return m_contentLength; }
  size_t sliceCount() const { return m_slices.size(); }
  // Where the paragraph starts now, after edits before it.
  void setTextStart(qsizetype start) { m_textStart = start; }
  // The slices laid out now, at most kLaidOutSliceCapacity.
  size_t laidOutSliceCount() const { return m_laidOutCount; }

  // The height changes since the last call, in the order they were made.
  std::vector<HeightChange> takeHeightChanges() { return std::exchange(m_changes, {}); }

  // The queries lay out the slices they reach.
  // The line holding the insertion point at `position` (0..contentLength;
  // later positions are those of the line break, shown at its end).
  Line lineAt(qsizetype position);
  // The line fragment holding `position`: its line with wrapping; without,
  // the paragraph's one row, all its characters, whatever its slices.
  Line rowAt(qsizetype position);
  // The insertion point's x for `position` on its line.
  double xOf(qsizetype position);
  // The insertion position nearest to `point`.
  qsizetype positionAt(QPointF point);
  // The fragment of a line: its row over the container's width, and the
  // part the glyphs use.
  QRectF fragmentRect(const Line& line) const;
  QRectF usedRect(const Line& line) const;
  // Rects covering [start, end) line by line (a stretch reaching the line
  // break runs to the container's right edge); slices between the two ends
  // are covered whole, one rect each, without laying them out.
  std::vector<QRectF> rangeRects(qsizetype start, qsizetype end);
  // Lays out the slices that `rect` meets and answers the characters they
  // hold (paragraph-local; an empty paragraph answers its one position).
  std::pair<qsizetype, qsizetype> layOut(const QRectF& rect);

  // Draws the glyphs at `origin` with `overlays` (paragraph-local), and
  // the backgrounds of the runs under them.
  void draw(QPainter& painter, QPointF origin, const QList<QTextLayout::FormatRange>& overlays,
            const QRectF& clip);

 private:
  // A line of a slice, in the slice's own coordinates.
  struct SliceLine {
    int line;
    qsizetype start;  // slice-local
    qsizetype length;
    QPointF origin;
    double height;  // with wrapping; without, the row's
    double naturalWidth;
  };
  struct Slice {
    explicit Slice(qsizetype at) : start(at) {}
    qsizetype start;
    std::unique_ptr<QTextLayout> layout;  // null until laid out, or when dropped
    std::vector<SliceLine> lines;
    std::vector<FormatRun> runs;  // slice-local, while laid out
    bool measured = false;
    bool rightToLeft = false;  // some character is right-to-left
    double tallest = 0;        // the tallest line, once measured
    std::uint64_t used = 0;
  };

  qsizetype sliceEnd(size_t s) const {
    return s + 1 < m_slices.size() ? m_slices[s + 1].start : m_contentLength;
  }
  size_t sliceAt(qsizetype position) const;
  // The first grapheme boundary at or after `position` of the content.
  qsizetype boundaryAtOrAfter(qsizetype position) const;
  // Without wrapping: the one row's height, estimated while a slice is not
  // measured.
  double rowHeight() const;
  // Lays out the slices that `rect` meets (at least one) and answers the
  // first and the last.
  std::pair<size_t, size_t> slicesMeeting(const QRectF& rect);
  // Where slice `s`'s lines are drawn from, and the rect it takes.
  QPointF sliceOrigin(size_t s) const;
  QRectF sliceRect(size_t s) const;
  Slice& laidOut(size_t s);
  // A QTextLayout of slice `s`'s characters with `formats`, its lines
  // broken (not placed).
  std::unique_ptr<QTextLayout> brokenIntoLines(size_t s,
                                               const QList<QTextLayout::FormatRange>& formats) const;
  // Draws a laid-out slice's lines that meet `clip`, each run in its colours.
  void drawColoured(QPainter& painter, const Slice& slice, QPointF at, const QRectF& clip) const;
  void drawLine(QPainter& painter, const Slice& slice, const QTextLine& line, QPointF at) const;
  Line lineOf(size_t s, size_t line) const;
  QString contentOf(qsizetype from, qsizetype to) const;
  double estimatedLineHeight() const;
  double estimatedExtent(qsizetype characters) const;
  double lineHeight(const QTextLine& line) const;
  void setExtent(size_t s, double extent);
  // The slice starts and the slices to keep (laid out or measured) when
  // `edit` of `previous` gave this paragraph; false when the whole paragraph
  // is to be cut again.
  bool reusableSlices(ParagraphLayout& previous, Edit edit, std::vector<Slice>& slices,
                      std::vector<double>& extents) const;
  // The insertion point nearest to x on `line` (slice-local).
  int cursorAt(const Slice& slice, const QTextLine& line, double x) const;
  // The x of an insertion point (slice-local) on `line`.
  double lineX(const QTextLine& line, int position) const;

  QString m_text;
  FormatSource m_formats;
  qsizetype m_textStart = 0;
  LayoutSettings m_settings;
  QTextOption m_option;
  std::vector<Slice> m_slices;
  std::vector<double> m_extents;  // per slice: height with wrapping, width without
  FenwickTree<double> m_extentSums;
  std::vector<HeightChange> m_changes;
  std::uint64_t m_uses = 0;
  size_t m_laidOutCount = 0;
  size_t m_measuredCount = 0;
  qsizetype m_contentLength = 0;
  qsizetype m_length = 0;
  double m_rowHeight = 0;  // without wrapping: the tallest line measured
  double m_width = 0;      // with wrapping: the widest line measured
  double m_topInset = 0;
  double m_spacingAfter = 0;
  double m_firstIndent = 0;
  double m_headIndent = 0;
  double m_minimumLineHeight = 0;
  double m_maximumLineHeight = 0;
  double m_lineSpacing = 0;
  bool m_styled = false;
  std::optional<double> m_fixedHeight;
  bool m_wraps = true;
  double m_spaceWidth = 0;
};

}  // namespace platform::ui
