#pragma once

#include "GitKit/historyview/graph/CommitGraphGeometry.h"
#include "GitKit/historyview/graph/CommitGraphPainter.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

namespace vantry {

class ChangesetContext;
class CommitRowItem;

// The graph strip beside one history row. The row hands it its item and its
// selection; the list hands every visible strip the same line width. The
// lanes are the history model's: the strip draws them and never works them
// out again. Main thread only.
class CommitTracksView : public QWidget {
 public:
  explicit CommitTracksView(QWidget* parent = nullptr);

  double trackLineWidth() const { return m_trackLineWidth; }
  void setTrackLineWidth(double width);

  const std::shared_ptr<const CommitRowItem>& commitRowItem() const { return m_commitRowItem; }
  void setCommitRowItem(std::shared_ptr<const CommitRowItem> item);

  CommitGraphSelection selection() const { return m_selection; }
  // Repaints only when the selection changed.
  void setSelection(CommitGraphSelection selection);

  // The strip's geometry now: snapped to device pixels once it is in a window.
  CommitGraphGeometry geometry() const;
  double intrinsicWidth() const;
  QSize sizeHint() const override;

  // Gives every strip the line width the widest graph of the context's
  // commit list calls for.
  static void updateTrackLineWidth(const ChangesetContext* context, const QList<CommitTracksView*>& views);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> devicePixelRatioInWindow() const;
  bool isDark() const;

  double m_trackLineWidth = CommitGraphGeometry::kDefaultTrackLineWidth;
  std::shared_ptr<const CommitRowItem> m_commitRowItem;
  CommitGraphSelection m_selection;
};

}  // namespace vantry
