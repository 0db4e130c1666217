/*
 * Climbs from a widget's window through the windows of its parents until one implements the link.
 */
#include "GitKit/difftext/RepositoryWindowLink.h"

#include <QWidget>

namespace vantry {

RepositoryWindowLink* repositoryWindowLink(const QWidget* widget) {
  for (QWidget* window = widget ? widget->window() : nullptr; window;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
    // The cross-cast works because RepositoryWindowLink is polymorphic without being a QWidget.
    if (auto* link = dynamic_cast<RepositoryWindowLink*>(window)) return link;
  }
  return nullptr;
}

}  // namespace vantry
