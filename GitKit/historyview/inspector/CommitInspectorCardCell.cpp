/*
 * Shows the summary card for the row's changeset by feeding a model that lives as long as the
 * cell. The view on that model is made by the first updateCell() that finds the repository ready,
 * so earlier calls fill the model alone. Entering a window schedules another update through the
 * repository window.
 */
#include "GitKit/historyview/inspector/CommitInspectorCardCell.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/card/CommitInspectorSummaryView.h"

#include <QVBoxLayout>

namespace vantry {

namespace {

constexpr int kMargin = 8;

}  // namespace

CommitInspectorCardCell::CommitInspectorCardCell(QWidget* parent)
    : CommitInspectorCell(parent), m_model(new CommitInspectorSummaryViewModel(this)) {
  auto* layout = new QVBoxLayout(this);
  // Margins run left, top, right, bottom: 8 pixels above and to the right, none on the other
  // sides.
  layout->setContentsMargins(0, kMargin, kMargin, 0);
}

CommitInspectorSummaryViewModel::RefType CommitInspectorCardCell::refType() const {
  using RefType = CommitInspectorSummaryViewModel::RefType;
  const ChangesetContext* context = changesetContext(this);
  if (!context) return RefType::normal;
  const std::optional<Changeset> second = context->secondChangeset();
  // Without a second changeset nothing is being compared.
  if (!second) return RefType::normal;
  const std::optional<Changeset> mine = item() ? item()->changeset() : std::nullopt;
  // Tested first, so a changeset compared with itself is marked a.
  if (mine == context->firstChangeset()) return RefType::a;
  if (mine == second) return RefType::b;
  return RefType::normal;
}

void CommitInspectorCardCell::updateCell() {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  // All of these must be there before the view is made; otherwise the next update tries again.
  if (!m_summaryView && controller && controller->referenceManager() && controller->conflictStatus()) {
    m_summaryView = new CommitInspectorSummaryView(m_model, this);
    m_summaryView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout()->addWidget(m_summaryView);
  }
  // The controller first: the card redraws as the changeset arrives and
  // reads its references through it.
  m_model->setRepositoryController(controller);
  m_model->setChangeset(item() ? item()->changeset() : std::nullopt);
  m_model->setRefType(refType());
}

void CommitInspectorCardCell::didMoveToWindow() {
  RepositoryWindow* repositoryWindow = vantry::repositoryWindow(this);
  if (!repositoryWindow) return;
  // The guarded pointer turns the callback into a no-op if the cell is gone by the time it runs.
  repositoryWindow->perform(true, [self = QPointer<CommitInspectorCardCell>(this)] {
    if (self) self->updateCell();
  });
}

}  // namespace vantry
