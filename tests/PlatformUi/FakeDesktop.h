#pragma once

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/DesktopColorScheme.h"

#include <QPointer>

namespace vantry::test {

// A desktop whose preference the test states, followed by `appearance`
// (the shared one unless told) while it lives; the desktop before it comes
// back after.
class FakeDesktop : public platform::ui::DesktopColorScheme {
 public:
  explicit FakeDesktop(Preference preference = Preference::none,
                       platform::ui::Appearance& appearance = platform::ui::Appearance::shared())
      : m_preference(preference), m_appearance(appearance), m_previous(appearance.desktop()) {
    m_appearance.setDesktop(this);
  }
  ~FakeDesktop() override { m_appearance.setDesktop(m_previous); }

  Preference preference() const override { return m_preference; }
  // As the desktop's change signal does.
  void prefer(Preference preference) {
    m_preference = preference;
    Q_EMIT preferenceChanged(preference);
  }

 private:
  Preference m_preference;
  platform::ui::Appearance& m_appearance;
  QPointer<platform::ui::DesktopColorScheme> m_previous;
};

}  // namespace vantry::test
