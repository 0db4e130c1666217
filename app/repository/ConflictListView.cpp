/*
 * Keeps a stack of pages (loading, placeholder, local changes, conflict list) in step with the
 * shared model. The model's publishers lead to refresh(), which picks the page and then syncs
 * rows, selection, focus and header. The user's changes go the other way, from the list's signals
 * and the event filter into the model; m_syncing marks the changes the view makes itself, so that
 * these are not written back. Cards are costly and made late: makeVisibleRows builds those near
 * the viewport, and sizeItems gives the others an estimated height.
 */
#include "app/repository/ConflictListView.h"

#include "GitKit/document/PlaceholderView.h"
#include "app/repository/ConflictListHeaderView.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListRow.h"
#include "app/repository/StateSummaryView.h"
#include "platform/ui/Localized.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;

namespace {

// Each item carries its file's relative path under this role. Rows and selection are matched to
// the model by that path, not by index.
constexpr int kRelativePathRole = Qt::UserRole;
// In px.
constexpr int kSummaryInset = 12;

}  // namespace

// The header takes m_model, not the parameter `model`, which has been moved from by then. This
// relies on m_model being declared before m_header.
ConflictListView::ConflictListView(std::shared_ptr<ConflictListModel> model,
                                   LocalChangesViewMaker makeLocalChangesView, int headerHeight,
                                   QWidget* parent)
    : QWidget(parent),
      m_model(std::move(model)),
      m_makeLocalChangesView(std::move(makeLocalChangesView)),
      m_headerHeight(headerHeight),
      m_stack(new QStackedWidget(this)),
      m_loading(new QProgressBar),
      m_placeholderHost(new QWidget),
      m_localChangesHost(new QWidget),
      m_list(new QListWidget),
      m_header(new ConflictListHeaderView(m_model, this)),
      m_stateSummary(new StateSummaryView) {
  setObjectName(QStringLiteral("ConflictListView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Where the header's own summary would be while no file is listed.
  m_stateSummary->setContentsMargins(kSummaryInset, kSummaryInset / 2, kSummaryInset, kSummaryInset / 2);
  m_stateSummary->setVisible(false);
  layout->addWidget(m_stateSummary);
  layout->addWidget(m_stack);

  // An indeterminate indicator, centred.
  auto* loadingHost = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingHost);
  m_loading->setRange(0, 0);
  m_loading->setTextVisible(false);
  m_loading->setMaximumWidth(160);
  loadingLayout->addStretch();
  loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
  loadingLayout->addStretch();
  // Has to stay the first page added: refresh() shows the loading page by index 0, the others by
  // widget.
  m_stack->addWidget(loadingHost);
  new QVBoxLayout(m_placeholderHost);
  m_placeholderHost->layout()->setContentsMargins(0, 0, 0, 0);
  m_stack->addWidget(m_placeholderHost);
  new QVBoxLayout(m_localChangesHost);
  m_localChangesHost->layout()->setContentsMargins(0, 0, 0, 0);
  m_stack->addWidget(m_localChangesHost);
  m_list->setObjectName(QStringLiteral("ConflictListTableView"));
  m_list->setAccessibleName(QStringLiteral("ConflictListTableView"));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setSpacing(0);
  // Two filters for two jobs: the list reports focus changes, its viewport reports resizes.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  m_stack->addWidget(m_list);
  m_header->raise();

  // Scrolling brings rows without a card near the viewport. They are made first, so that sizeItems
  // can use their real heights.
  connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    makeVisibleRows();
    sizeItems();
  });
  // Only a change by the user gets past the guard. Without it, clearing or rebuilding the items
  // would overwrite the model's selection.
  connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
    if (m_syncing) return;
    m_model->setSelectedRelativePath(
        current ? std::optional<QString>(current->data(kRelativePathRole).toString()) : std::nullopt);
  });
  // The callbacks hold a guarded pointer, so one that arrives after the view is gone does nothing.
  const QPointer<ConflictListView> self(this);
  // Each publisher hands its current value at once: one refresh below
  // stands for all of them.
  const auto refreshing = [self](const auto&) {
    if (self && !self->m_subscribing) self->refresh();
  };
  m_subscribing = true;
  m_subscriptions.push_back(m_model->selectionStatesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->selectedRelativePathPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->conflictListIsFocusedPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->isShowingLocalChangesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->hasLocalChangesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->haveLoadedLocalChangesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->summaryPublisher().subscribe(refreshing));
  m_subscribing = false;
  refresh();
}

