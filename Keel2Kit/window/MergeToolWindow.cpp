#include "Keel2Kit/window/MergeToolWindow.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace vantry {

namespace {

bool isModifierKey(int key) {
  return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta;
}

}  // namespace

MergeToolWindow::MergeToolWindow(QWidget* parent) : QMainWindow(parent) {
  // Modifier keys go to the focus widget, not to the window: they are seen
  // on their way to any widget of this window.
  qApp->installEventFilter(this);
  // There is no menu bar to carry the save command's key.
  auto* save = new QShortcut(QKeySequence::Save, this);
  connect(save, &QShortcut::activated, this, [this] {
    platform::ui::CommandRouter::shared().send({kSaveDocumentCommand, {}, {}}, this);
  });
}

MergeToolWindow::~MergeToolWindow() { qApp->removeEventFilter(this); }

Keel2ViewController* MergeToolWindow::keel2ViewController() const {
  return qobject_cast<Keel2ViewController*>(centralWidget());
}

bool MergeToolWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key event goes up from the focus widget to the window; it counts
    // once, where it starts.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget == receiver && widget->window() == this && !key->isAutoRepeat() && isModifierKey(key->key())) {
      // The event's modifiers are those before its own key changed them
      // (and the window system's state may not have caught up yet): the
      // Option key's own press or release says the rest.
      const bool held = key->key() == Qt::Key_Alt ? event->type() == QEvent::KeyPress
                                                  : platform::ui::isOptionHeld(key->modifiers());
      m_isOptionKeyPressed.send(held);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vantry
