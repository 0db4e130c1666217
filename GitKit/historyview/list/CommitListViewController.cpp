#include "GitKit/historyview/list/CommitListViewController.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/graph/CommitTracksStrip.h"
#include "GitKit/historyview/list/CommitListDragSessionTracker.h"
#include "GitKit/historyview/list/CommitListHeaderDelegate.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewControllerDelegate.h"
#include "GitKit/historyview/list/CompareTwoCommitsTip.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitRowAccessibleName.h"
#include "platform/AttributedString.h"
#include "platform/NotificationCenter.h"
#include "platform/Throttle.h"
#include "platform/ui/Localized.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

CommitListViewController::CommitListViewController(QObject* parent)
    : QObject(parent), m_model(new CommitListModel(this)) {
  // The model belongs to this controller, so it never outlives it.
  m_model->setAccessibleNameSource([this](const CommitRowItem& item) {
    const std::shared_ptr<RepositoryController> controller = repositoryController();
    return CommitRowAccessibleName::of(*item.commit(), controller.get(), QDateTime::currentDateTimeUtc());
  });
}

CommitListViewController::~CommitListViewController() {
  if (m_tableView) m_tableView->setSource(nullptr);
}

void CommitListViewController::setHeaderDelegate(CommitListHeaderDelegate* headerDelegate) {
  m_headerDelegate = headerDelegate;
  m_model->setHeaderDelegate(headerDelegate);
}

QWidget* CommitListViewController::view() {
  if (!m_view) loadView();
  return m_view;
}

void CommitListViewController::loadView() {
  m_view = new QWidget;
  auto* layout = new QVBoxLayout(m_view);
  layout->setContentsMargins(0, 0, 0, 0);
  m_tableView = new CommitListTableView(m_view);
  layout->addWidget(m_tableView);
  m_tableView->setModel(m_model);
  m_tableView->setSource(this);
  m_tableView->setUniformRowHeights(false);
  m_tableView->header()->setStretchLastSection(true);
  connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { tableSelectionChanged(); });
  // A reset clears the table's selection without a word; the table has
  // heard of the reset and of new rows before these run.
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rowsWillReset(); });
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    followSelection();
    if (m_goingToEnd && m_tableView) {
      m_tableView->scrollToBottom();
      continueToEnd();
    }
  });
  connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
    if (m_followed)
      followSelection();
    else
      followChosenChangesets();
  });
  // On the way to the end, new rows keep the last ones in sight, unless the
  // user scrolled away meanwhile, and ask for more.
  connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    const QScrollBar* bar = m_tableView ? m_tableView->verticalScrollBar() : nullptr;
    m_keepsEndInSight = m_goingToEnd && bar && bar->value() >= bar->maximum();
  });
  connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
    if (std::exchange(m_keepsEndInSight, false) && m_tableView) m_tableView->scrollToBottom();
    continueToEnd();
  });
  m_view->installEventFilter(this);
  connect(m_view, &QObject::destroyed, this, [this] {
    m_tableView = nullptr;
    m_spinner = nullptr;
    m_spinnerBar = nullptr;
    m_spinnerFailure = nullptr;
  });
}

ChangesetContext* CommitListViewController::changesetContext() const {
  return m_view ? vantry::changesetContext(m_view.data()) : nullptr;
}

std::shared_ptr<RepositoryController> CommitListViewController::repositoryController() const {
  return m_view ? vantry::repositoryController(m_view.data()) : nullptr;
}

bool CommitListViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view && event->type() == QEvent::Show) {
    viewWillAppear();
    QTimer::singleShot(0, this, [this] { viewDidAppear(); });
  }
  return QObject::eventFilter(watched, event);
}

