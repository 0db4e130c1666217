#include "platform/ui/commands/CommandRouter.h"

#include "platform/ui/commands/Modifiers.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QVariant>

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
  connect(qApp, &QApplication::focusChanged, this, [this] { revalidateToolbars(); });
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
  const QString command = commandOf(action);
  if (command.isEmpty()) return;
  const CommandItemState state = validate(Command{command, action->data(), currentModifiers()}, from);
  action->setEnabled(state.enabled);
  if (state.checkState) {
    action->setCheckable(true);
    action->setChecked(*state.checkState == Qt::Checked);
  }
  if (state.title) action->setText(*state.title);
}

void CommandRouter::addKeyEquivalents(QWidget* window, const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    if (commandOf(action).isEmpty() || action->shortcut().isEmpty()) continue;
    // A window's action keeps its key for the whole window, ahead of the
    // key press itself (Qt's shortcuts).
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
  }
  if (!std::exchange(m_matchesKeyEquivalents, true)) qApp->installEventFilter(this);
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
  // Qt asks the focus widget whether it overrides a key before it matches
  // the shortcuts: the moment to bring the window's commands up to date.
  if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget != startOf(nullptr)) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
  for (QAction* action : widget->window()->actions()) {
    if (action->shortcut() == pressed && !commandOf(action).isEmpty()) validateAction(action, widget);
  }
  return false;
}

void CommandRouter::watch(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* action : menu->actions()) validateAction(action);
  });
}

void CommandRouter::watch(QToolBar* toolbar) {
  m_toolbars.emplace_back(toolbar);
  revalidateToolbars();
}

void CommandRouter::revalidateToolbars() {
  std::erase_if(m_toolbars, [](const QPointer<QToolBar>& toolbar) { return toolbar.isNull(); });
  for (const auto& toolbar : m_toolbars) {
    // A toolbar's items validate against its own window's chain, whichever
    // window is active.
    QWidget* window = toolbar->window();
    QWidget* from = window->focusWidget() ? window->focusWidget() : window;
    for (QAction* action : toolbar->actions()) validateAction(action, from);
  }
}

}  // namespace platform::ui
