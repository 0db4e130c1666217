#include "app/repository/ConflictListView.h"

#include "GitKit/document/PlaceholderView.h"
#include "app/repository/ConflictListHeaderView.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListRow.h"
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

constexpr int kRelativePathRole = Qt::UserRole;

}  // namespace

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
      m_header(new ConflictListHeaderView(m_model, this)) {
  setObjectName(QStringLiteral("ConflictListView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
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
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  m_stack->addWidget(m_list);
  m_header->raise();

  connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
    if (m_syncing) return;
    m_model->setSelectedRelativePath(
        current ? std::optional<QString>(current->data(kRelativePathRole).toString()) : std::nullopt);
  });
  const QPointer<ConflictListView> self(this);
  const auto refreshing = [self](const auto&) {
    if (self) self->refresh();
  };
  m_subscriptions.push_back(m_model->selectionStatesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->selectedRelativePathPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->conflictListIsFocusedPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->isShowingLocalChangesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->hasLocalChangesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_model->haveLoadedLocalChangesPublisher().subscribe(refreshing));
}

ConflictListView::~ConflictListView() = default;

bool ConflictListView::showsPlaceholder() const {
  return m_model->isShowingLocalChanges() ? !m_model->hasLocalChanges()
                                          : m_model->selectionStates().isEmpty();
}

ConflictListView::Content ConflictListView::content() const {
  if (!m_model->haveLoadedLocalChanges()) return Content::loading;
  if (showsPlaceholder()) return Content::placeholder;
  if (m_model->isShowingLocalChanges()) return Content::localChanges;
  return Content::conflicts;
}

std::vector<ConflictListRow*> ConflictListView::rows() const {
  std::vector<ConflictListRow*> found;
  for (int i = 0; i < m_list->count(); ++i)
    if (QWidget* host = m_list->itemWidget(m_list->item(i)))
      if (auto* row = host->findChild<ConflictListRow*>()) found.push_back(row);
  return found;
}

void ConflictListView::refresh() {
  const bool listed = !m_model->selectionStates().isEmpty();
  m_header->setVisible(listed);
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
      if (!m_localChanges && m_makeLocalChangesView) {
        LocalChangesView made = m_makeLocalChangesView(m_localChangesHost);
        m_localChanges = made.view;
        m_localChangesDidAppear = std::move(made.didAppear);
        if (m_localChanges) m_localChangesHost->layout()->addWidget(m_localChanges);
      }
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
  if (m_placeholder && m_placeholder->state() == state) return;
  delete m_placeholder;
  m_placeholder = new PlaceholderView(state, m_placeholderHost);
  m_placeholderHost->layout()->addWidget(m_placeholder);
}

void ConflictListView::syncRows() {
  const QList<ConflictedFileSelectionState> states = m_model->selectionStates();
  bool samePaths = m_list->count() == states.size();
  for (int i = 0; samePaths && i < states.size(); ++i)
    samePaths = m_list->item(i)->data(kRelativePathRole).toString() == states[i].relativePath;
  const std::optional<QString> selection = m_model->selectedRelativePath();
  const bool focused = m_model->conflictListIsFocused();
  if (!samePaths) {
    m_syncing = true;
    m_list->clear();
    for (const ConflictedFileSelectionState& state : states) {
      auto* item = new QListWidgetItem(m_list);
      item->setData(kRelativePathRole, state.relativePath);
      auto* host = new QWidget;
      auto* centred = new QHBoxLayout(host);
      centred->setContentsMargins(0, 0, 0, 0);
      auto* row = new ConflictListRow(m_model, state, host);
      centred->addStretch();
      centred->addWidget(row, 1);
      centred->addStretch();
      m_list->setItemWidget(item, host);
    }
    m_syncing = false;
  }
  const std::vector<ConflictListRow*> shown = rows();
  for (size_t i = 0; i < shown.size() && i < size_t(states.size()); ++i)
    shown[i]->setState(states[qsizetype(i)], selection, focused);
  sizeItems();
}

void ConflictListView::sizeItems() {
  // Each card is centred in the list's width.
  const int width = std::max(m_list->viewport()->width(), ConflictListRow::kMinimumWidth);
  const std::vector<ConflictListRow*> shown = rows();
  for (size_t i = 0; i < shown.size(); ++i)
    m_list->item(int(i))->setSizeHint(QSize(width, shown[i]->sizeHint().height()));
}

void ConflictListView::syncSelection() {
  const std::optional<QString> selection = m_model->selectedRelativePath();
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
  if (wanted == m_list->hasFocus() || !m_list->isVisible()) return;
  m_syncing = true;
  if (wanted)
    m_list->setFocus(Qt::OtherFocusReason);
  else
    m_list->clearFocus();
  m_syncing = false;
}

bool ConflictListView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport() && event->type() == QEvent::Resize) sizeItems();
  if (watched == m_list && !m_syncing) {
    if (event->type() == QEvent::FocusIn && !m_model->conflictListIsFocused())
      m_model->setConflictListIsFocused(true);
    if (event->type() == QEvent::FocusOut && m_model->conflictListIsFocused())
      m_model->setConflictListIsFocused(false);
  }
  return QWidget::eventFilter(watched, event);
}

void ConflictListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeHeader();
  sizeItems();
}

void ConflictListView::placeHeader() {
  m_header->setGeometry(0, 0, width(), m_headerHeight + ConflictListHeaderView::kOverhang);
  m_header->raise();
}

}  // namespace vantry
