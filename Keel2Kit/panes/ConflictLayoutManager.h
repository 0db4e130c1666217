#pragma once

#include "GitKit/diffview/LineNumberRenderer.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "platform/TextRange.h"

#include <QColor>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace vantry {

class MergeToolTextView;

// The painters behind a pane's glyphs, in one pass per redraw: the bands of
// change segments with their edge lines and pills, the marks of empty
// middle-pane segments, line-ending labels, word-level highlights, the
// dimmed selection and the gutter numbers. It extends the pane's line
// number cache as far as it numbers and measures the tallest line. It
// never edits the text. Main thread only.
class ConflictLayoutManager {
 public:
  // The band colour of a segment in this pane, as the view that holds the
  // panes decides it; without one, the faint fill of the clear family.
  using SegmentFillColor = std::function<QColor(std::int64_t segmentIndex)>;

  ConflictLayoutManager();

  bool isForMultiWayTextView() const { return m_isForMultiWayTextView; }
  void setForMultiWayTextView(bool multiWay) { m_isForMultiWayTextView = multiWay; }
  // Whether this is the middle pane of a merge; set by the panes' owner.
  bool isMiddlePane() const { return m_isMiddlePane; }
  void setMiddlePane(bool middle) { m_isMiddlePane = middle; }
  // Whether line-ending labels are drawn, as the panes' owner decides it
  // from its side panes when they are drawn; without an owner, from this
  // pane alone.
  using DrawsNewlines = std::function<bool()>;
  void setDrawsNewlines(DrawsNewlines draws) { m_drawsNewlines = std::move(draws); }
  bool drawsNewlines(const MergeToolTextView& view) const;
  void setSegmentFillColor(SegmentFillColor fill) { m_segmentFillColor = std::move(fill); }

  // The tallest line fragment of the latest numbering pass (20 before one).
  double sampleLineFragmentHeight() const { return m_sampleLineFragmentHeight; }
  LineNumberRenderer* lineNumberRenderer() const { return m_lineNumberRenderer.get(); }

  // The pass over `characters` (whole paragraphs); the painter is in
  // document coordinates. `drawSelection` draws the view's own selection
  // and temporary backgrounds.
  void drawBackground(QPainter& painter, MergeToolTextView& view, platform::TextRange characters,
                      const QRectF& dirty, const std::function<void()>& drawSelection);

 private:
  struct Run;
  void drawRun(QPainter& painter, MergeToolTextView& view, const Run& run, const QRectF& bounds);
  void drawNewlineMarkers(QPainter& painter, MergeToolTextView& view, platform::TextRange range,
                          const QColor& labelColor);
  void drawHighlights(QPainter& painter, MergeToolTextView& view, platform::TextRange range);
  void drawLineNumbers(QPainter& painter, MergeToolTextView& view, platform::TextRange characters,
                       const QRectF& dirty);

  std::unique_ptr<LineNumberRenderer> m_lineNumberRenderer;
  std::unique_ptr<LineNumberRenderer> m_gutterNumberRenderer;  // the line-ending labels' digit cell
  bool m_isForMultiWayTextView = true;
  bool m_isMiddlePane = false;
  DrawsNewlines m_drawsNewlines;
  SegmentFillColor m_segmentFillColor;
  double m_sampleLineFragmentHeight = 20.0;
};

}  // namespace vantry
