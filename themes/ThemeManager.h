#pragma once

#include "themes/MetaTheme.h"

#include <QObject>

#include <optional>

namespace platform {
class UserDefaults;
}

namespace vantry {

// The meta theme the user chose and, for the text operations, whether to
// draw dark. Main thread only.
class ThemeManager : public QObject {
  Q_OBJECT

 public:
  // Reads the stored meta theme once, from the standard defaults.
  static ThemeManager& shared();
  explicit ThemeManager(platform::UserDefaults& defaults, QObject* parent = nullptr);

  MetaTheme metaTheme() const { return m_metaTheme; }
  // Announces every assignment, also of the value already held, then
  // stores it.
  void setMetaTheme(MetaTheme metaTheme);

  // None: follow the interface's appearance. A view in an appearance of its
  // own asks for the theme of that darkness instead of setting this.
  std::optional<bool> isDark() const { return m_isDark; }
  void setIsDark(std::optional<bool> isDark) { m_isDark = isDark; }
  // The darkness given, else the one set, else the interface's.
  bool resolvedDarkness(std::optional<bool> dark = std::nullopt) const;

  // Worked out at each call from the meta theme and the darkness; none for
  // MetaTheme::none.
  const Theme* currentTheme() const { return theme(std::nullopt); }
  const Theme* theme(std::optional<bool> dark) const;

 Q_SIGNALS:
  void metaThemeChanged(vantry::MetaTheme metaTheme);

 private:
  platform::UserDefaults& m_defaults;
  MetaTheme m_metaTheme;
  std::optional<bool> m_isDark;
};

}  // namespace vantry
