#pragma once

#include "platform/ui/commands/Responder.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace platform::ui {

// Sends commands along the responder chain: the focus widget, its parents up
// to its window, the window's controller, that controller's document, and
// last the application delegate. The first link that handles a command
// performs it; menus and toolbars ask the same link to validate their items,
// so an item is enabled exactly when sending it would reach someone.
// Main thread only.
class CommandRouter : public QObject {
  Q_OBJECT

 public:
  static CommandRouter& shared();

  // The last link of every chain; not owned, may be null.
  void setApplicationDelegate(Responder* delegate) { m_applicationDelegate = delegate; }
  Responder* applicationDelegate() const { return m_applicationDelegate; }

  // The link that follows a top-level window's widgets (its controller), or
  // null to remove it. Not owned: it must outlive the window or be removed.
  static void setWindowResponder(QWidget* window, Responder* responder);
  static Responder* windowResponder(const QWidget* window);

  // The chain from `from`, or, when it is null, from the focus widget of the
  // active window (the active window itself when nothing has focus).
  std::vector<Responder*> chain(QWidget* from = nullptr) const;
  Responder* target(const QString& command, QWidget* from = nullptr) const;

  // Performs `command` at its target; false when no link handles it.
  bool send(const Command& command, QWidget* from = nullptr);

  // The state an item for `command` shows: disabled when no link handles it,
  // else `initial` as the target's validation leaves it.
  CommandItemState validate(const Command& command, QWidget* from = nullptr,
                            CommandItemState initial = {}) const;

  // An action that sends `command` (with the action's data as its value) and
  // that `validateAction` updates.
  QAction* makeAction(const QString& command, const QString& title, QObject* parent,
                      const QKeySequence& shortcut = {});
  static QString commandOf(const QAction* action);
  void validateAction(QAction* action, QWidget* from = nullptr) const;

  // Validates the menu's actions each time before it shows.
  void watch(QMenu* menu);
  // The menu bar of a window, the one place that gives the window's
  // commands their keys. Its menus validate their items along the chain of
  // the bar's window each time before they show, and all its items are
  // validated, as toolbars are, after each move of the focus and each
  // change of the active window (not at once: the window's chain may not be
  // linked yet). A key one of its items
  // names goes to the item's command before the focus widget's own key
  // handling, which would take many of them (a text view's Ctrl+arrow word
  // moves), unless the focus widget claims the key as its own (a text view
  // its copy and undo keys): the items are validated along the focus
  // widget's chain as the key is matched, and while no link enables an
  // item its key goes on to the focus widget.
  void watch(QMenuBar* bar);
  // Validates the toolbar's actions now and after each move of the focus.
  void watch(QToolBar* toolbar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CommandRouter();
  void revalidateToolbars();
  void scheduleToolbarRevalidation();
  void validateKeyedActions(QWidget* focus);
  static QList<QMenu*> menusOf(QMenuBar* bar);
  void validateMenuBar(QMenuBar* bar) const;
  void validateAction(QAction* action, QWidget* from, Qt::KeyboardModifiers modifiers) const;
  static QWidget* startOf(QWidget* from);

  Responder* m_applicationDelegate = nullptr;
  std::vector<QPointer<QToolBar>> m_toolbars;
  std::vector<QPointer<QMenuBar>> m_menuBars;
  bool m_matchesKeys = false;
  bool m_isToolbarRevalidationPending = false;
};

}  // namespace platform::ui
