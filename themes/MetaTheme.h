#pragma once

#include "themes/Theme.h"

#include <QString>

#include <array>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace vantry {

// What the settings offer: no colouring, black and white, or colour. The
// theme follows from it and from whether the interface is dark.
enum class MetaTheme { none, monochrome, default_ };

constexpr std::array<MetaTheme, 3> kAllMetaThemes = {MetaTheme::none, MetaTheme::monochrome,
                                                     MetaTheme::default_};

QString rawValue(MetaTheme metaTheme);
std::optional<MetaTheme> metaThemeFromRawValue(const QString& raw);
QString pickerName(MetaTheme metaTheme);
// None for MetaTheme::none.
const Theme* themeFor(MetaTheme metaTheme, bool isDark);

// The stored choice; missing or unknown text reads as default_.
MetaTheme storedMetaTheme(const platform::UserDefaults& defaults);
void storeMetaTheme(MetaTheme metaTheme, platform::UserDefaults& defaults);

inline const QString kMetaThemeDefaultsKey = QStringLiteral("com.quendar.Themes.metaThemeDefaultsKey");

}  // namespace vantry
