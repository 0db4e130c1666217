#pragma once

#include <QList>
#include <QSplitter>

#include <memory>

class QStackedWidget;

namespace vantry::app {

class ComparisonContentView;
class Shelf;
class ShelfEntry;
class ShelfPlaceholder;
class ShelfSidebar;

// The comparison window's content: a collapsible sidebar with the shelf
// (its placeholder while it is empty, else its list of entries) beside the
// compare view. It shows its document's shelf, which outlives it. The
// sidebar starts collapsed and opens by itself when entries are added and
// three or more are then on the shelf, more than the two panes show; it
// never closes by itself. Collapsed, the sidebar takes no keyboard focus.
class ComparisonSplitView : public QSplitter {
  Q_OBJECT

 public:
  static constexpr int kSidebarMinimumWidth = 210;  // px
  static constexpr double kSidebarFraction = 0.15;

  explicit ComparisonSplitView(Shelf& shelf, QWidget* parent = nullptr);

  Shelf& shelf() const { return *m_shelf; }
  ComparisonContentView* contentView() const { return m_content; }
  bool isSidebarCollapsed() const;
  void setSidebarCollapsed(bool collapsed);
  ShelfPlaceholder* shelfPlaceholder() const { return m_placeholder; }
  ShelfSidebar* shelfSidebar() const { return m_shelfSidebar; }

  // After every assignment of the shelf's entries, and once for those the
  // shelf held before the view was made, which count as just added.
  void entriesChanged();

 Q_SIGNALS:
  // After every assignment of the shelf's entries: toolbar items revalidate.
  void entriesDidChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showShelf();
  void updateSidebarFocus();

  Shelf* m_shelf;
  QStackedWidget* m_sidebar;
  ShelfPlaceholder* m_placeholder;
  ShelfSidebar* m_shelfSidebar;
  ComparisonContentView* m_content;
  std::unique_ptr<QList<ShelfEntry>> m_previousEntries;
  Qt::FocusPolicy m_listFocusPolicy;  // the shelf list's while the sidebar is open
};

}  // namespace vantry::app