void CommitListViewController::viewWillAppear() {
  ChangesetContext* context = changesetContext();
  const std::shared_ptr<ChangesetContext> shared = context ? context->sharedChangesetContext() : nullptr;
  if (m_model->context() != shared) m_model->setContext(shared);

  // One listener at a time: a new appearance replaces the last one's.
  m_commitListDidChangeSink = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kCommitListDidChange, shared ? shared->notificationObject().get() : nullptr,
      [self = QPointer<CommitListViewController>(this)](const platform::Notification& notification) {
        if (!self) return;
        const QVariant value = notification.userInfo.value(changesetNotifications::kShouldScrollToTopKey);
        self->reload(value.typeId() == QMetaType::Bool ? value.toBool() : true);
      });

  m_rowCountListener.reset();
  m_followedCommitList.reset();
  followCommitList();
  m_model->sync();

  if (m_refreshHelper.empty() && context) {
    const std::shared_ptr<RepositoryController> controller = repositoryController();
    if (controller && controller->status() && controller->conflictStatus()) {
      m_refreshThrottle = std::make_unique<platform::Throttle<int>>(
          kRefreshThrottle, true, [this](const int&) { reloadVisibleRows(); });
      const auto trigger = [throttle = m_refreshThrottle.get()](const auto&) { throttle->send(0); };
      m_refreshHelper.push_back(controller->status()->statePublisher().subscribe(trigger));
      m_refreshHelper.push_back(context->selectedSourceItemPublisher().subscribe(trigger));
      m_refreshHelper.push_back(controller->conflictStatus()->statePublisher().subscribe(trigger));
      reload(true);
    }
  }

  // The spinner row's bar runs while the search it waits for does.
  m_searchProgressObserver = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kSearchProgressDidChange, shared ? shared->notificationObject().get() : nullptr,
      [self = QPointer<CommitListViewController>(this)](const platform::Notification&) {
        if (self) self->updateSpinner();
      });
  updateSpinner();

  m_selectionListener.reset();
  if (context) {
    auto last = std::make_shared<std::optional<std::vector<Changeset>>>();
    m_selectionListener = context->selectedChangesetsPublisher().subscribe(
        [self = QPointer<CommitListViewController>(this), last](const std::vector<Changeset>& changesets) {
          if (*last == changesets) return;
          *last = changesets;
          if (self) self->applyContextSelection(changesets);
        });
  }
}

// The context may make its list only after this view appeared (a sheet's
// content appears after the views inside it): the rows then follow from the
// next turn, once the list exists.
void CommitListViewController::followCommitList() {
  ChangesetContext* context = changesetContext();
  const std::shared_ptr<CommitListFacade> list = context ? context->commitList() : nullptr;
  if (!list || m_followedCommitList.lock() == list) return;
  m_followedCommitList = list;
  auto last = std::make_shared<std::optional<int>>();
  m_rowCountListener = list->countPublisher().subscribe(
      [self = QPointer<CommitListViewController>(this), last](const int& count) {
        if (*last == count) {
          // A count that brought no rows (a walk's last) ends a follow
          // waiting for it, and the way to the end.
          if (self) {
            self->followSelection();
            self->continueToEnd();
          }
          return;
        }
        *last = count;
        if (!self) return;
        // Rows the list already holds are made at once, before a paint
        // queued meanwhile draws the list without them; a count that
        // arrives while the list switches to another waits for the switch.
        if (self->m_model->rows().numberOfListRows() == count) {
          self->m_model->sync();
          return;
        }
        QMetaObject::invokeMethod(
            self,
            [self] {
              if (self) self->m_model->sync();
            },
            Qt::QueuedConnection);
      });
}

void CommitListViewController::viewDidAppear() {
  followCommitList();
  if (!m_tableView) return;
  if (m_tableView->selectedRows() == QList<int>{0}) m_tableView->scrollToTop();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<RepositoryDocument> document =
      controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
  m_swipeObserver = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kDidFinishInterruptingAnimations, document.get(),
      [self = QPointer<CommitListViewController>(this)](const platform::Notification&) {
        if (self) self->didFinishSwipe();
      });
  QTimer::singleShot(0, this, [this] {
    if (!m_tableView) return;
    for (QWidget* view : m_tableView->rowViews())
      if (auto* row = dynamic_cast<CommitCellView*>(view)) row->updateImageView(std::nullopt);
  });
}

void CommitListViewController::didFinishSwipe() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<RepositoryDocument> document =
      controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
  if (document && document->diffContext() == DiffContext::commit) selectionDidChange();
}

