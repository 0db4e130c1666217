/*
 * Holds the chosen meta theme and an optional darkness, and derives the theme from them on
 * request, so there is no cached theme to refresh.
 */
#include "themes/ThemeManager.h"

#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"

namespace vantry {

ThemeManager& ThemeManager::shared() {
  static ThemeManager* manager =
      new ThemeManager(platform::UserDefaults::standard());  // lives as long as the process
  return *manager;
}

ThemeManager::ThemeManager(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_metaTheme(storedMetaTheme(defaults)) {}

void ThemeManager::setMetaTheme(MetaTheme metaTheme) {
  // Set before the signal, so a slot that asks for currentTheme() gets the new one; the defaults
  // still hold the old text then.
  m_metaTheme = metaTheme;
  Q_EMIT metaThemeChanged(metaTheme);
  storeMetaTheme(m_metaTheme, m_defaults);
}

bool ThemeManager::resolvedDarkness(std::optional<bool> dark) const {
  return dark.value_or(m_isDark.value_or(platform::ui::Appearance::shared().isDark()));
}

const Theme* ThemeManager::theme(std::optional<bool> dark) const {
  return themeFor(m_metaTheme, resolvedDarkness(dark));
}

}  // namespace vantry
