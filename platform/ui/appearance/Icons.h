#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>

class QPainter;

namespace platform::ui {

// The named symbols of the interface ("arrow.up", "folder.fill"): an icon of
// the desktop's icon theme (breeze when the desktop names none), or a picture
// of our own where the theme has none. Symbols are drawn as masks, tinted
// with the colour of the place they appear in; an icon painted as it is
// takes the text colour of the application's palette at that moment.
class Icons {
 public:
  // A null icon for a name that is neither mapped nor our own.
  static QIcon icon(const QString& symbol);
  // The freedesktop icon name of `symbol`, or empty when we draw it ourselves.
  static QString themeName(const QString& symbol);
  static bool isOwn(const QString& symbol);
  // The desktop theme's own icon of the first of `names` that it has
  // (file-type icons, drawn as they are, not tinted), with that name; a
  // null icon when it has none.
  static std::pair<QIcon, QString> themeIcon(const QStringList& names);
  // The same for one name: a full-colour icon of the theme, or null.
  static QIcon themeIcon(const QString& name) { return themeIcon(QStringList{name}).first; }
  // A picture of ours, drawn at every size a symbol is shown at, once for
  // the process. Main thread.
  static QIcon fromSvg(const QByteArray& svg);

  // `image` used as a mask: every pixel takes `colour`, keeping its own
  // opacity times the colour's.
  static QPixmap tinted(const QPixmap& image, const QColor& colour);
  // Draws `icon` tinted into `rect` of `painter`.
  static void drawTinted(QPainter& painter, const QRectF& rect, const QIcon& icon, const QColor& colour);

 private:
  static QIcon ownIcon(const QString& symbol);
};

}  // namespace platform::ui
