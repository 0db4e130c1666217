#include "Keel2Kit/difftool/DiffToolWindow.h"

#include "Keel2Kit/difftool/DiffToolSplitViewController.h"
#include "Keel2Kit/difftool/KitToolbar.h"
#include "platform/ui/commands/Modifiers.h"

#include <QApplication>
#include <QToolBar>
#include <QVBoxLayout>

namespace vantry {

DiffToolWindow::DiffToolWindow(QWidget* parent)
    : RepositoryWindow(parent),
      m_toolbar(new QToolBar(this)),
      m_split(new DiffToolSplitViewController(this)) {
  setObjectName(QStringLiteral("DiffToolWindow"));
  setWindowFlag(Qt::Window);
  m_toolbar->setObjectName(QStringLiteral("DiffToolToolbar"));
  kitToolbar::installAtTop(*this, *m_toolbar)->addWidget(m_split, 1);
  // Modifier keys go to the focus widget, not to the window: they are seen
  // on their way to any widget of this window.
  qApp->installEventFilter(this);
}

DiffToolWindow::~DiffToolWindow() { qApp->removeEventFilter(this); }

bool DiffToolWindow::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> held = platform::ui::optionKeyAfter(watched, event, this))
    m_isOptionKeyPressed.send(*held);
  return RepositoryWindow::eventFilter(watched, event);
}

}  // namespace vantry
