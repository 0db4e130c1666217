/*
 * Turns the user's choice of colouring into stored text and back, into a label for the picker, and
 * into one of the compiled themes. Reading searches the texts that rawValue() writes, so the two
 * directions cannot drift apart.
 */
#include "themes/MetaTheme.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "themes/CompiledTheme.h"

namespace vantry {

QString rawValue(MetaTheme metaTheme) {
  switch (metaTheme) {
    case MetaTheme::none:
      return QStringLiteral("none");
    case MetaTheme::monochrome:
      return QStringLiteral("monochrome");
    case MetaTheme::default_:
      return QStringLiteral("default");
  }
  // Reached only by a value outside the enum. With no default label above, a compiler can warn
  // about an enumerator without a case.
  return QStringLiteral("default");
}

std::optional<MetaTheme> metaThemeFromRawValue(const QString& raw) {
  // A choice left out of kAllMetaThemes would be stored but read back as default_.
  for (MetaTheme metaTheme : kAllMetaThemes)
    if (rawValue(metaTheme) == raw) return metaTheme;
  return std::nullopt;
}

QString pickerName(MetaTheme metaTheme) {
  using platform::ui::L;
  switch (metaTheme) {
    case MetaTheme::none:
      return L("meta-theme.picker-name.none", "None");
    case MetaTheme::monochrome:
      return L("meta-theme.picker-name.monochrome", "Monochrome");
    case MetaTheme::default_:
      return L("meta-theme.picker-name.default", "Default");
  }
  return {};
}

// The result points to a shared theme that the caller must not delete.
const Theme* themeFor(MetaTheme metaTheme, bool isDark) {
  switch (metaTheme) {
    case MetaTheme::none:
      return nullptr;
    case MetaTheme::monochrome:
      return isDark ? &CompiledTheme::bwDark() : &CompiledTheme::bw();
    case MetaTheme::default_:
      return isDark ? &CompiledTheme::lightbulb() : &CompiledTheme::xcode();
  }
  return nullptr;
}

MetaTheme storedMetaTheme(const platform::UserDefaults& defaults) {
  return metaThemeFromRawValue(defaults.stringValue(kMetaThemeDefaultsKey).value_or(QString()))
      .value_or(MetaTheme::default_);
}

void storeMetaTheme(MetaTheme metaTheme, platform::UserDefaults& defaults) {
  defaults.setValue(kMetaThemeDefaultsKey, rawValue(metaTheme));
}

}  // namespace vantry
