/*
 * Builds the pane records that the preferences window lists; a view is made only when makeView is
 * called.
 */
#include "app/shell/PreferencePane.h"

#include "app/shell/AppearancesPane.h"
#include "platform/ui/Localized.h"

namespace vantry::app {

PreferencePane PreferencePane::appearances() {
  return {platform::ui::L("Appearances", "Appearances"), QStringLiteral("textformat"),
          [](QWidget* parent) -> QWidget* { return new AppearancesPane(parent); }};
}

const std::vector<PreferencePane>& PreferencePane::all() {
  // Built on the first call, which comes after static initialisation if the caller does.
  static const std::vector<PreferencePane> panes{appearances()};
  return panes;
}

}  // namespace vantry::app
