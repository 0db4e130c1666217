#pragma once

#include "GitCore/git/ConflictSummaryReference.h"
#include "GitKit/diffview/DiffDragSource.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

#include <optional>

namespace vantry {

class ConflictSummaryViewController;
class ConflictSummaryView;

// The transparent button over a conflict summary's box. A click asks to
// pick or unpick the side. While the box can be dragged, a press waits for
// the release (so that a drag can start first) and a drag carries the box as
// a diff of kind `conflict`; otherwise a press inside a list selects the
// list's row first. Main thread.
class ConflictSummaryButton : public QAbstractButton, public DiffDragSource {
  Q_OBJECT

 public:
  // The text dragged along, which makes the drag acceptable to drop targets
  // of plain text; what is dragged they learn from the source.
  static QString draggedText() { return QStringLiteral("conflict summary"); }

  ConflictSummaryButton(ConflictSummaryViewController* viewController, ConflictSummaryView* containerView,
                        QWidget* parent);

  // `conflict` while the summary can be dragged; none otherwise, and once
  // the summary is gone.
  std::optional<DiffDragSourceType> diffDragSourceType() const override;
  std::optional<std::pair<ConflictSummaryReference, QString>> referenceAndRelativePath() const;

  // The picture a drag shows: the box on the list's background, without
  // its border.
  QPixmap dragSnapshot() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool isDraggingEnabled() const;
  void selectEnclosingRow();
  void startDrag();

  QPointer<ConflictSummaryViewController> m_viewController;
  QPointer<ConflictSummaryView> m_containerView;
  std::optional<QPointF> m_pressPosition;
};

}  // namespace vantry
