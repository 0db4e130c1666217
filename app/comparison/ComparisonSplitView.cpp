#include "app/comparison/ComparisonSplitView.h"

#include "app/comparison/ComparisonContentView.h"
#include "app/comparison/ShelfPlaceholder.h"
#include "app/comparison/sidebar/ShelfSidebar.h"
#include "app/shelf/Shelf.h"

#include <QApplication>
#include <QEvent>
#include <QStackedWidget>

#include <algorithm>

namespace vantry::app {

ComparisonSplitView::ComparisonSplitView(Shelf& shelf, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent),
      m_shelf(&shelf),
      m_sidebar(new QStackedWidget(this)),
      m_placeholder(new ShelfPlaceholder(*m_shelf, m_sidebar)),
      m_shelfSidebar(new ShelfSidebar(*m_shelf, m_sidebar)),
      m_content(new ComparisonContentView(this)),
      m_previousEntries(std::make_unique<QList<ShelfEntry>>()),
      m_listFocusPolicy(m_shelfSidebar->focusPolicy()) {
  setObjectName(QStringLiteral("FileDiffSplitViewController"));
  m_sidebar->addWidget(m_placeholder);
  m_sidebar->addWidget(m_shelfSidebar);
  m_sidebar->setMinimumWidth(kSidebarMinimumWidth);
  m_shelfSidebar->setAccessibleName(QStringLiteral("ShelfList"));
  addWidget(m_sidebar);
  addWidget(m_content);
  // The split lowers each item it takes to the bottom of the stack, and a
  // screen reader walks the items in that order: raised in their order on
  // screen, with the handles above them, which reach over their neighbours.
  for (int index = 0; index < count(); ++index) widget(index)->raise();
  for (int index = 0; index < count(); ++index) handle(index)->raise();
  setCollapsible(0, true);
  setCollapsible(1, false);
  setStretchFactor(1, 1);
  // A collapsed sidebar is only moved out of sight, never hidden, and it
  // moves however it opens or closes: the user's drag of the divider, the
  // toolbar, restored state.
  m_sidebar->installEventFilter(this);
  setSidebarCollapsed(true);
  updateSidebarFocus();
  connect(m_shelf, &Shelf::entriesChanged, this, &ComparisonSplitView::entriesChanged);
  showShelf();
}

bool ComparisonSplitView::isSidebarCollapsed() const { return sizes().value(0) == 0; }

void ComparisonSplitView::setSidebarCollapsed(bool collapsed) {
  const int total = std::max(width(), 1000);
  const int sidebar = collapsed ? 0 : std::max(kSidebarMinimumWidth, int(total * kSidebarFraction));
  setSizes({sidebar, total - sidebar});
}

bool ComparisonSplitView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_sidebar && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    updateSidebarFocus();
  return QSplitter::eventFilter(watched, event);
}

void ComparisonSplitView::updateSidebarFocus() {
  const bool collapsed = isSidebarCollapsed();
  m_shelfSidebar->setFocusPolicy(collapsed ? Qt::NoFocus : m_listFocusPolicy);
  // A focus the sidebar holds as it closes goes to the compare view.
  if (collapsed && m_sidebar->isAncestorOf(QApplication::focusWidget())) m_content->focusLeftPane();
}

void ComparisonSplitView::entriesChanged() {
  const QList<ShelfEntry>& current = m_shelf->entries();
  const bool added = current.size() >= 3 && m_previousEntries->size() < current.size() &&
                     std::ranges::all_of(*m_previousEntries,
                                         [&](const ShelfEntry& entry) { return current.contains(entry); });
  *m_previousEntries = current;
  if (added) setSidebarCollapsed(false);
  showShelf();
  Q_EMIT entriesDidChange();
}

void ComparisonSplitView::showShelf() {
  m_sidebar->setCurrentWidget(m_shelf->entries().isEmpty() ? static_cast<QWidget*>(m_placeholder)
                                                           : m_shelfSidebar);
}

}  // namespace vantry::app
