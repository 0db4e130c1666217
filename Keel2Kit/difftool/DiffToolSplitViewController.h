#pragma once

#include <QSplitter>
#include <QString>

namespace vantry {

class CommitInspectorViewController;
class DiffToolViewController;

// The content of the difftool window: on the leading side a collapsible
// sidebar with the commit inspector, which lists the changed files, and
// the difftool pane as the last item, which never collapses. The sidebar's
// width and whether it is collapsed are kept in the user defaults, so a new
// window opens as the last one was left. Main thread only.
class DiffToolSplitViewController : public QSplitter {
  Q_OBJECT

 public:
  static inline const QString kAutosaveName = QStringLiteral("DiffToolSplitView");
  static constexpr int kSidebarWidth = 260;         // px, before anything is saved
  static constexpr int kSidebarMinimumWidth = 180;  // px

  explicit DiffToolSplitViewController(QWidget* parent = nullptr);

  // The first item that is a difftool view controller.
  DiffToolViewController* diffToolViewController() const;
  // The inspector of the sidebar, made with the split and kept for its life.
  CommitInspectorViewController* commitInspectorViewController() const { return m_inspector; }

  bool isSidebarCollapsed() const;
  void setSidebarCollapsed(bool collapsed);
  // What the toolbar's sidebar item does.
  void toggleSidebar();
  // Expands the sidebar when it is collapsed; nothing otherwise.
  void showSidebarIfCollapsed();
  // The sidebar's width as the user left it, collapsed or not (px).
  int sidebarWidth() const { return m_sidebarWidth; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restore();
  void save();
  void applyWidth();

  CommitInspectorViewController* m_inspector;
  int m_sidebarWidth = kSidebarWidth;
};

}  // namespace vantry
