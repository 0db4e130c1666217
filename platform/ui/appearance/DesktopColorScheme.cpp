#include "platform/ui/appearance/DesktopColorScheme.h"

#include <QDBusVariant>

namespace platform::ui {

DesktopColorScheme::Preference DesktopColorScheme::fromPortalValue(const QVariant& value) {
  QVariant inner = value;
  // The older Read answers a variant inside the variant; a few levels is
  // all any portal sends.
  for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    inner = inner.value<QDBusVariant>().variant();
  switch (inner.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
      break;
    default:
      return Preference::none;
  }
  switch (inner.toLongLong()) {
    case 1:
      return Preference::dark;
    case 2:
      return Preference::light;
    default:
      return Preference::none;
  }
}

}  // namespace platform::ui
