#pragma once

#include "GitKit/document/RepositoryWindowController.h"
#include "Keel2Kit/window/HasKeel2ViewController.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;

namespace vantry {

class BaseRepoToolbar;
class DiffTextContainerViewController;
class DiffToolViewController;
class Keel2BaseRepoWindow;
class MainSplitViewController;
class MainTabViewController;
class NavToolbarItem;

// The controller of every repository window. It builds the window's main
// split (the sidebar, the main tabs with the commit diff and, once they
// need it, the two-pane comparison, the info tabs, collapsed at first) and
// carries the window's commands: showing and toggling the info pane,
// stepping through the comparison's changes, ignoring whitespace in it and
// comparing the selected commit with its parent. It builds the toolbar's
// items. The window keeps its frame under the key it is made with. Main
// thread only.
class Keel2BaseRepoWindowController : public RepositoryWindowController, public HasKeel2ViewController {
  Q_OBJECT

 public:
  static inline const QString kShowInfoCommand = QStringLiteral("showInfo");
  static inline const QString kToggleInfoCommand = QStringLiteral("toggleInfo");
  static inline const QString kNavUpOrDownCommand = QStringLiteral("navUpOrDown");
  static inline const QString kCompare2ChangesetsCommand = QStringLiteral("compare2Changesets");
  static constexpr QSize kContentSize{1200, 760};

  // The toolbar's item identifiers.
  static inline const QString kSidebarItem = QStringLiteral("sidebar");
  static inline const QString kReferencesItem = QStringLiteral("references");
  static inline const QString kDividerItem = QStringLiteral("divider");
  static inline const QString kRepoItem = QStringLiteral("repo");
  static inline const QString kInfoDividerItem = QStringLiteral("infoDivider");
  static inline const QString kSearchItem = QStringLiteral("search");
  static inline const QString kFileHistoryItem = QStringLiteral("fileHistory");
  static inline const QString kNavItem = QStringLiteral("nav");
  static inline const QString kInfoItem = QStringLiteral("info");
  static inline const QString kFlexibleSpaceItem = QStringLiteral("flexibleSpace");
  // What the "repo" item sends along the command chain.
  static inline const QString kOpenRepositoryDocumentCommand = QStringLiteral("openRepositoryDocument");

  Keel2BaseRepoWindowController(QString frameKey, std::optional<QString> tabbingIdentifier,
                                QObject* parent = nullptr);
  ~Keel2BaseRepoWindowController() override;

  Keel2BaseRepoWindow* repositoryWindow() const;
  BaseRepoToolbar* toolbar() const;
  MainSplitViewController* mainSplitViewController() const;
  MainTabViewController* mainTabViewController() const;
  // The main tabs' comparison and its compare view; none until the tabs
  // first needed the comparison.
  DiffToolViewController* diffToolViewController() const;
  Keel2ViewController* keel2ViewController() const override;

  // The info pane is the main split's last item; nothing without one.
  void showInfo();
  void toggleInfo();
  bool isInfoCollapsed() const;
  // Segment 0 steps to the previous change of the comparison, 1 to the
  // next; any other segment, or no comparison, does nothing.
  void navUpOrDown(int segment);
  // Flips the comparison's whitespace switch and loads the file again;
  // the comparison is made if there is none yet.
  void toggleIgnoreWhitespace();
  // Pairs the selected commit with its parent (or its neighbour) in the
  // sidebar's history; nothing without a sidebar.
  void compare2Changesets();

  // The toolbar's items in their default order; the flexible spaces are
  // the toolbar's own.
  QStringList toolbarDefaultItemIdentifiers() const;
  // What the user may add; neither "references" nor "nav".
  QStringList toolbarAllowedItemIdentifiers() const;
  // What the toolbar shows: the default items, with the whitespace switch
  // centred in front of the change summary and the commit search last
  // over the main tabs, before the info divider.
  QStringList toolbarItemIdentifiers() const;
  // A new item for `identifier` (the same "nav" item every time), owned by
  // the toolbar, or by this controller without a window; none for an
  // identifier it does not know, and none for the dividers while the
  // window has no main split.
  QAction* toolbarItem(const QString& identifier);
  // The item the toolbar shows for `identifier`; none when it shows none.
  QAction* shownToolbarItem(const QString& identifier) const;
  NavToolbarItem* navToolbarItem() const;
  // Lets the shown items follow the window's document and the command
  // chain; the window does it when it is shown.
  void validateToolbarItems();
  // Connects the search item's field and spinner to the window's
  // repository document (none when the controller's repository has no
  // document that searches); done when the window is first shown with its
  // document.
  void updateSearchClient();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildContent();
  // The main tabs' comparison, linked to this controller and to the shown
  // toolbar items that follow it.
  DiffToolViewController* makeDiffToolViewController();
  void addCommands();
  void buildToolbar();
  QAction* makePlainItem(const QString& identifier, const QString& symbol, const QString& label,
                         const QString& toolTip, bool bordered);

  QString m_frameKey;
  QPointer<NavToolbarItem> m_navToolbarItem;
  std::vector<std::pair<QString, QPointer<QAction>>> m_shownToolbarItems;
  bool m_toolbarConfigurationRestored = false;
  bool m_searchClientConnected = false;
  std::shared_ptr<DiffTextContainerViewController> m_container;
};

}  // namespace vantry
