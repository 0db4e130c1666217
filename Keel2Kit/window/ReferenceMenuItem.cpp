/*
 * Makes a menu action that carries its source item and kind, escapes its title for Qt and takes
 * its first image from the same kind table as the menu entries.
 */
#include "Keel2Kit/window/ReferenceMenuItem.h"

#include "Keel2Kit/window/ReferenceControlMenu.h"
#include "platform/ui/appearance/Icons.h"

namespace vantry {

ReferenceMenuItem::ReferenceMenuItem(const QString& title, SelectedSourceItem selectedSourceItem,
                                     SourceListItem::Kind kind, QObject* parent)
    : QAction(menuText(title), parent), m_selectedSourceItem(std::move(selectedSourceItem)), m_kind(kind) {
  setCheckable(false);
  setImageName(ReferenceControlMenu::sourceListImage(kind));
}

void ReferenceMenuItem::setImageName(const QString& name) {
  // The name is kept whether or not an icon comes of it, so imageName() gives back what was set.
  m_imageName = name;
  setIcon(name.isEmpty() ? QIcon() : platform::ui::Icons::icon(name));
}

QString ReferenceMenuItem::menuText(const QString& title) {
  QString text = title;
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace vantry