ConflictListView::~ConflictListView() = default;

// Each mode has its own test for emptiness: while local changes are shown, conflicts that exist do
// not keep the placeholder away, and the reverse.
bool ConflictListView::showsPlaceholder() const {
  return m_model->isShowingLocalChanges() ? !m_model->hasLocalChanges()
                                          : m_model->selectionStates().isEmpty();
}

ConflictListView::Content ConflictListView::content() const {
  // Loading comes before the other tests, so neither a placeholder nor a list shows until the
  // changes have been loaded once.
  if (!m_model->haveLoadedLocalChanges()) return Content::loading;
  if (showsPlaceholder()) return Content::placeholder;
  if (m_model->isShowingLocalChanges()) return Content::localChanges;
  return Content::conflicts;
}

// Brings the whole view in line with the model and can be called at any time. The page is chosen
// before the focus is synced because syncFocus skips a list that is not visible.
void ConflictListView::refresh() {
  const bool listed = !m_model->selectionStates().isEmpty();
  m_header->setVisible(listed);
  // Shown, it reads the summary itself and follows the window's refreshes.
  m_stateSummary->setVisible(!listed && !m_model->summary().isEmpty());
  // The content lies below the header and scrolls under its overhang.
  layout()->setContentsMargins(0, listed ? m_headerHeight : 0, 0, 0);
  switch (content()) {
    case Content::loading:
      m_stack->setCurrentIndex(0);
      break;
    case Content::placeholder:
      showPlaceholder();
      m_stack->setCurrentWidget(m_placeholderHost);
      break;
    case Content::localChanges: {
      // Made on first showing and then kept, so later visits find the same view.
      if (!m_localChanges && m_makeLocalChangesView) {
        LocalChangesView made = m_makeLocalChangesView(m_localChangesHost);
        m_localChanges = made.view;
        m_localChangesDidAppear = std::move(made.didAppear);
        if (m_localChanges) m_localChangesHost->layout()->addWidget(m_localChanges);
      }
      // Has to be read before the page is switched. refresh() also runs for unrelated model
      // changes, and didAppear is to be called only when the page comes into view, not on each of
      // those.
      const bool appearing = m_stack->currentWidget() != m_localChangesHost;
      m_stack->setCurrentWidget(m_localChangesHost);
      if (appearing && m_localChangesDidAppear) m_localChangesDidAppear();
      break;
    }
    case Content::conflicts:
      m_stack->setCurrentWidget(m_list);
      break;
  }
  syncRows();
  syncSelection();
  syncFocus();
  placeHeader();
}

void ConflictListView::showPlaceholder() {
  const PlaceholderViewState state =
      m_model->isShowingLocalChanges()
          ? PlaceholderViewState{QStringLiteral("folder"), L("No Changes", "No Changes")}
          : PlaceholderViewState{QStringLiteral("checkmark"), L("No Conflicts", "No Conflicts")};
  // An equal state keeps the present widget, so repeated refreshes do not rebuild it. Otherwise
  // the old one is deleted, which also takes it out of the layout; on the first call the pointer
  // is null and the delete does nothing.
  if (m_placeholder && m_placeholder->state() == state) return;
  delete m_placeholder;
  m_placeholder = new PlaceholderView(state, m_placeholderHost);
  m_placeholderHost->layout()->addWidget(m_placeholder);
}

