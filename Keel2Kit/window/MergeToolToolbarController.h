#pragma once

#include "Keel2Core/compare/Panes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMenu;
class QToolBar;
class QWidget;

namespace vantry {

class ChangeSummaryToolbarItem;
class Keel2ViewController;
class MergeToolWindowController;
class TrackingSegmentedControl;

// The toolbar of a merge window: the "choose" control (take the left or
// the right side into the merged result; both with Option), the "nav"
// control (previous or next conflict; change with Option), the change
// summary and, in the git mergetool window, buttons for the merged file's
// history and its repository. It names the items, makes each once, and
// forwards the controls' clicks to the window's compare view. The "choose"
// control is enabled while the merged result's selection lies in a change.
// Main thread only.
class MergeToolToolbarController : public QObject {
  Q_OBJECT

 public:
  static inline const QString kChoose = QStringLiteral("choose");
  static inline const QString kNav = QStringLiteral("nav");
  static inline const QString kChangeSummary = QStringLiteral("changeSummary");
  static inline const QString kFileHistory = QStringLiteral("fileHistory");
  static inline const QString kRepo = QStringLiteral("repo");
  static inline const QString kFlexibleSpace = QStringLiteral("flexibleSpace");
  static inline const QString kSpace = QStringLiteral("space");
  // The commands the buttons send along the command chain.
  static inline const QString kOpenFileHistory = QStringLiteral("openFileHistory");
  static inline const QString kOpenRepositoryDocument = QStringLiteral("openRepositoryDocument");

  static constexpr int kChooseSegmentWidth = 28;
  static constexpr int kNavSegmentWidth = 34;

  explicit MergeToolToolbarController(QObject* parent = nullptr);
  ~MergeToolToolbarController() override;

  // The window it serves (not owned; its owner outlives this controller or
  // clears it first). Setting it follows the window's merged-result
  // selection for the "choose" control.
  MergeToolWindowController* windowController() const { return m_windowController; }
  void setWindowController(MergeToolWindowController* controller);

  QStringList defaultItemIdentifiers() const;
  QStringList allowedItemIdentifiers() const;
  // The item for an identifier: made on first request and the same widget
  // after; none for the spacers, for an unknown identifier, and for the
  // change summary, which populate() makes for its toolbar. A toolbar that
  // takes an item becomes its parent; the controller deletes only the items
  // no one took.
  QWidget* item(const QString& identifier);
  // The default items in a toolbar, spacers included, after a flexible
  // space that centres "choose", the toolbar's centred item; the change
  // summary of `view` takes its place among them, shown only while it has
  // something to say; the toolbar's window takes the keys of the choose
  // menus. Answers that summary.
  ChangeSummaryToolbarItem* populate(QToolBar& toolbar, Keel2ViewController* view);

  TrackingSegmentedControl* chooseControl() const { return m_choose; }
  TrackingSegmentedControl* navControl() const { return m_nav; }
  // The menu a "choose" segment offers (0 left, 1 right); none when the
  // control was made without a window.
  QMenu* chooseMenu(int segment) const;

  // A click on a segment, with or without Option held; the two-file
  // merge's "nav" control steps changes as if Option were held.
  void chooseSide(int segment, bool option);
  void navUpOrDown(int segment, bool option);
  // The "choose" control's enabled state from the merged result's selection.
  void updateToolbarItems();

 private:
  TrackingSegmentedControl* makeChooseControl();
  TrackingSegmentedControl* makeNavControl();
  QWidget* makeButton(const QString& symbol, const QString& command, const QString& toolTip);

  MergeToolWindowController* m_windowController = nullptr;
  QPointer<TrackingSegmentedControl> m_choose;
  QPointer<TrackingSegmentedControl> m_nav;
  SideArray<QPointer<QMenu>> m_chooseMenus;
  QMetaObject::Connection m_selectionConnection;
  // Every widget made, for deleting those that no toolbar took.
  std::vector<QPointer<QWidget>> m_made;
};

// The menu of the "choose" segment that takes from `side`; its items send
// the choose commands along the command chain.
QMenu* makeChooseMenu(Side side, QWidget* parent = nullptr);

}  // namespace vantry
