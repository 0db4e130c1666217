#include "platform/ui/commands/CommandRouter.h"

#include "platform/ui/commands/Modifiers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform::ui {

namespace {
constexpr const char* kCommandProperty = "vantryCommand";
constexpr const char* kWindowResponderProperty = "vantryWindowResponder";
}  // namespace

CommandRouter& CommandRouter::shared() {
  static CommandRouter* router = new CommandRouter();  // lives as long as the process
  return *router;
}

CommandRouter::CommandRouter() {
  // Not inside the change: the focus also moves while a window is being
  // destroyed, when its toolbars are half gone though still pointed at.
  connect(qApp, &QApplication::focusChanged, this, [this] { scheduleToolbarRevalidation(); });
  // A window that comes forward with nothing in it focused moves no focus.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { scheduleToolbarRevalidation(); });
}

void CommandRouter::scheduleToolbarRevalidation() {
  if (std::exchange(m_isToolbarRevalidationPending, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_isToolbarRevalidationPending = false;
        revalidateToolbars();
      },
      Qt::QueuedConnection);
}

void CommandRouter::setWindowResponder(QWidget* window, Responder* responder) {
  window->setProperty(kWindowResponderProperty,
                      responder ? QVariant::fromValue(static_cast<void*>(responder)) : QVariant());
}

Responder* CommandRouter::windowResponder(const QWidget* window) {
  if (!window) return nullptr;
  return static_cast<Responder*>(window->property(kWindowResponderProperty).value<void*>());
}

QWidget* CommandRouter::startOf(QWidget* from) {
  if (from) return from;
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return QApplication::activeWindow();
}

std::vector<Responder*> CommandRouter::chain(QWidget* from) const {
  std::vector<Responder*> links;
  QWidget* start = startOf(from);
  QWidget* window = start ? start->window() : nullptr;
  for (QWidget* widget = start; widget; widget = widget->parentWidget()) {
    if (auto* responder = dynamic_cast<Responder*>(widget)) links.push_back(responder);
    if (widget == window) break;
  }
  for (Responder* link = windowResponder(window); link; link = link->nextResponder()) links.push_back(link);
  if (m_applicationDelegate) links.push_back(m_applicationDelegate);
  return links;
}

Responder* CommandRouter::target(const QString& command, QWidget* from) const {
  for (Responder* link : chain(from))
    if (link->handles(command)) return link;
  return nullptr;
}

bool CommandRouter::send(const Command& command, QWidget* from) {
  Responder* link = target(command.name, from);
  if (!link) return false;
  link->perform(command);
  return true;
}

CommandItemState CommandRouter::validate(const Command& command, QWidget* from,
                                         CommandItemState initial) const {
  Responder* link = target(command.name, from);
  if (!link) {
    initial.enabled = false;
    return initial;
  }
  link->validate(command, initial);
  return initial;
}

QAction* CommandRouter::makeAction(const QString& command, const QString& title, QObject* parent,
                                   const QKeySequence& shortcut) {
  auto* action = new QAction(title, parent);
  action->setProperty(kCommandProperty, command);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, [this, action] {
    send(Command{commandOf(action), action->data(), currentModifiers()});
  });
  return action;
}

QString CommandRouter::commandOf(const QAction* action) {
  return action->property(kCommandProperty).toString();
}

void CommandRouter::validateAction(QAction* action, QWidget* from) const {
  validateAction(action, from, currentModifiers());
}

void CommandRouter::validateAction(QAction* action, QWidget* from, Qt::KeyboardModifiers modifiers) const {
  const QString command = commandOf(action);
  if (command.isEmpty()) return;
  const CommandItemState state = validate(Command{command, action->data(), modifiers}, from);
  action->setEnabled(state.enabled);
  if (state.checkState) {
    action->setCheckable(true);
    action->setChecked(*state.checkState == Qt::Checked);
  }
  if (state.title) action->setText(*state.title);
}

namespace {

// `menu` and its submenus.
void collectMenus(QMenu* menu, QList<QMenu*>& into) {
  into.append(menu);
  for (QAction* action : menu->actions())
    if (QMenu* submenu = action->menu()) collectMenus(submenu, into);
}

// The widget a menu of `window`'s bar validates from: the window's focus
// widget, or the window itself while nothing in it has focus.
QWidget* focusOf(QWidget* window) { return window->focusWidget() ? window->focusWidget() : window; }

}  // namespace

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
  // Qt asks the focus widget whether it overrides a key before it matches
  // the shortcuts: the moment to bring the window's commands up to date.
  if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget != startOf(nullptr)) return false;
  // Every item with a key, not only the one the key names: Qt matches a
  // shifted key (Ctrl++ typed as Ctrl+Shift+=) in more than one spelling.
  validateKeyedActions(widget);
  return false;
}

void CommandRouter::validateKeyedActions(QWidget* focus) {
  std::erase_if(m_menuBars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
  QWidget* window = focus->window();
  // Asked of the display server once for all the items, not once for each.
  const Qt::KeyboardModifiers modifiers = currentModifiers();
  for (const auto& bar : m_menuBars) {
    if (bar->window() != window) continue;
    for (const QMenu* menu : menusOf(bar)) {
      for (QAction* action : menu->actions())
        if (!action->shortcut().isEmpty() && !commandOf(action).isEmpty())
          validateAction(action, focus, modifiers);
    }
  }
}

void CommandRouter::watch(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* action : menu->actions()) validateAction(action);
  });
}

void CommandRouter::watch(QMenuBar* bar) {
  m_menuBars.emplace_back(bar);
  for (QMenu* menu : menusOf(bar)) {
    connect(menu, &QMenu::aboutToShow, this, [this, bar = QPointer<QMenuBar>(bar), menu] {
      if (!bar) return;
      for (QAction* item : menu->actions()) validateAction(item, focusOf(bar->window()));
    });
  }
  if (!std::exchange(m_matchesKeys, true)) qApp->installEventFilter(this);
}

QList<QMenu*> CommandRouter::menusOf(QMenuBar* bar) {
  QList<QMenu*> menus;
  for (QAction* action : bar->actions())
    if (QMenu* menu = action->menu()) collectMenus(menu, menus);
  return menus;
}

void CommandRouter::validateMenuBar(QMenuBar* bar) const {
  // A screen reader and a global menu read the items without opening them.
  QWidget* from = focusOf(bar->window());
  const Qt::KeyboardModifiers modifiers = currentModifiers();
  for (const QMenu* menu : menusOf(bar))
    for (QAction* item : menu->actions()) validateAction(item, from, modifiers);
}

void CommandRouter::watch(QToolBar* toolbar) {
  m_toolbars.emplace_back(toolbar);
  revalidateToolbars();
}

void CommandRouter::revalidateToolbars() {
  std::erase_if(m_menuBars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
  for (const auto& bar : m_menuBars) validateMenuBar(bar);
  std::erase_if(m_toolbars, [](const QPointer<QToolBar>& toolbar) { return toolbar.isNull(); });
  for (const auto& toolbar : m_toolbars) {
    // A toolbar's items validate against its own window's chain, whichever
    // window is active.
    QWidget* from = focusOf(toolbar->window());
    for (QAction* action : toolbar->actions()) validateAction(action, from);
  }
}

}  // namespace platform::ui
