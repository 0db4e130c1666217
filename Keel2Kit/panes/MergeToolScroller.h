#pragma once

#include "Keel2Kit/panes/PaneGeometry.h"
#include "Keel2Kit/panes/PaneStyle.h"

#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

class QStyleOptionSlider;

namespace vantry {

class MergeToolTextView;

// A pane's vertical scroll bar that can paint, into its groove, a mark for
// every stretch of changed lines at its relative place in the text. Marks
// are computed from the text and the wrap estimate, not from layout, and
// only when they were marked stale. It records whether the user holds the
// mouse on it, which tells the compare view which pane drives scrolling.
class MergeToolScroller : public QScrollBar {
  Q_OBJECT

 public:
  struct EntryExtents {
    SegmentType type = SegmentType::context;
    double minY = 0;  // fractions of the pane's estimated visual lines
    double maxY = 0;
    friend bool operator==(const EntryExtents&, const EntryExtents&) = default;
  };

  explicit MergeToolScroller(QWidget* parent = nullptr);

  void setTextView(MergeToolTextView* view) { m_textView = view; }
  // Whether every pane of the compare view has a change of its own; marks
  // are shown only then. Without it (no compare view), none are.
  void setPanesHaveDistinctChanges(std::function<bool()> predicate) { m_distinct = std::move(predicate); }
  // The mini size: no width at all, and no room kept for it beside the text.
  void setMiniControlSize(bool mini);
  bool isMiniControlSize() const { return m_mini; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  bool drawsExtents() const { return m_drawsExtents; }
  void setDrawsExtents(bool draws);
  const std::vector<EntryExtents>& extents() const { return m_extents; }
  void setExtents(std::vector<EntryExtents> extents);
  bool areExtentsValid() const { return m_areExtentsValid; }
  void invalidateExtents();
  bool isMouseDown() const { return m_isMouseDown; }

  void updateExtentsIfNeeded();
  // The groove rect the marks are painted in.
  QRect slotRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // What the groove's picture depends on: all of the bar's look but the
  // knob itself, which is drawn over it. The page areas either side of the
  // knob are in the picture, so where the knob is and how long it is count.
  struct GrooveLook {
    QRect rect;
    QRect subPage;
    QRect addPage;
    QStyle::State state;
    QStyle::SubControls active;
    qint64 palette = 0;
    bool scrolls = false;
    bool atMinimum = false;
    bool atMaximum = false;
    QRgb background = 0;
    std::array<QRgb, std::tuple_size_v<decltype(PaneStyle::shades)>> marks{};  // by segment type
    double ratio = 1;
    const QStyle* style = nullptr;
    friend bool operator==(const GrooveLook&, const GrooveLook&) = default;
  };

  const QPixmap& groove(const QStyleOptionSlider& option);

  QPointer<MergeToolTextView> m_textView;
  std::function<bool()> m_distinct;
  bool m_drawsExtents = false;
  std::vector<EntryExtents> m_extents;
  bool m_areExtentsValid = false;
  bool m_isMouseDown = false;
  bool m_mini = false;
  std::optional<QPixmap> m_groove;
  GrooveLook m_grooveLook;
};

}  // namespace vantry
