#pragma once

#include "GitKit/historyview/graph/CommitGraphGeometry.h"
#include "GitKit/historyview/graph/CommitGraphPainter.h"

#include <QLayoutItem>
#include <QList>

#include <memory>
#include <optional>

class QPainter;
class QWidget;

namespace vantry {

class ChangesetContext;
class CommitRowItem;

// The graph strip beside one history row: a place in the row's layout that
// the row draws the lanes in, as wide as its lanes up to the row's bound.
// A list shows a row for every line in sight, and a widget for the strip
// cost more to make and show than drawing it. The row hands it its item
// and its selection; the list hands every visible strip the same line
// width. The lanes are the history model's: the strip draws them and never
// works them out again. Main thread only.
class CommitTracksStrip final : public QLayoutItem {
 public:
  // `host` is the widget the strip is drawn in; it outlives the strip.
  explicit CommitTracksStrip(QWidget* host);

  double trackLineWidth() const { return m_trackLineWidth; }
  void setTrackLineWidth(double width);

  const std::shared_ptr<const CommitRowItem>& commitRowItem() const { return m_commitRowItem; }
  void setCommitRowItem(std::shared_ptr<const CommitRowItem> item);

  CommitGraphSelection selection() const { return m_selection; }
  // Repaints only when the selection changed.
  void setSelection(CommitGraphSelection selection);

  // Lanes beyond it are cut off.
  int widthBound() const { return m_widthBound; }
  void setWidthBound(int bound);

  // The strip's geometry now: snapped to device pixels once its host is in
  // a window.
  CommitGraphGeometry graphGeometry() const;
  double intrinsicWidth() const;

  // Draws the part of the strip inside `dirty`, in the host's coordinates.
  void paint(QPainter& painter, const QRect& dirty) const;

  QSize sizeHint() const override;
  QSize minimumSize() const override { return sizeHint(); }
  QSize maximumSize() const override { return {sizeHint().width(), QLAYOUTSIZE_MAX}; }
  Qt::Orientations expandingDirections() const override { return {}; }
  void setGeometry(const QRect& rect) override { m_rect = rect; }
  QRect geometry() const override { return m_rect; }
  // Takes its place beside the avatar even without lanes, as the row's
  // spacing expects.
  bool isEmpty() const override { return false; }

  // Gives every strip the line width the widest graph of the context's
  // commit list calls for.
  static void updateTrackLineWidth(const ChangesetContext* context, const QList<CommitTracksStrip*>& strips);

 private:
  std::optional<double> devicePixelRatioInWindow() const;
  // The layout places the strip anew for its new width, and the host
  // repaints.
  void changed();

  QWidget* m_host;
  double m_trackLineWidth = CommitGraphGeometry::kDefaultTrackLineWidth;
  std::shared_ptr<const CommitRowItem> m_commitRowItem;
  CommitGraphSelection m_selection;
  int m_widthBound = QLAYOUTSIZE_MAX;
  QRect m_rect;
};

}  // namespace vantry