bool CommitListViewController::isEmpty() const {
  return (!m_delegate || m_delegate->isEmpty()) && m_model->rows().numberOfHeaderRows() == 0;
}

std::optional<QString> CommitListViewController::emptyMessage() const {
  return m_delegate ? m_delegate->emptyMessage() : std::nullopt;
}

void CommitListViewController::reload(bool scrollToTop) {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) || !m_tableView)
    return;
  ChangesetContext* context = changesetContext();
  if (m_model->rows().showsSpinnerRow() && m_model->rowCount() > 0) {
    // Search results only grow while the search runs: new rows are added
    // in place, and of the rows shown only those whose commit moved are
    // filled again, so that a growing list costs no more than its new rows.
    m_model->sync();
    m_tableView->reloadRowViews(rowsShowingOtherCommits());
    followChosenChangesets();
    if (m_model->announcedListRows() >= 1 && m_tableView->selectedRows().isEmpty()) {
      // What the user searched for selects its first result, not the
      // work-tree row above the results; a list that is a search of its
      // own (a file's history) starts at its top row.
      const std::optional<platform::AttributedString> query =
          context ? context->historyQuery() : std::nullopt;
      selectRows({query && query->length() > 0 ? m_model->announcedHeaderRows() : 0});
    }
    if (context) context->postSearchProgressDidChange();
  } else {
    // The reset moves the selection to the rows of its changesets.
    m_model->reload();
  }
  if (scrollToTop && m_model->rowCount() > 0) m_tableView->scrollTo(m_model->index(0, 0));
  if (isEmpty() && context) context->selectChangeset(std::nullopt);
  if (context) context->postSearchProgressDidChange();
  selectionDidChange();
  // A path filter's walk may end without bringing rows.
  continueToEnd();
}

void CommitListViewController::reloadVisibleRows() {
  if (!m_tableView) return;
  m_model->sync();
  m_tableView->reloadRowViews(m_tableView->preparedRows());
}

QList<int> CommitListViewController::rowsShowingOtherCommits() const {
  QList<int> rows;
  const CommitListRows rules = m_model->rows();
  for (const int row : m_tableView->preparedRows()) {
    const auto* view = dynamic_cast<CommitCellView*>(m_tableView->rowView(row, false));
    if (!view) continue;
    const std::shared_ptr<CommitRowItem>& shown = view->commitRowItem();
    const std::optional<Changeset> listed = rules.changeset(row);
    if (!shown || !shown->commit() || !listed || !listed->isCommitOrStash() ||
        listed->commit()->oid() != shown->oid())
      rows.append(row);
  }
  return rows;
}

std::optional<Changeset> CommitListViewController::changeset(int row) const {
  return m_model->rows().changeset(row);
}

QList<int> CommitListViewController::selectableRows(QList<int> proposed) const {
  std::sort(proposed.begin(), proposed.end());
  proposed.erase(std::unique(proposed.begin(), proposed.end()), proposed.end());
  const int limit = m_model->announcedHeaderRows() + m_model->announcedListRows();
  QList<int> kept;
  for (const int row : proposed)
    if (row >= 0 && row < limit) kept.append(row);
  if (m_limitsToTwoSelections && kept.size() > 2) kept.resize(2);
  return kept;
}

void CommitListViewController::selectRows(const QList<int>& rows) {
  if (!m_tableView) return;
  QItemSelection selection;
  for (const int row : selectableRows(rows)) selection.select(m_model->index(row, 0), m_model->index(row, 0));
  m_tableView->selectionModel()->select(selection,
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.isEmpty() && !selection.isEmpty())
    m_tableView->selectionModel()->setCurrentIndex(selection.indexes().first(),
                                                   QItemSelectionModel::NoUpdate);
}

void CommitListViewController::tableSelectionChanged() {
  if (m_correctingSelection || m_restoringSelection) return;
  // Whoever changed the table's selection chose over a waiting follow, and
  // over the way to the end.
  m_followed.reset();
  m_goingToEnd.reset();
  const QList<int> selected = m_tableView->selectedRows();
  const QList<int> kept = selectableRows(selected);
  if (kept != selected) {
    m_correctingSelection = true;
    selectRows(kept);
    m_correctingSelection = false;
  }
  selectionDidChange();
}

