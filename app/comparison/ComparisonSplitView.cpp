#include "app/comparison/ComparisonSplitView.h"

#include "app/comparison/ComparisonContentView.h"
#include "app/comparison/ShelfPlaceholder.h"
#include "app/comparison/sidebar/ShelfSidebar.h"
#include "app/shelf/Shelf.h"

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
      m_previousEntries(std::make_unique<QList<ShelfEntry>>()) {
  setObjectName(QStringLiteral("FileDiffSplitViewController"));
  m_sidebar->addWidget(m_placeholder);
  m_sidebar->addWidget(m_shelfSidebar);
  m_sidebar->setMinimumWidth(kSidebarMinimumWidth);
  m_shelfSidebar->setAccessibleName(QStringLiteral("ShelfList"));
  addWidget(m_sidebar);
  addWidget(m_content);
  setCollapsible(0, true);
  setCollapsible(1, false);
  setStretchFactor(1, 1);
  setSidebarCollapsed(true);
  connect(m_shelf, &Shelf::entriesChanged, this, &ComparisonSplitView::entriesChanged);
  showShelf();
}

bool ComparisonSplitView::isSidebarCollapsed() const { return sizes().value(0) == 0; }

void ComparisonSplitView::setSidebarCollapsed(bool collapsed) {
  const int total = std::max(width(), 1000);
  const int sidebar = collapsed ? 0 : std::max(kSidebarMinimumWidth, int(total * kSidebarFraction));
  setSizes({sidebar, total - sidebar});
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
