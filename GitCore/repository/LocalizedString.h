#pragma once

#include <QCoreApplication>
#include <QString>

namespace vantry {

// The text of a dotted key in the current translation, else its English
// default. Placeholders are %1, %2 in order; `comment` is for translators.
inline QString localizedString(const char* key, const char* defaultValue, const char* comment = nullptr) {
  const QString translated = QCoreApplication::translate("Localizable", key, comment);
  return translated == QLatin1String(key) ? QString::fromUtf8(defaultValue) : translated;
}

}  // namespace vantry