void CommitListViewController::selectionDidChange() {
  // While a follow waits for its rows the table's empty selection is
  // nobody's choice: the context keeps the chosen changesets.
  if (!m_tableView || m_followed) return;
  ChangesetContext* context = changesetContext();
  if (context) {
    context->setSelectedChangesets(
        CommitListRows::sortedByDate(m_model->rows().selectedChangesets(m_tableView->selectedRows())));
    SelectedRelativePaths paths = context->selectedRelativePaths();
    QStringList filterPaths;
    if (const std::optional<SelectedSourceItem> item = context->selectedSourceItem()) {
      if (const auto* search = std::get_if<SelectedSourceItem::Search>(&item->value());
          search && search->filter)
        filterPaths = search->filter->paths();
    }
    paths[DiffContext::commit] = filterPaths;
    context->setSelectedRelativePaths(paths);
  }
  CompareTwoCommitsTip::showIfNeeded(m_tableView);
}

void CommitListViewController::applyContextSelection(const std::vector<Changeset>& changesets) {
  if (!m_tableView) return;
  if (m_followed) {
    // Chosen elsewhere while the rows were away: those are followed now.
    m_followed->changesets = changesets;
    followSelection();
    return;
  }
  const QSet<Changeset> wanted(changesets.begin(), changesets.end());
  QSet<Changeset> shown;
  bool rowWithoutChangeset = false;
  const QList<int> selected = m_tableView->selectedRows();
  for (const std::optional<Changeset>& changeset : m_model->rows().changesets(selected)) {
    if (changeset)
      shown.insert(*changeset);
    else
      rowWithoutChangeset = true;
  }
  if (!rowWithoutChangeset && shown == wanted) return;

  // One change of the table's selection, so the write-back sees it whole.
  QSet<int> rows(selected.begin(), selected.end());
  const CommitListRows rules = m_model->rows();
  for (const int row : m_tableView->preparedRows()) {
    const std::optional<Changeset> changeset = shownChangeset(row, rules);
    if (!changeset) continue;
    if (wanted.contains(*changeset))
      rows.insert(row);
    else
      rows.remove(row);
  }
  selectRows(QList<int>(rows.begin(), rows.end()));
}

std::optional<Changeset> CommitListViewController::shownChangeset(int row,
                                                                  const CommitListRows& rules) const {
  if (std::optional<Changeset> header =
          m_headerDelegate ? m_headerDelegate->changesetForHeaderRow(row) : std::nullopt)
    return header;
  return rules.changeset(row);
}

void CommitListViewController::rowsWillReset() {
  // The same history walked anew (the status's first state, a change of
  // the repository) is gone through to its new end; another source's list
  // was chosen elsewhere.
  if (m_goingToEnd && choseAnotherSource()) m_goingToEnd.reset();
  // A follow still waiting for its rows keeps what it waits for.
  if (m_followed || !m_tableView) return;
  const ChangesetContext* context = changesetContext();
  std::vector<Changeset> chosen = context ? context->selectedChangesets() : std::vector<Changeset>();
  if (chosen.empty()) return;
  m_followed = FollowedSelection{std::move(chosen), m_tableView->selectedRows()};
}

// Rows synced or inserted in place keep their numbers, so when the history
// takes the place of a search's results the selected rows show other commits:
// the chosen changesets are selected where they stand now, or followed until
// their rows come.
void CommitListViewController::followChosenChangesets() {
  const ChangesetContext* context = changesetContext();
  if (!context || m_followed || !m_model->rows().showsHistory()) return;
  std::vector<Changeset> chosen = context->selectedChangesets();
  if (chosen.empty()) return;
  const QList<int> selected = m_tableView->selectedRows();
  QSet<Changeset> shown;
  for (const std::optional<Changeset>& changeset : m_model->rows().changesets(selected))
    if (changeset) shown.insert(*changeset);
  const QSet<Changeset> wanted(chosen.begin(), chosen.end());
  if (shown == wanted) return;
  m_followed = FollowedSelection{std::move(chosen), selected};
  followSelection();
}

