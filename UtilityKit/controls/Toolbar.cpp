#include "UtilityKit/controls/Toolbar.h"

#include "platform/ui/Localized.h"

#include <QToolButton>

namespace vantry {

Toolbar::Toolbar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
  // Qt's own button, made with the toolbar, shows only an arrow.
  if (auto* more =
          findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
    more->setAccessibleName(platform::ui::L("toolbar.more-items", "More toolbar items"));
}

void Toolbar::setVisible(bool visible) {
  QToolBar::setVisible(visible);
  // Read back: what was asked for, not whether a hidden window shows it.
  m_visiblePublished = !isHidden();
  Q_EMIT visibilityPublished(m_visiblePublished);
}

}  // namespace vantry
