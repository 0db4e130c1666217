#include "Keel2Kit/difftool/DiffToolWindow.h"

#include "Keel2Kit/difftool/DiffToolSplitViewController.h"
#include "platform/ui/commands/Modifiers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace vantry {

namespace {

bool isModifierKey(int key) {
  return key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta;
}

}  // namespace

DiffToolWindow::DiffToolWindow(QWidget* parent)
    : RepositoryWindow(parent),
      m_toolbar(new QToolBar(this)),
      m_split(new DiffToolSplitViewController(this)) {
  setObjectName(QStringLiteral("DiffToolWindow"));
  setWindowFlag(Qt::Window);
  m_toolbar->setObjectName(QStringLiteral("DiffToolToolbar"));
  m_toolbar->setMovable(false);
  m_toolbar->setFloatable(false);
  m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolbar);
  layout->addWidget(m_split, 1);
  // Modifier keys go to the focus widget, not to the window: they are seen
  // on their way to any widget of this window.
  qApp->installEventFilter(this);
}

DiffToolWindow::~DiffToolWindow() { qApp->removeEventFilter(this); }

bool DiffToolWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key event goes up from the focus widget to the window; it counts
    // once, where it starts.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget == receiver && widget->window() == this && !key->isAutoRepeat() && isModifierKey(key->key())) {
      // The event's modifiers are those before its own key changed them:
      // the Option key's own press or release says the rest.
      const bool held = key->key() == Qt::Key_Alt ? event->type() == QEvent::KeyPress
                                                  : platform::ui::isOptionHeld(key->modifiers());
      m_isOptionKeyPressed.send(held);
    }
  }
  return RepositoryWindow::eventFilter(watched, event);
}

}  // namespace vantry