void CommitListViewController::followSelection() {
  if (!m_followed || !m_tableView) return;
  FollowedSelection& followed = *m_followed;
  const CommitListRows rules = m_model->rows();
  const QSet<Changeset> wanted(followed.changesets.begin(), followed.changesets.end());
  const QList<int> found = m_model->rowsShowing(wanted);
  // Rows past the end drop out of the selection, as they would from a
  // table that keeps its row numbers.
  const int rowCount = m_model->rowCount();
  followed.rows.removeIf([&](int row) { return row >= rowCount; });
  const bool complete = found.size() == wanted.size();
  const auto commitRows =
      std::count_if(found.begin(), found.end(), [&](int row) { return !m_model->isHeaderRow(row); });
  const auto commits = std::count_if(wanted.begin(), wanted.end(), [](const Changeset& changeset) {
    return changeset.kind() == Changeset::Kind::commit;
  });
  // A history walked anew brings its rows from its top: the chosen commits
  // may come with later rows, pushed down by rows that came above. Its last
  // count, or a rebuild that gives up, ends the wait.
  if (commitRows < commits && rules.showsHistory() &&
      (rules.isLoadingHistory() || rules.isRebuildingHistory()))
    return;
  // A header row keeps its place when what it shows changes (the Workspace
  // row becoming the staged changes); a commit that left the list leaves
  // nothing selected, whichever commit now stands at its row.
  QList<int> headerRows = followed.rows;
  headerRows.removeIf([&](int row) { return !m_model->isHeaderRow(row); });
  const QList<int> kept = selectableRows(found.isEmpty() && !wanted.isEmpty() ? headerRows : found);
  m_followed.reset();
  m_restoringSelection = true;
  selectRows(kept);
  m_restoringSelection = false;
  // The context holds exactly the rows' changesets already, in its own
  // order; anything else is handed over.
  if (!complete || kept.size() != found.size()) selectionDidChange();
}

void CommitListViewController::goToEnd(bool selectsLastRow) {
  if (!m_tableView) return;
  const ChangesetContext* context = changesetContext();
  m_goingToEnd = GoingToEnd{selectsLastRow || (m_goingToEnd && m_goingToEnd->selectsLastRow),
                            context ? context->selectedSourceItem() : std::nullopt};
  m_tableView->scrollToBottom();
  continueToEnd();
}

bool CommitListViewController::choseAnotherSource() const {
  const ChangesetContext* context = changesetContext();
  return !context || !m_goingToEnd || context->selectedSourceItem() != m_goingToEnd->source;
}

void CommitListViewController::continueToEnd() {
  if (!m_goingToEnd || !m_tableView) return;
  if (choseAnotherSource()) {
    m_goingToEnd.reset();
    return;
  }
  const CommitListRows rules = m_model->rows();
  // A history walks on to its end by itself, as does a path filter; their
  // counts bring the next step.
  if (!rules.holdsAllRows()) return;
  const bool selects = m_goingToEnd->selectsLastRow;
  m_goingToEnd.reset();
  m_model->sync();
  const int last = m_model->announcedHeaderRows() + m_model->announcedListRows() - 1;
  if (last < 0) return;
  const QModelIndex index = m_model->index(last, 0);
  if (selects) {
    selectRows({last});
    m_tableView->scrollTo(index, QAbstractItemView::EnsureVisible);
  } else {
    m_tableView->scrollToBottom();
  }
}

bool CommitListViewController::isSpinnerBusy() const { return m_spinnerBar && !m_spinnerBar->isHidden(); }

void CommitListViewController::updateSpinner() {
  const CommitListRows rows = m_model->rows();
  const std::optional<QString> failure = rows.searchFailure();
  if (m_spinnerBar) m_spinnerBar->setVisible(!failure && rows.isSearchRunning());
  if (m_spinnerFailure) {
    m_spinnerFailure->setText(failure.value_or(QString()));
    m_spinnerFailure->setVisible(failure.has_value());
  }
}

