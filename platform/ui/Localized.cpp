#include "platform/ui/Localized.h"

#include <QCoreApplication>

namespace platform::ui {

QString L(const char* key, const char* english) {
  // translate() hands the key back unchanged when no translator knows it.
  const QString translated = QCoreApplication::translate("vantry", key);
  if (translated == QLatin1String(key)) return QString::fromUtf8(english);
  return translated;
}

}  // namespace platform::ui
