/*
 * Shows the summary tracker's text in a plain-text label, read afresh by updateSummary() at each
 * show event and each default refresh.
 */
#include "app/repository/StateSummaryView.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/SummaryTracker.h"
#include "GitKit/document/RepositoryLookups.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vantry {

StateSummaryView::StateSummaryView(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_label);
  m_label->setObjectName(QStringLiteral("StateSummaryLabel"));
  m_label->setTextFormat(Qt::PlainText);
}

void StateSummaryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The old subscription is dropped before its successor is made, so that showing the view
  // repeatedly does not pile up observers.
  m_refreshHelper.reset();
  m_refreshHelper = WidgetRepositoryLink(this).observeDefaultRefresh(
      [view = QPointer<StateSummaryView>(this)](const auto&) {
        if (view) view->updateSummary();
      });
  updateSummary();
}

// The signal goes out on each call, even when the text is unchanged or empty.
void StateSummaryView::updateSummary() {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  const std::shared_ptr<SummaryTracker>& tracker = controller ? controller->summaryTracker() : nullptr;
  m_label->setText(tracker ? tracker->summary() : QString());
  Q_EMIT summaryUpdated();
}

}  // namespace vantry