void CommitListViewController::updateTrackLineWidth() {
  if (!m_tableView) return;
  QList<CommitTracksStrip*> strips;
  for (QWidget* view : m_tableView->rowViews())
    if (auto* row = dynamic_cast<CommitCellView*>(view)) strips.append(row->tracksStrip());
  CommitTracksStrip::updateTrackLineWidth(changesetContext(), strips);
}

QWidget* CommitListViewController::spinnerView() {
  if (!m_spinner) {
    m_spinner = new QWidget(m_tableView->viewport());
    auto* layout = new QHBoxLayout(m_spinner);
    m_spinnerBar = new QProgressBar(m_spinner);
    m_spinnerBar->setRange(0, 0);
    m_spinnerBar->setTextVisible(false);
    m_spinnerBar->setMaximumWidth(80);
    layout->addWidget(m_spinnerBar);
    m_spinnerFailure = new QLabel(m_spinner);
    m_spinnerFailure->setObjectName(QStringLiteral("SearchFailure"));
    m_spinnerFailure->setWordWrap(true);
    m_spinnerFailure->setAlignment(Qt::AlignCenter);
    m_spinnerFailure->hide();
    layout->addWidget(m_spinnerFailure, 1);
    updateSpinner();
  }
  return m_spinner;
}

QWidget* CommitListViewController::viewForRow(int row, CommitCellView* reusable) {
  if (m_model->isHeaderRow(row)) return m_headerDelegate ? m_headerDelegate->viewForHeaderRow(row) : nullptr;
  if (m_model->isSpinnerRow(row)) return spinnerView();
  reusable->setRepositoryController(repositoryController());
  reusable->setCommitRowItem(m_model->rowItem(row));
  // Rows scrolled into view need their avatars as much as the first ones.
  reusable->updateImageView(std::nullopt);
  return reusable;
}

void CommitListViewController::didAddRowView(QWidget* view, int) {
  auto* row = dynamic_cast<CommitCellView*>(view);
  if (!row) return;
  CommitTracksStrip* strip = row->tracksStrip();
  CommitTracksStrip::updateTrackLineWidth(changesetContext(), {strip});
  // The strips added before have the width so far: only another one (a
  // wider graph, another screen) is taken to them all.
  if (m_trackLineWidth == strip->trackLineWidth()) return;
  m_trackLineWidth = strip->trackLineWidth();
  updateTrackLineWidth();
}

std::optional<QString> CommitListViewController::pasteboardString(int row) const {
  return CommitListRows::pasteboardString(changeset(row));
}

void CommitListViewController::dragWillBegin(const QList<int>& rows) {
  if (!m_dragSessionDelegate) return;
  const ChangesetContext* context = changesetContext();
  CommitListDragSession session = CommitListDragSession::make(
      m_model->rows(), context ? std::optional(context->selectedChangesets()) : std::nullopt,
      m_tableView->selectedRows(), rows);
  session.controller = this;
  m_dragSessionDelegate->setCommitListDragSession(std::move(session));
}

void CommitListViewController::dragDidEnd() {
  if (m_dragSessionDelegate) m_dragSessionDelegate->setCommitListDragSession(std::nullopt);
}

std::optional<QString> CommitListViewController::shaOfRow(int row) const {
  const std::shared_ptr<CommitRowItem> item = m_model->rowItem(row);
  if (!item || !item->commit()) return std::nullopt;
  return item->sha();
}

void CommitListViewController::rightClicked(const QList<int>& rows, const QPoint& globalPosition,
                                            QWidget* anchor) {
  if (!m_delegate) return;
  QList<QString> shas;
  for (const int row : rows)
    if (const std::optional<QString> sha = shaOfRow(row)) shas.append(*sha);
  m_delegate->rightClickedCommits(shas, globalPosition, anchor);
}

void CommitListViewController::doubleClicked(int row) {
  if (!m_delegate) return;
  if (const std::optional<QString> sha = shaOfRow(row)) m_delegate->doubleClickedCommit(*sha);
}

}  // namespace vantry
