/*
 * Lays two placeholders over the left and right text panes of a compare view. The layout holds
 * only the compare view; the placeholders are its siblings, positioned by hand in
 * placePlaceholders(). That runs when this widget resizes, when a pane's text view moves, resizes
 * or shows, and when a placeholder is shown.
 */
#include "app/comparison/ComparisonContentView.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonSidePlaceholder.h"

#include <QEvent>
#include <QVBoxLayout>

namespace vantry::app {

ComparisonContentView::ComparisonContentView(QWidget* parent)
    : QWidget(parent),
      m_keel2(new Keel2ViewController(this)),
      m_placeholders{new ComparisonSidePlaceholder(ComparisonSide::a, this),
                     new ComparisonSidePlaceholder(ComparisonSide::b, this)} {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_keel2);
  // The panes can change size while this widget keeps its own, which resizeEvent() would not
  // notice.
  for (MergeToolTextViewController* pane : {m_keel2->pane(MergePane::left), m_keel2->pane(MergePane::right)})
    pane->textView()->installEventFilter(this);
  for (ComparisonSidePlaceholder* placeholder : m_placeholders) placeholder->raise();
}

void ComparisonContentView::setPlaceholderShown(ComparisonSide side, bool shown) {
  ComparisonSidePlaceholder* placeholder = m_placeholders[index(side)];
  placeholder->setVisible(shown);
  if (shown) {
    // Placed on showing and raised, so that it covers the pane as it is now.
    placePlaceholders();
    placeholder->raise();
  }
}

void ComparisonContentView::focusLeftPane() {
  m_keel2->pane(MergePane::left)->textView()->setFocus(Qt::OtherFocusReason);
}

bool ComparisonContentView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
    placePlaceholders();
  // The event is only observed; the text view still gets it.
  return QWidget::eventFilter(watched, event);
}

void ComparisonContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePlaceholders();
}

void ComparisonContentView::placePlaceholders() {
  const std::array<MergeToolTextViewController*, 2> panes{m_keel2->pane(MergePane::left),
                                                          m_keel2->pane(MergePane::right)};
  // Left and right match index(): side a is 0, side b is 1.
  for (std::size_t side = 0; side < panes.size(); ++side) {
    const QWidget* view = panes[side]->textView();
    // mapTo() needs this widget to be an ancestor of the text view.
    m_placeholders[side]->setGeometry(QRect(view->mapTo(this, QPoint(0, 0)), view->size()));
  }
}

}  // namespace vantry::app
