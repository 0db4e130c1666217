/*
 * Turns the mouse events over a conflict box into a click or a drag. Each handler first asks
 * isDraggingEnabled: if it is false, the event goes on to QAbstractButton, and if it is true, the
 * button tracks the press itself. m_pressPosition links the three handlers: a left press sets it,
 * and the start of a drag or a release clears it, so one press ends in a drag or in a click but
 * not in both.
 */
#include "GitKit/historyview/summary/ConflictSummaryButton.h"

#include "GitKit/historyview/summary/ConflictSummaryView.h"
#include "GitKit/historyview/summary/ConflictSummaryViewController.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace vantry {

ConflictSummaryButton::ConflictSummaryButton(ConflictSummaryViewController* viewController,
                                             ConflictSummaryView* containerView, QWidget* parent)
    : QAbstractButton(parent), m_viewController(viewController), m_containerView(containerView) {
  setFocusPolicy(Qt::NoFocus);
}

// The view controller is held by a QPointer, which turns null when it is destroyed; the button
// then behaves as one that cannot be dragged.
bool ConflictSummaryButton::isDraggingEnabled() const {
  return m_viewController && m_viewController->isDraggingEnabled();
}

std::optional<DiffDragSourceType> ConflictSummaryButton::diffDragSourceType() const {
  if (isDraggingEnabled()) return DiffDragSourceType::conflict;
  return std::nullopt;
}

std::optional<std::pair<ConflictSummaryReference, QString>> ConflictSummaryButton::referenceAndRelativePath()
    const {
  // None as well for a box that shows a plain commit, which has no side.
  if (!m_viewController || !m_viewController->referenceAndRelativePath()) return std::nullopt;
  const auto& side = *m_viewController->referenceAndRelativePath();
  return std::pair(side.reference, side.relativePath);
}

// Transparent: the box beneath draws everything.
void ConflictSummaryButton::paintEvent(QPaintEvent*) {}

void ConflictSummaryButton::mousePressEvent(QMouseEvent* event) {
  if (isDraggingEnabled()) {
    // The click is taken on release, so that a drag can start first.
    if (event->button() == Qt::LeftButton) m_pressPosition = event->position();
    // The base class does not see this press, so it would not emit clicked by itself;
    // mouseReleaseEvent calls click() instead.
    event->accept();
    return;
  }
  if (!(event->modifiers() & Qt::ControlModifier)) selectEnclosingRow();
  QAbstractButton::mousePressEvent(event);
}

void ConflictSummaryButton::mouseMoveEvent(QMouseEvent* event) {
  if (!isDraggingEnabled()) {
    QAbstractButton::mouseMoveEvent(event);
    return;
  }
  // The distance is the sum of both axes. With a start distance of 10, a move by 6 and 3 gives 9
  // and still waits, while 7 and 3 gives 10 and starts the drag.
  if (!m_pressPosition ||
      (event->position() - *m_pressPosition).manhattanLength() < QApplication::startDragDistance())
    return;
  // Cleared before the drag, because exec returns only when the drag is over; a release handled
  // after this point finds no press and does not click.
  m_pressPosition.reset();
  startDrag();
}

void ConflictSummaryButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isDraggingEnabled()) {
    QAbstractButton::mouseReleaseEvent(event);
    return;
  }
  const bool wasPressed = m_pressPosition.has_value();
  m_pressPosition.reset();
  if (wasPressed && event->button() == Qt::LeftButton) click();
}

// A box inside a list row: the press selects that row alone and gives the
// list the focus, as a press on the row itself would.
void ConflictSummaryButton::selectEnclosingRow() {
  // Only the nearest item view counts: the loop returns at the first one it meets, and does
  // nothing if there is none.
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    auto* list = qobject_cast<QAbstractItemView*>(ancestor);
    if (!list) continue;
    const QModelIndex row = list->indexAt(list->viewport()->mapFrom(this, rect().center()));
    if (row.isValid() && list->selectionModel()) {
      list->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      list->setFocus(Qt::MouseFocusReason);
    }
    return;
  }
}

QPixmap ConflictSummaryButton::dragSnapshot() const {
  if (!m_containerView) return {};
  const QColor fill = m_containerView->fillColor();
  const QColor border = m_containerView->borderColor();
  const double width = m_containerView->borderWidth();
  QColor background = platform::ui::SystemColors::color(platform::ui::SystemColor::controlBackground);
  background.setAlphaF(0.8f);
  // The box is restyled, grabbed and restored in one go. grab() paints at once, whereas the
  // setters only schedule a repaint, so the window itself does not show the temporary look.
  m_containerView->setColors(background, border);
  m_containerView->setBorderWidth(0);
  const QPixmap snapshot = m_containerView->grab();
  m_containerView->setColors(fill, border);
  m_containerView->setBorderWidth(width);
  return snapshot;
}

void ConflictSummaryButton::startDrag() {
  // Drop targets of the window learn the kind and the document from this
  // button, the drag's source; the text only makes the drag acceptable.
  auto* drag = new QDrag(this);
  auto* dragged = new QMimeData;
  // The drag takes ownership of the mime data.
  dragged->setText(draggedText());
  drag->setMimeData(dragged);
  drag->setPixmap(dragSnapshot());
  drag->exec(Qt::CopyAction);
}

}  // namespace vantry
