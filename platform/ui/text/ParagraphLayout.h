#pragma once

#include "platform/ParagraphStyle.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace platform::ui {

// How the paragraphs of a text view are laid out.
struct LayoutSettings {
  QFont font;
  double containerWidth = 0;  // pixels; the width of a line fragment
  bool wrapsLines = true;
  double padding = 5;     // pixels left and right of the text in a line fragment
  double lineHeight = 0;  // pixels; the default font's line height, whole
  double tabWidth = 0;    // pixels between tab stops
};

// One paragraph laid out with QTextLayout. Its characters are the
// paragraph's without the line break; each position of the text maps to the
// same position of the layout, so characters that Qt would treat as breaks
// (a lone carriage return, the Unicode separators) are laid out as spaces. A
// paragraph longer than kSliceThreshold is laid out in slices of about
// kSliceLength characters, cut at grapheme boundaries: with wrapping the
// slices stack, without it they sit side by side on one line.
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

  struct Line {
    int slice;
    int line;         // within the slice's QTextLayout
    qsizetype start;  // paragraph-local, UTF-16
    qsizetype length;
    int row;         // the visual row; lines of one row share y and height
    QPointF origin;  // where the QTextLine is drawn
    double height;
  };

  // An edit of a paragraph's characters, paragraph-local: [start, oldEnd)
  // of the old text became `delta` characters more (or fewer).
  struct Edit {
    qsizetype start;
    qsizetype oldEnd;
    qsizetype delta;
  };

  // `text`: the paragraph's characters with its line break; `formats` are
  // paragraph-local. With `previous`, the layout of the paragraph before
  // `edit` (made with the same settings), the slices the edit left alone
  // are taken over from it rather than laid out again; `previous` is left
  // without them.
  ParagraphLayout(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                  const ParagraphStyle* style, const LayoutSettings& settings,
                  ParagraphLayout* previous = nullptr, Edit edit = {});
  ~ParagraphLayout();
  ParagraphLayout(const ParagraphLayout&) = delete;
  ParagraphLayout& operator=(const ParagraphLayout&) = delete;

  double height() const { return m_height; }
  double width() const { return m_width; }  // right edge of the widest row
  qsizetype contentLength() const { return m_contentLength; }
  const std::vector<Line>& lines() const { return m_lines; }

  // The line holding the insertion point at `position` (0..contentLength;
  // later positions are those of the line break, shown at its end).
  int lineAt(qsizetype position) const;
  // The insertion point's x for `position` on its line.
  double xOf(qsizetype position) const;
  // The insertion position nearest to `point`.
  qsizetype positionAt(QPointF point) const;
  // The fragment of a line: its row over the container's width, and the
  // part the glyphs use.
  QRectF fragmentRect(int line) const;
  QRectF usedRect(int line) const;
  // Rects covering [start, end) line by line (a stretch reaching the line
  // break runs to the container's right edge).
  std::vector<QRectF> rangeRects(qsizetype start, qsizetype end) const;

  // Draws the glyphs at `origin` with `overlays` (paragraph-local).
  void draw(QPainter& painter, QPointF origin, const QList<QTextLayout::FormatRange>& overlays,
            const QRectF& clip) const;

 private:
  struct Slice {
    qsizetype start;
    std::unique_ptr<QTextLayout> layout;
  };
  const Slice& sliceOf(const Line& line) const { return m_slices[size_t(line.slice)]; }
  QTextLine textLine(const Line& line) const;
  // The slice starts and the layouts to keep (null where a slice is to be
  // laid out) when `edit` of `previous` gave `content`; false when the
  // whole paragraph is to be laid out again.
  bool reusableSlices(ParagraphLayout& previous, const QString& content, Edit edit,
                      std::vector<qsizetype>& starts,
                      std::vector<std::unique_ptr<QTextLayout>>& layouts) const;
  // The insertion point nearest to x on `line` (slice-local).
  int cursorAt(const Slice& slice, const QTextLine& line, double x) const;
  // The x of an insertion point (slice-local) on `line`.
  double lineX(const QTextLine& line, int position) const;

  std::vector<Slice> m_slices;
  std::vector<Line> m_lines;
  std::vector<double> m_rowTops;
  qsizetype m_contentLength = 0;
  qsizetype m_length = 0;
  double m_height = 0;
  double m_width = 0;
  double m_containerWidth = 0;
  double m_topInset = 0;
  bool m_rightToLeft = false;  // some character is right-to-left
  bool m_wraps = true;
  double m_spaceWidth = 0;
};

}  // namespace platform::ui
