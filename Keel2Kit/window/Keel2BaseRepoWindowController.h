#pragma once

#include "GitKit/document/RepositoryWindowController.h"
#include "Keel2Kit/window/HasKeel2ViewController.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class DiffTextContainerViewController;
class DiffToolViewController;
class Keel2BaseRepoWindow;
class MainSplitViewController;
class MainTabViewController;

// The controller of every repository window. It builds the window's main
// split (the sidebar, the main tabs with the commit diff and the two-pane
// comparison, the info tabs, collapsed at first) and carries the window's
// commands: showing and toggling the info pane, stepping through the
// comparison's changes, ignoring whitespace in it and comparing the
// selected commit with its parent. The window keeps its frame under the
// key it is made with. Main thread only.
class Keel2BaseRepoWindowController : public RepositoryWindowController, public HasKeel2ViewController {
  Q_OBJECT

 public:
  static inline const QString kShowInfoCommand = QStringLiteral("showInfo");
  static inline const QString kToggleInfoCommand = QStringLiteral("toggleInfo");
  static inline const QString kNavUpOrDownCommand = QStringLiteral("navUpOrDown");
  static inline const QString kCompare2ChangesetsCommand = QStringLiteral("compare2Changesets");
  static constexpr QSize kContentSize{1200, 760};
  static constexpr int kSidebarWidth = 280;  // px, until the user moves the divider

  Keel2BaseRepoWindowController(QString frameKey, std::optional<QString> tabbingIdentifier,
                                QObject* parent = nullptr);
  ~Keel2BaseRepoWindowController() override;

  Keel2BaseRepoWindow* repositoryWindow() const;
  MainSplitViewController* mainSplitViewController() const;
  MainTabViewController* mainTabViewController() const;
  DiffToolViewController* diffToolViewController() const;
  // The compare view of the main tabs' comparison.
  Keel2ViewController* keel2ViewController() const override;

  // The info pane is the main split's last item; nothing without one.
  void showInfo();
  void toggleInfo();
  bool isInfoCollapsed() const;
  // Segment 0 steps to the previous change of the comparison, 1 to the
  // next; any other segment, or no comparison, does nothing.
  void navUpOrDown(int segment);
  // Flips the comparison's whitespace switch and loads the file again.
  void toggleIgnoreWhitespace();
  // Pairs the selected commit with its parent (or its neighbour) in the
  // sidebar's history; nothing without a sidebar.
  void compare2Changesets();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildContent();
  void addCommands();

  QString m_frameKey;
  std::shared_ptr<DiffTextContainerViewController> m_container;
};

}  // namespace vantry
