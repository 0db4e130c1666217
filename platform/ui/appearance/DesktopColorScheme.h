#pragma once

#include <QObject>
#include <QVariant>

namespace platform::ui {

// What the desktop prefers, light or dark, where it says: the appearance
// that the "system" setting follows. Main thread only.
class DesktopColorScheme : public QObject {
  Q_OBJECT

 public:
  enum class Preference { none, dark, light };

  using QObject::QObject;

  virtual Preference preference() const = 0;

  // The freedesktop appearance setting's "color-scheme" value, as the
  // portal hands it (possibly wrapped in variants): 1 prefers dark, 2
  // light; 0, any other number and anything else is no preference.
  static Preference fromPortalValue(const QVariant& value);

 Q_SIGNALS:
  void preferenceChanged(platform::ui::DesktopColorScheme::Preference preference);
};

}  // namespace platform::ui