void ConflictListView::syncRows() {
  const QList<ConflictedFileSelectionState> states = m_model->selectionStates();
  // Cards are kept as long as the same paths come in the same order. A file that is merely
  // resolved updates its card; an added, removed or moved path rebuilds all items.
  bool samePaths = m_list->count() == states.size();
  for (int i = 0; samePaths && i < states.size(); ++i)
    samePaths = m_list->item(i)->data(kRelativePathRole).toString() == states[i].relativePath;
  if (!samePaths) {
    m_syncing = true;
    m_list->clear();
    // The old cards go with the item widgets that own them, so their pointers are dropped here
    // too. Null marks a card still to be made.
    m_rows.assign(size_t(states.size()), nullptr);
    for (const ConflictedFileSelectionState& state : states) {
      auto* item = new QListWidgetItem(m_list);
      item->setData(kRelativePathRole, state.relativePath);
    }
    m_syncing = false;
  }
  const std::optional<QString> selection = m_model->selectedRelativePath();
  const bool focused = m_model->conflictListIsFocused();
  // Cards not made yet need nothing here: makeRow hands them the current state when their turn
  // comes.
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i]) m_rows[i]->setState(states[qsizetype(i)], selection, focused);
  makeVisibleRows();
  sizeItems();
}

std::vector<ConflictListRow*> ConflictListView::rows() const {
  std::vector<ConflictListRow*> made;
  for (ConflictListRow* row : m_rows)
    if (row) made.push_back(row);
  return made;
}

int ConflictListView::estimatedRowHeight(const ConflictedFileSelectionState& state) const {
  // Slot 1 holds the height with the badge, slot 0 the height without. If only a card without a
  // badge was measured, at 200, a file with a badge is also estimated at 200; with nothing
  // measured, both get 160.
  const std::optional<int>& measured = m_measuredHeights[ConflictListRow::showsBadge(state) ? 1 : 0];
  if (measured) return *measured;
  const std::optional<int>& other = m_measuredHeights[ConflictListRow::showsBadge(state) ? 0 : 1];
  return other ? *other : kEstimatedRowHeight;
}

void ConflictListView::makeRow(int index, const ConflictedFileSelectionState& state) {
  auto* host = new QWidget;
  auto* centred = new QHBoxLayout(host);
  centred->setContentsMargins(0, 0, 0, 0);
  auto* row = new ConflictListRow(m_model, state, host);
  // The card takes the spare width up to its maximum, and the stretches share what is left, which
  // centres it.
  centred->addStretch();
  centred->addWidget(row, 1);
  centred->addStretch();
  row->setState(state, m_model->selectedRelativePath(), m_model->conflictListIsFocused());
  // The list takes ownership of the host, and with it the card.
  m_list->setItemWidget(m_list->item(index), host);
  m_rows[size_t(index)] = row;
  // Measured after setState, as the record decides which parts are shown and so how high the card
  // is.
  m_measuredHeights[ConflictListRow::showsBadge(state) ? 1 : 0] = row->sizeHint().height();
}

void ConflictListView::makeVisibleRows() {
  // Scrolling and resizing also lead here; a call that arrives while rows are being made returns
  // at once instead of making the same card twice.
  if (m_rows.empty() || m_makingRows) return;
  m_makingRows = true;
  const QList<ConflictedFileSelectionState> states = m_model->selectionStates();
  // The list lays its items out one after the other from the top, each as
  // high as its size: the rows on the screen, and a screen more below
  // them for a smooth scroll, are found from those sizes. Rows are made as
  // they come into sight and kept from then on.
  const int viewport = std::max(m_list->viewport()->height(), 1);
  const int top = m_list->verticalScrollBar()->value();
  const int bottom = top + 2 * viewport;
  // The model's list can differ in length from the rows until syncRows has run, so the smaller
  // count bounds both.
  const int count = int(std::min(m_rows.size(), size_t(states.size())));
  int y = 0;
  for (int i = 0; i < count && y < bottom; ++i) {
    const QListWidgetItem* item = m_list->item(i);
    int height = item->sizeHint().isValid() ? item->sizeHint().height() : estimatedRowHeight(states[i]);
    // A screen above the visible part is covered too. With a viewport of 600, a scroll position of
    // 1000 and rows 160 high, the range is 400 to 2200, so rows 2 to 13 get cards.
    if (!m_rows[size_t(i)] && y + height > top - viewport) {
      makeRow(i, states[i]);
      // The real height replaces the estimate, so the positions of the rows after it are right.
      height = m_rows[size_t(i)]->sizeHint().height();
    }
    y += height;
  }
  m_makingRows = false;
}

