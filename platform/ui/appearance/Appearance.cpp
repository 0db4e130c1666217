/*
 * Turns the stored light, dark or system setting into the application palette and reports when
 * darkness flips. The constructor, setMode, setDesktop and the desktop's own signal all end in
 * apply(), which picks a palette from m_mode, the desktop scheme and the palette saved at
 * construction. State is therefore updated before apply() is called, and apply() works everything
 * out anew at each call.
 */
#include "platform/ui/appearance/Appearance.h"

#include "platform/UserDefaults.h"
#include "platform/ui/appearance/PortalColorScheme.h"

#include <QApplication>
#include <QDBusConnection>

namespace platform::ui {

namespace {
const QString kModeKey = QStringLiteral("appearance");
}

// Built at the first call, in two steps: the constructor applies the setting with no desktop
// scheme, then setDesktop applies it again with the portal's answer. The portal object is a child
// of the appearance.
Appearance& Appearance::shared() {
  static Appearance* appearance = [] {
    auto* made = new Appearance(UserDefaults::standard());  // lives as long as the process
    made->setDesktop(new PortalColorScheme(QDBusConnection::sessionBus(), made));
    return made;
  }();
  return *appearance;
}

// m_systemPalette is filled in the initialiser list because apply() replaces the application
// palette; read any later, it could hold one of ours. With no stored setting the text is empty,
// which reads as system.
Appearance::Appearance(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_systemPalette(QApplication::palette()) {
  m_mode = modeFromRawValue(m_defaults.value(kModeKey).toString());
  apply();
}

void Appearance::setMode(Mode mode) {
  m_mode = mode;
  m_defaults.setValue(kModeKey, rawValue(mode));
  apply();
}

void Appearance::setDesktop(DesktopColorScheme* desktop) {
  if (desktop == m_desktop) return;
  if (m_desktop) disconnect(m_desktop, nullptr, this, nullptr);
  m_desktop = desktop;
  // The signal's argument is dropped: apply() asks preference() again, so the scheme must hold its
  // new value before it emits.
  if (desktop) connect(desktop, &DesktopColorScheme::preferenceChanged, this, &Appearance::apply);
  apply();
}

QPalette Appearance::systemChoice() const {
  const DesktopColorScheme::Preference preference =
      m_desktop ? m_desktop->preference() : DesktopColorScheme::Preference::none;
  if (preference == DesktopColorScheme::Preference::none) return m_systemPalette;
  const bool dark = preference == DesktopColorScheme::Preference::dark;
  // Keeps the desktop's own colours when they already agree. A dark preference over a light
  // desktop palette gives palette(true).
  return dark == isDark(m_systemPalette) ? m_systemPalette : palette(dark);
}

void Appearance::apply() {
  const QPalette chosen = m_mode == Mode::system ? systemChoice() : palette(m_mode == Mode::dark);
  const bool dark = isDark(chosen);
  // Set even when darkness stays the same, since the desktop's light palette and ours differ in
  // colour. Palette and m_dark are both in place before the signal, so slots read the new state.
  QApplication::setPalette(chosen);
  if (dark == m_dark) return;
  m_dark = dark;
  Q_EMIT changed(dark);
}

// Lightness runs from 0 to 255: our dark window (48, 49, 54) comes to 51, our light one (239, 239,
// 241) to 240.
bool Appearance::isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QPalette Appearance::palette(bool dark) {
  struct Roles {
    QColor window, windowText, base, alternateBase, text, button, highlight, highlightedText, placeholder,
        mid, dim;
  };
  // Filled by position, so both lists must keep the order of the fields in Roles.
  const Roles roles =
      dark ? Roles{QColor(48, 49, 54),    QColor(232, 232, 234), QColor(30, 31, 35),   QColor(38, 39, 44),
                   QColor(232, 232, 234), QColor(60, 61, 66),    QColor(61, 132, 230), QColor(255, 255, 255),
                   QColor(140, 140, 146), QColor(90, 90, 96),    QColor(120, 120, 126)}
           : Roles{QColor(239, 239, 241), QColor(29, 29, 31),    QColor(255, 255, 255), QColor(245, 245, 247),
                   QColor(29, 29, 31),    QColor(250, 250, 252), QColor(38, 110, 214),  QColor(255, 255, 255),
                   QColor(150, 150, 155), QColor(190, 190, 195), QColor(160, 160, 165)};
  QPalette palette;
  palette.setColor(QPalette::Window, roles.window);
  palette.setColor(QPalette::WindowText, roles.windowText);
  palette.setColor(QPalette::Base, roles.base);
  palette.setColor(QPalette::AlternateBase, roles.alternateBase);
  palette.setColor(QPalette::Text, roles.text);
  palette.setColor(QPalette::Button, roles.button);
  palette.setColor(QPalette::ButtonText, roles.text);
  palette.setColor(QPalette::Highlight, roles.highlight);
  palette.setColor(QPalette::HighlightedText, roles.highlightedText);
  palette.setColor(QPalette::PlaceholderText, roles.placeholder);
  palette.setColor(QPalette::ToolTipBase, roles.base);
  palette.setColor(QPalette::ToolTipText, roles.text);
  palette.setColor(QPalette::Mid, roles.mid);
  palette.setColor(QPalette::Dark, roles.dim);
  palette.setColor(QPalette::Link, roles.highlight);
  // The calls above set a role for all colour groups, so the disabled colours must come after them
  // or be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, roles.placeholder);
  return palette;
}

QString Appearance::rawValue(Mode mode) {
  switch (mode) {
    case Mode::system:
      return QStringLiteral("system");
    case Mode::light:
      return QStringLiteral("light");
    case Mode::dark:
      return QStringLiteral("dark");
  }
  return QStringLiteral("system");
}

// The match is exact, case included, and must accept what rawValue writes.
Appearance::Mode Appearance::modeFromRawValue(const QString& raw) {
  if (raw == QLatin1String("light")) return Mode::light;
  if (raw == QLatin1String("dark")) return Mode::dark;
  return Mode::system;
}

}  // namespace platform::ui
