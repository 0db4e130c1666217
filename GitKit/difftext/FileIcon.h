#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vantry {

// The icon of a local file: the desktop's icon of the file when one exists
// at `path`, else the icon of the type its extension names, else the
// generic document icon. A folder gets the folder icon.
QIcon fileIcon(const QString& path);
// The generic document icon, for anything that is no local file.
QIcon genericDataIcon();

// `image` over a one-pixel halo of its own shape in black at `opacity`: the
// soft shadow that sets an icon off from any background.
QPixmap withShadow(const QPixmap& image, double opacity);

}  // namespace vantry
