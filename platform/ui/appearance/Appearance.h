#pragma once

#include "platform/ui/appearance/DesktopColorScheme.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

namespace platform {
class UserDefaults;
}

namespace platform::ui {

// Light or dark, as the user's setting says: "system" follows the desktop's
// preference where it states one (the shared appearance asks the desktop
// portal) and else the desktop's palette (dark when its window colour is
// dark); "light" and "dark" apply our own palettes. The setting lives in the
// user defaults under "appearance". Main thread only; needs a QApplication.
class Appearance : public QObject {
  Q_OBJECT

 public:
  enum class Mode { system, light, dark };

  static Appearance& shared();
  // Reads the setting from `defaults` and applies it.
  explicit Appearance(UserDefaults& defaults, QObject* parent = nullptr);

  // The desktop that "system" follows, applied at once and on each change
  // it reports; null follows the desktop's palette alone. Not owned.
  DesktopColorScheme* desktop() const { return m_desktop; }
  void setDesktop(DesktopColorScheme* desktop);

  Mode mode() const { return m_mode; }
  // Stores the setting and applies it: the application palette changes and
  // `changed` is emitted when darkness changed.
  void setMode(Mode mode);
  bool isDark() const { return m_dark; }

  // Our palettes for the two appearances.
  static QPalette palette(bool dark);
  // Dark when the window colour is darker than middle grey.
  static bool isDark(const QPalette& palette);

  static QString rawValue(Mode mode);
  static Mode modeFromRawValue(const QString& raw);  // unknown: system

 Q_SIGNALS:
  void changed(bool dark);

 private:
  void apply();

  // What "system" comes to: the desktop palette where it matches the
  // desktop's preference, else our own palette of that preference.
  QPalette systemChoice() const;

  UserDefaults& m_defaults;
  QPointer<DesktopColorScheme> m_desktop;
  Mode m_mode = Mode::system;
  bool m_dark = false;
  QPalette m_systemPalette;  // the desktop's, taken before we set any of ours
};

}  // namespace platform::ui
