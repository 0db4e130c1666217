#pragma once

#include "GitKit/document/RepositoryWindowController.h"
#include "Keel2Kit/difftool/KitToolbar.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QToolBar;

namespace vantry {

class ChangeSummaryToolbarItem;
class CommitInspectorViewController;
class DiffToolSplitViewController;
class DiffToolViewController;
class DiffToolWindow;
class IgnoreWhitespaceToolbarItem;
class Keel2ViewController;
class TrackingSegmentedControl;

// The controller of a difftool or revision-diff window. It builds the
// toolbar (the sidebar switch, a divider over the split's divider, the
// repository button, the ignore-whitespace switch in the middle, the change
// summary and the change navigation) and answers the window's commands:
// showing the sidebar, filtering its file list, previous or next change,
// which run on into the previous or next file at the ends, and ignoring
// whitespace. The window remembers its frame under the key it is made
// with. Main thread only.
class DiffToolWindowController : public RepositoryWindowController {
  Q_OBJECT

 public:
  static inline const QString kSidebar = QStringLiteral("sidebar");
  static inline const QString kDivider = QStringLiteral("divider");
  static inline const QString kRepo = QStringLiteral("repo");
  static inline const QString kFlexibleSpace = QStringLiteral("flexibleSpace");
  static inline const QString kNav = QStringLiteral("nav");
  static inline const QString kOpenRepositoryDocument = QStringLiteral("openRepositoryDocument");
  static inline const QString kShowInfoCommand = QStringLiteral("showInfo");
  static inline const QString kFilterFileListCommand = QStringLiteral("filterFileList");
  static constexpr int kNavSegmentWidth = kitToolbar::kNavSegmentWidth;
  static constexpr QSize kContentSize{1100, 660};

  // `frameKey`: the user default the window's frame is kept under.
  explicit DiffToolWindowController(QString frameKey, QObject* parent = nullptr);
  ~DiffToolWindowController() override;

  DiffToolWindow* diffToolWindow() const;
  DiffToolSplitViewController* splitViewController() const;
  DiffToolViewController* diffToolViewController() const;
  Keel2ViewController* keel2ViewController() const;
  CommitInspectorViewController* commitInspectorViewController() const;

  // The toolbar's items, left to right.
  QStringList toolbarItemIdentifiers() const;
  QToolBar* toolbar() const;
  // Made on the first request, the same control after.
  TrackingSegmentedControl* navToolbarItem();
  ChangeSummaryToolbarItem* changeSummaryItem() const { return m_changeSummary; }
  IgnoreWhitespaceToolbarItem* ignoreWhitespaceItem() const { return m_ignoreWhitespace; }
  QAction* repoItem() const { return m_repoItem; }
  QAction* sidebarItem() const { return m_sidebarItem; }
  // None when the window has no split.
  QAction* dividerItem() const { return m_dividerItem; }

  // Expands the sidebar with the changed files; a shown one stays.
  void showInfo();
  // Shows the sidebar and puts the keyboard in its file filter.
  void filterFileList();

  // Segment 0 steps to the previous change, 1 to the next; Option keeps
  // the step inside the file.
  void navUpOrDown(int segment, bool option = false);
  void toggleIgnoreWhitespace();
  // Revalidates the toolbar items; the repository button shows only while
  // a link of the command chain answers it.
  void validateToolbarItems();

  // The window title: the document's name, then the comparison's
  // revisions when there are any.
  void setSubtitle(std::optional<QString> subtitle);
  const std::optional<QString>& subtitle() const { return m_subtitle; }
  void updateTitle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolbar();
  QWidget* makeRepoItem();
  QAction* makeSidebarItem();
  void addCommands();

  QString m_frameKey;
  QPointer<TrackingSegmentedControl> m_nav;
  QAction* m_sidebarItem = nullptr;
  QAction* m_dividerItem = nullptr;
  QAction* m_repoItem = nullptr;
  ChangeSummaryToolbarItem* m_changeSummary = nullptr;
  IgnoreWhitespaceToolbarItem* m_ignoreWhitespace = nullptr;
  std::optional<QString> m_subtitle;
};

}  // namespace vantry
