/*
 * Answers the drag and drop events of the watched widgets for one side of the shelf. Drag events
 * are judged only by what the mime data offers and change nothing; the drop alone reaches the
 * document, through addShelfEntries. All three kinds end in the filter, so a watched widget does
 * not see them.
 */
#include "app/comparison/ComparisonDropTarget.h"

#include "app/comparison/ComparisonDocument.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace vantry::app {

ComparisonDropTarget::ComparisonDropTarget(ComparisonSide side, ComparisonDocument* document, QObject* parent)
    : QObject(parent), m_side(side), m_document(document) {}

void ComparisonDropTarget::watch(QWidget* widget) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

bool ComparisonDropTarget::drop(const QMimeData& data) {
  // The QPointer is null once the document is gone; the drop is then refused.
  return m_document && addShelfEntries(data, m_side, *m_document);
}

bool ComparisonDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (drag->mimeData() && offersShelfEntries(*drag->mimeData())) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* dropped = static_cast<QDropEvent*>(event);
      if (dropped->mimeData() && drop(*dropped->mimeData())) {
        dropped->acceptProposedAction();
      } else {
        dropped->ignore();
      }
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace vantry::app
