/*
 * Turns symbol names into icons that take the text colour of the current palette. A name is looked
 * up first among the SVG pictures held here, then in a table of icon theme names; either way the
 * result is wrapped in an engine that keeps only the shape and colours it at each painting.
 * Pictures of our own are rendered once at several sizes and cached, while theme icons need the
 * search paths and theme name set up first, which ensureIconTheme does once. Callers with a colour
 * of their own use drawTinted, and themeIcon hands out theme icons untinted.
 */
#include "platform/ui/appearance/Icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>

namespace platform::ui {

namespace {

// A remote's cloud, outlined and filled.
const char* const kCloud =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4.5 12.5h7.3a2.7 2.7 0 0 0 .3-5.4 4 4 0 0 0-7.6-1A3.2 3.2 0 0 0 4.5 12.5z" fill="none" stroke="#000" stroke-width="1.1" stroke-linejoin="round"/></svg>)";
const char* const kCloudFill =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4.5 13h7.3a3.2 3.2 0 0 0 .6-6.3 4.5 4.5 0 0 0-8.6-1A3.7 3.7 0 0 0 4.5 13z"/></svg>)";

// From our symbol names to icon theme names. Several symbols may share one theme icon, as "folder"
// and "folder.fill" do, so the filled and plain forms then look the same. A symbol listed in
// ownPictures never gets as far as this table in icon().
const QHash<QString, QString>& themeNames() {
  static const QHash<QString, QString> names = {
      {QStringLiteral("chevron.left"), QStringLiteral("arrow-left")},
      {QStringLiteral("chevron.right"), QStringLiteral("arrow-right")},
      {QStringLiteral("chevron.down"), QStringLiteral("arrow-down")},
      {QStringLiteral("chevron.up"), QStringLiteral("arrow-up")},
      {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("document-swap")},
      {QStringLiteral("arrow.2.squarepath"), QStringLiteral("view-refresh")},
      {QStringLiteral("arrow.uturn.left.circle.fill"), QStringLiteral("edit-undo")},
      {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("media-playback-start")},
      {QStringLiteral("checkmark.circle.fill"), QStringLiteral("dialog-ok")},
      {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear")},
      {QStringLiteral("person.fill"), QStringLiteral("user-identity")},
      {QStringLiteral("folder"), QStringLiteral("folder")},
      {QStringLiteral("folder.fill"), QStringLiteral("folder")},
      // The theme's text-x-generic is lines of text at small sizes, no page.
      {QStringLiteral("doc.fill"), QStringLiteral("document-open")},
      {QStringLiteral("clipboard.fill"), QStringLiteral("edit-paste")},
      {QStringLiteral("text.justify.left"), QStringLiteral("format-justify-left")},
      {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("view-filter")},
      {QStringLiteral("line.3.horizontal.decrease.circle.fill"), QStringLiteral("view-filter")},
      {QStringLiteral("rectangle.split.2x1"), QStringLiteral("view-split-left-right")},
      {QStringLiteral("arrow.triangle.capsulepath"), QStringLiteral("media-playlist-repeat")},
      {QStringLiteral("arrow.down.doc"), QStringLiteral("document-import")},
      {QStringLiteral("plus"), QStringLiteral("list-add")},
      {QStringLiteral("textformat"), QStringLiteral("font")},
      {QStringLiteral("highlighter"), QStringLiteral("draw-highlight")},
      {QStringLiteral("arrow.up.doc"), QStringLiteral("document-export")},
      {QStringLiteral("BranchSymbol"), QStringLiteral("branch")},
      {QStringLiteral("tag"), QStringLiteral("tag")},
      {QStringLiteral("signpost.right.fill"), QStringLiteral("go-jump")},
      {QStringLiteral("magnifyingglass.circle.fill"), QStringLiteral("edit-find")},
      {QStringLiteral("folder.circle"), QStringLiteral("folder-git")},
      {QStringLiteral("Everything"), QStringLiteral("view-list-tree")},
  };
  return names;
}

// The leading sidebar's picture, mirrored.
const char* const kSidebarRight =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path transform="matrix(-1 0 0 1 16 0) " fill-rule="evenodd" d="M2.5 2h11A1.5 1.5 0 0 1 15 3.5v9a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 1 12.5v-9A1.5 1.5 0 0 1 2.5 2zM2 3.5v9a.5.5 0 0 0 .5.5H6V3H2.5a.5.5 0 0 0-.5.5zM7 3v10h6.5a.5.5 0 0 0 .5-.5v-9a.5.5 0 0 0-.5-.5zM3 4.5h2v1H3zm0 2h2v1H3z"/></svg>)";

// Drawn on a 16-unit grid in black; tinting gives them their colour.
const QHash<QString, QByteArray>& ownPictures() {
  // An entry here wins over one in themeNames. Only the opacity of a picture survives tinting, so
  // a second colour inside one would be lost; details within a filled shape are cut out as holes
  // instead, which is what fill-rule="evenodd" is for.
  static const QHash<QString, QByteArray>
      pictures =
          {
              {QStringLiteral("a.square.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M3 1h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2zm3.9 3L4 12h1.8l.7-2h3l.7 2H12L9.1 4zm1.1 1.9L9 8.5H7z"/></svg>)"},
              {QStringLiteral("b.square.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M3 1h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2zm2 3v8h3.6c1.6 0 2.6-.9 2.6-2.2 0-1-.6-1.7-1.5-1.9.7-.3 1.1-.9 1.1-1.7C10.8 4.8 9.9 4 8.4 4zm1.7 1.4h1.5c.6 0 1 .3 1 .9s-.4.9-1 .9H6.7zm0 3.1h1.7c.7 0 1.1.4 1.1 1s-.4 1-1.1 1H6.7z"/></svg>)"},
              // The theme's checkmark and question emblems are badges, its
              // close icon a ring: none reads as a bare glyph.
              {QStringLiteral("checkmark"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M2.8 8.6l3.4 3.4 7-8" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
              {QStringLiteral("xmark"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4 4l8 8M12 4l-8 8" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round"/></svg>)"},
              {QStringLiteral("questionmark.circle.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 1a7 7 0 1 0 0 14A7 7 0 1 0 8 1zM5.5 6.3C5.5 4.7 6.6 3.6 8 3.6c1.5 0 2.6 1 2.6 2.4 0 1.2-.7 1.8-1.5 2.3-.4.3-.2.5-.2 1.3H7.2c0-1.1.1-1.7 1-2.3.6-.4.8-.7.8-1.3 0-.5-.4-.9-1-.9s-.9.5-.9 1.2zM7 11.65a1.05 1.05 0 1 0 2.1 0a1.05 1.05 0 1 0-2.1 0z"/></svg>)"},
              {QStringLiteral("triangle.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M8 2l7 12H1z"/></svg>)"},
              {QStringLiteral("rectangle.split.2x1.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 3.5A1.5 1.5 0 0 1 2.5 2h5v12h-5A1.5 1.5 0 0 1 1 12.5zM8.5 2h5A1.5 1.5 0 0 1 15 3.5v9a1.5 1.5 0 0 1-1.5 1.5h-5z"/></svg>)"},
              {QStringLiteral("rectangle.split.3x1.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 3.5A1.5 1.5 0 0 1 2.5 2H5v12H2.5A1.5 1.5 0 0 1 1 12.5zM6 2h4v12H6zm5 0h2.5A1.5 1.5 0 0 1 15 3.5v9a1.5 1.5 0 0 1-1.5 1.5H11z"/></svg>)"},
              {QStringLiteral("rectangle.split.3x1"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M2.5 2h11A1.5 1.5 0 0 1 15 3.5v9a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 1 12.5v-9A1.5 1.5 0 0 1 2.5 2zM2 3.5V12.5a.5.5 0 0 0 .5.5H5V3H2.5a.5.5 0 0 0-.5.5zM6 3v10h4V3zm5 0v10h2.5a.5.5 0 0 0 .5-.5v-9a.5.5 0 0 0-.5-.5z"/></svg>)"},
              {QStringLiteral("sidebar.leading"), R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M2.5 2h11A1.5 1.5 0 0 1 15 3.5v9a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 1 12.5v-9A1.5 1.5 0 0 1 2.5 2zM2 3.5v9a.5.5 0 0 0 .5.5H6V3H2.5a.5.5 0 0 0-.5.5zM7 3v10h6.5a.5.5 0 0 0 .5-.5v-9a.5.5 0 0 0-.5-.5zM3 4.5h2v1H3zm0 2h2v1H3z"/></svg>)"},
              {QStringLiteral("sidebar.right"), kSidebarRight},
              {QStringLiteral("chevron.compact.right"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M6 1.5l4 6.5-4 6.5" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
              // The theme draws its arrows as chevrons; these have a shaft.
              {QStringLiteral("arrow.up"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M8 14V2.8M3.5 7.3L8 2.8l4.5 4.5" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
              {QStringLiteral("arrow.down"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M8 2v11.2M3.5 8.7L8 13.2l4.5-4.5" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
              {QStringLiteral("arrow.left"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M14 8H2.8M7.3 3.5L2.8 8l4.5 4.5" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
              {QStringLiteral("arrow.right"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M2 8h11.2M8.7 3.5L13.2 8l-4.5 4.5" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
              {QStringLiteral("rectangle.stack.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4.5 1h7a.5.5 0 0 1 0 1h-7a.5.5 0 0 1 0-1zM3 3h10a.5.5 0 0 1 0 1H3a.5.5 0 0 1 0-1zM2.5 5h11A1.5 1.5 0 0 1 15 6.5v6a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 1 12.5v-6A1.5 1.5 0 0 1 2.5 5z"/></svg>)"},
              {QStringLiteral("fossil.shell.fill"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M8 1.5c3.9 0 7 2.9 7 6.6 0 1.3-.6 2.3-1.7 2.9L10 13v1.5H6V13l-3.3-2C1.6 10.4 1 9.4 1 8.1 1 4.4 4.1 1.5 8 1.5zM7.6 3L7.6 12h.8L8.4 3zM4.6 3.9L6.6 12.2l.7-.2L5.3 3.7zM10.7 3.7L8.7 12l.7.2 2-8.3zM2.5 6.3L5.8 12.4l.6-.4L3.1 5.9zM12.9 5.9L9.6 12l.6.4 3.3-6.1z"/></svg>)"},
              {QStringLiteral("doc"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4.5 1.5h4.8l3.7 3.7v8.3a1 1 0 0 1-1 1h-7.5a1 1 0 0 1-1-1v-11a1 1 0 0 1 1-1zM9.3 1.5v3.7h3.7" fill="none" stroke="#000" stroke-width=".8" stroke-linejoin="round"/></svg>)"},
              {QStringLiteral("rectangle.dashed"),
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="1.5" y="2.5" width="13" height="11" rx="1.5" fill="none" stroke="#000" stroke-dasharray="2 1.5"/></svg>)"},
              {QStringLiteral("cloud"), kCloud},
              {QStringLiteral("cloud.fill"), kCloudFill},
          };
  return pictures;
}

// Without a desktop's platform theme (offscreen, bare X sessions) Qt knows
// neither a theme nor where themes live: look in the data folders and fall
// back to the theme that install-deps puts in place.
void ensureIconTheme() {
  // The initialiser of a static runs once, so the theme is chosen at the first call that needs one
  // and is not looked at again here.
  static const bool once = [] {
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
      const QString icons = data + QStringLiteral("/icons");
      // Appended, so the paths Qt already had are searched first and none is listed twice.
      if (!paths.contains(icons)) paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    // "hicolor" is the bare base theme that others fall back on, so it counts as having no theme.
    // A theme the desktop did name is kept, and "breeze" then only fills in the icons it lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
      QIcon::setThemeName(QStringLiteral("breeze"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    return true;
  }();
  (void)once;
}

// A symbol as a mask in the text colour of the palette it is painted in,
// looked up at each painting, so that a button's symbol follows the
// appearance. Painters that tint it themselves use only its opacity.
class MaskIconEngine : public QIconEngine {
 public:
  explicit MaskIconEngine(QIcon source) : m_source(std::move(source)) {}

  // The rect is in logical units, so the device's pixel ratio goes along to keep the symbol sharp:
  // 16 by 16 at ratio 2 asks for 32 by 32 pixels. A painter without a device counts as ratio 1.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
  }

  // No device is known here, so the ratio is 1; paint() passes the real one.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // Both paint() and pixmap() come through here, so the colouring is done in one place.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // Always asks for the normal mode: a source may grey its own disabled pixmap, and that fading
    // would add to the disabled colour chosen below. The on or off state is passed on, as it may
    // select another shape.
    const QPixmap mask = m_source.pixmap(size, scale, QIcon::Normal, state);
    // Selected and active modes share the colour of the normal one; only disabled differs.
    const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    // The palette is read at each call and not kept, so an icon made under the light palette is
    // drawn in the dark one's text colour after a switch, without being made again.
    return Icons::tinted(mask, QGuiApplication::palette().color(group, QPalette::WindowText));
  }

  // Tinting leaves the size alone, so the source answers for both size queries.
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return m_source.actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return m_source.availableSizes(mode, state);
  }
  // The caller owns the copy. The source icon is shared implicitly, so no pixmaps are duplicated.
  QIconEngine* clone() const override { return new MaskIconEngine(m_source); }

 private:
  // The untinted icon; its colours are never shown through this engine, just its opacity.
  QIcon m_source;
};

}  // namespace

// Empty for a symbol that is not in the table, which icon() takes as unknown.
QString Icons::themeName(const QString& symbol) { return themeNames().value(symbol); }

bool Icons::isOwn(const QString& symbol) { return ownPictures().contains(symbol); }

// Gives a null icon for a symbol found in neither table and for one whose theme icon is not
// installed, so callers can test isNull().
QIcon Icons::icon(const QString& symbol) {
  QIcon source;
  if (isOwn(symbol)) {
    source = ownIcon(symbol);
  } else {
    const QString name = themeName(symbol);
    if (name.isEmpty()) return {};
    // Must come before fromTheme, which searches with the paths and theme name set at that moment.
    // Own pictures skip this step, as they need no theme.
    ensureIconTheme();
    source = QIcon::fromTheme(name);
  }
  // Checked before wrapping: an icon built on a MaskIconEngine does not report itself null, even
  // when the source inside it is empty.
  if (source.isNull()) return {};
  // The QIcon takes ownership of the engine.
  return QIcon(new MaskIconEngine(std::move(source)));
}

// The names are in order of preference: the first one the theme has is returned, with its name so
// the caller knows which it was. The icon keeps the theme's colours. When none is found, both the
// icon and the name are empty.
std::pair<QIcon, QString> Icons::themeIcon(const QStringList& names) {
  ensureIconTheme();
  for (const QString& name : names)
    if (QIcon::hasThemeIcon(name)) return {QIcon::fromTheme(name), name};
  return {};
}

// The picture in black, untinted. An unknown symbol reaches fromSvg as empty bytes and comes back
// as transparent pixmaps, not as a null icon, so icon() asks isOwn first.
QIcon Icons::ownIcon(const QString& symbol) { return fromSvg(ownPictures().value(symbol)); }

QIcon Icons::fromSvg(const QByteArray& svg) {
  // Every window asks for the same few pictures, each drawn at six sizes.
  // Pixmaps live on the main thread only, so this cache does too.
  static QHash<QByteArray, QIcon> drawn;
  // The key is the whole SVG text, so the same picture under two symbol names is drawn once.
  // Entries are never dropped, which suits a fixed set of pictures but would grow with SVG made on
  // the fly.
  if (const auto found = drawn.constFind(svg); found != drawn.constEnd()) return *found;
  QSvgRenderer renderer(svg);
  QIcon icon;
  // Up to the large symbols of the placeholders, so that none is scaled up.
  for (int size : {16, 22, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, and whatever stays opaque here would show up in the
    // tinted mask.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Stretches the picture's view box over the whole pixmap: one unit of a 16-unit grid is 1
    // pixel at size 16 and 8 pixels at 128.
    renderer.render(&painter);
    // Ends the painting before the pixmap is copied into the icon; a pixmap should not be shared
    // while a painter is active on it.
    painter.end();
    icon.addPixmap(pixmap);
  }
  drawn.insert(svg, icon);
  return icon;
}

// Returns the shape of `image` filled with `colour`: each pixel keeps its opacity and loses its
// own colour. Size and pixel ratio stay those of the image.
QPixmap Icons::tinted(const QPixmap& image, const QColor& colour) {
  // There is nothing to paint on in a pixmap of no size, so a null image gives a null result,
  // which drawTinted checks for.
  if (image.isNull()) return {};
  QPixmap result(image.size());
  // Set before the painter is opened, so that it works in logical units and the image, which has
  // the same ratio, lands pixel on pixel.
  result.setDevicePixelRatio(image.devicePixelRatio());
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.drawPixmap(0, 0, image);
  // SourceIn keeps the new colour only as far as the pixels below are opaque: with an opaque
  // colour, a half transparent edge pixel becomes that colour at half opacity, and an empty one
  // stays empty. The image must therefore be drawn first.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // The rectangle is in logical units like the painter: a pixmap of 32 by 32 pixels at ratio 2 is
  // filled with one of 16 by 16.
  painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), colour);
  return result;
}

// Works on any icon, including those from icon(): the colour they were given from the palette is
// replaced by `colour`, so they are not tinted twice over.
void Icons::drawTinted(QPainter& painter, const QRectF& rect, const QIcon& icon, const QColor& colour) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Rounded up, as icons are asked for in whole units: a width of 15.2 asks for 16 and is then
  // scaled slightly down, where 15 would have to be scaled up and blur.
  const QSize size(int(std::ceil(rect.width())), int(std::ceil(rect.height())));
  const QPixmap pixmap = tinted(icon.pixmap(size, ratio), colour);
  // The empty source rectangle stands for the whole pixmap, which is stretched to fill `rect`.
  // Nothing is drawn for a null icon.
  if (!pixmap.isNull()) painter.drawPixmap(rect, pixmap, QRectF());
}

}  // namespace platform::ui