void ConflictListView::sizeItems() {
  // Each card is centred in the list's width.
  const int width = std::max(m_list->viewport()->width(), ConflictListRow::kMinimumWidth);
  const QList<ConflictedFileSelectionState> states = m_model->selectionStates();
  // Setting a size, even the same one, makes the list lay out all its items
  // again: only changed sizes are set. A row not made yet takes the height
  // of a made one that shows the same parts.
  for (size_t i = 0; i < m_rows.size() && i < size_t(states.size()); ++i) {
    QListWidgetItem* item = m_list->item(int(i));
    const int height = m_rows[i] ? m_rows[i]->sizeHint().height() : estimatedRowHeight(states[qsizetype(i)]);
    const QSize size(width, height);
    if (item->sizeHint() != size) item->setSizeHint(size);
  }
}

void ConflictListView::syncSelection() {
  const std::optional<QString> selection = m_model->selectedRelativePath();
  // Keeps currentItemChanged from writing back. A selected path that is not in the list leaves
  // nothing selected here, while the model keeps its value.
  m_syncing = true;
  QListWidgetItem* wanted = nullptr;
  for (int i = 0; selection && i < m_list->count(); ++i)
    if (m_list->item(i)->data(kRelativePathRole).toString() == *selection) wanted = m_list->item(i);
  if (wanted != m_list->currentItem()) {
    if (wanted)
      m_list->setCurrentItem(wanted);
    else
      m_list->setCurrentItem(nullptr);
  }
  if (!wanted) m_list->clearSelection();
  m_syncing = false;
}

void ConflictListView::syncFocus() {
  const bool wanted = m_model->conflictListIsFocused();
  // The list is visible only while its page is shown; until then the wanted focus stays in the
  // model, and a later refresh applies it.
  if (wanted == m_list->hasFocus() || !m_list->isVisible()) return;
  m_syncing = true;
  if (wanted)
    m_list->setFocus(Qt::OtherFocusReason);
  else
    m_list->clearFocus();
  m_syncing = false;
}

bool ConflictListView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
    makeVisibleRows();
    sizeItems();
  }
  // Focus moved by syncFocus is skipped. The model is written only when its value differs, so an
  // event that confirms it publishes nothing.
  if (watched == m_list && !m_syncing) {
    if (event->type() == QEvent::FocusIn && !m_model->conflictListIsFocused())
      m_model->setConflictListIsFocused(true);
    if (event->type() == QEvent::FocusOut && m_model->conflictListIsFocused())
      m_model->setConflictListIsFocused(false);
  }
  // The events are only observed; the list and its viewport still handle them.
  return QWidget::eventFilter(watched, event);
}

void ConflictListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The header is in no layout, so each resize has to place it by hand.
  placeHeader();
  sizeItems();
}

void ConflictListView::placeHeader() {
  // Taller than the top margin refresh() leaves: at a header height of 28 the content starts at
  // 28, and the header covers its first kOverhang pixels. It therefore has to be raised above the
  // stack.
  m_header->setGeometry(0, 0, width(), m_headerHeight + ConflictListHeaderView::kOverhang);
  m_header->raise();
}

}  // namespace vantry
