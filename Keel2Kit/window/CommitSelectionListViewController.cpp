/*
 * Puts a reference control above a commit list and turns a double-click in that list into a
 * comparison with the document's first changeset. The constructor builds both parts, and
 * viewDidLoad makes this pane the list's delegate, which supplies the empty state and receives the
 * clicks. Showing the pane starts a new subscription to the search item, whose values pass through
 * a debounce before the reference control rebuilds its menu. Context, controller and document are
 * looked up from the widget at each use and are not kept.
 */
#include "Keel2Kit/window/CommitSelectionListViewController.h"

#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/documents/ChangesetComparison.h"
#include "Keel2Kit/window/ReferenceControl.h"
#include "Keel2Kit/window/SelectCommitWindow.h"
#include "platform/ui/Localized.h"

#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantry {

CommitSelectionListViewController::CommitSelectionListViewController(QWidget* parent)
    : QWidget(parent),
      m_stackView(new QVBoxLayout(this)),
      m_referenceControl(new ReferenceControl(this)),
      m_commitListViewController(new CommitListViewController(this)) {
  setObjectName(QStringLiteral("CommitSelectionList"));
  m_stackView->setContentsMargins(0, 0, 0, 0);
  m_stackView->setSpacing(0);
  m_stackView->addWidget(m_referenceControl);
  viewDidLoad();
}

CommitSelectionListViewController::~CommitSelectionListViewController() = default;

void CommitSelectionListViewController::viewDidLoad() {
  m_stackView->addWidget(m_commitListViewController->view(), 1);
  CommitListTableView* table = m_commitListViewController->tableView();
  Q_ASSERT(table);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_commitListViewController->setDelegate(this);
  table->setCanDrag(false);
}

void CommitSelectionListViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, such as restoring a minimised window; the
  // subscription made earlier still holds then and needs no renewal.
  if (!event->spontaneous()) viewWillAppear();
}

void CommitSelectionListViewController::viewWillAppear() {
  // Both are dropped before the lookup, so a pane that finds no context follows nothing instead of
  // an earlier one.
  m_referenceListener.reset();
  m_referenceDebounce.reset();
  ChangesetContext* context = changesetContext(this);
  if (!context) return;
  const QPointer<CommitSelectionListViewController> self(this);
  m_referenceDebounce = std::make_shared<platform::Debounce<std::optional<SelectedSourceItem>>>(
      kReferenceDebounce, [self](const std::optional<SelectedSourceItem>&) {
        if (self) self->m_referenceControl->updateMenu();
      });
  // The listener holds the debounce weakly, so an item that arrives after m_referenceDebounce is
  // reset finds nothing to lock and is dropped. Items at 0, 20 and 40 ms lead to one updateMenu at
  // about 90 ms.
  m_referenceListener = context->searchSourceItemPublisher().subscribe(
      [debounce = std::weak_ptr(m_referenceDebounce)](const std::optional<SelectedSourceItem>& item) {
        if (const auto filter = debounce.lock()) filter->send(item);
      });
}

bool CommitSelectionListViewController::isEmpty() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  // A controller or status that is not there yet counts as empty too, so the list can show its
  // message before the repository has been read.
  if (!controller || !controller->status()) return true;
  return !controller->status()->state().headReference;
}

std::optional<QString> CommitSelectionListViewController::emptyMessage() const {
  return platform::ui::L("commit-chooser.no-commits", "No Commits");
}

void CommitSelectionListViewController::doubleClickedCommit(const QString& sha) {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
  const std::optional<Changeset> first = document ? document->firstChangeset() : std::nullopt;
  if (!first || !first->isCommitOrStash()) return;
  const std::optional<Commit> own = first->commit();
  if (!own || own->oid().rawValue() == sha) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  const std::optional<OID> oid = OID::fromRawValue(sha);
  if (!repository || !oid) return;
  std::optional<Commit> clicked;
  try {
    clicked = repository->commit(*oid);
  } catch (const std::exception&) {
    // An id that names no commit: the sheet stays open.
    return;
  }
  if (!clicked) return;

  // The path and the URL are copied out before the sheet ends; after endSheet the comparison needs
  // just local values and no lookup through this widget's window.
  std::optional<QString> selectedPath;
  if (const ChangesetContext* context = changesetContext(this)) {
    const QStringList paths = context->selectedRelativePaths().value(DiffContext::commit);
    if (!paths.isEmpty()) selectedPath = paths.front();
  }
  const QUrl url = repository->url();
  if (auto* sheet = qobject_cast<SelectCommitWindow*>(window())) sheet->endSheet();
  // Always the document's commit first: a stash counts as its commit.
  openChangesetComparison(url, Changeset::forCommit(*own), Changeset::forCommit(*clicked), selectedPath, {});
}

}  // namespace vantry
