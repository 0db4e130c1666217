#include "UtilityKit/controls/Toolbar.h"

namespace vantry {

void Toolbar::setVisible(bool visible) {
  QToolBar::setVisible(visible);
  // Read back: what was asked for, not whether a hidden window shows it.
  m_visiblePublished = !isHidden();
  Q_EMIT visibilityPublished(m_visiblePublished);
}

}  // namespace vantry
