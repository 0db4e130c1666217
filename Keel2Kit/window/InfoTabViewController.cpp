#include "Keel2Kit/window/InfoTabViewController.h"

#include "GitKit/document/PlaceholderView.h"
#include "platform/ui/Localized.h"

namespace vantry {

InfoTabViewController::InfoTabViewController(QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("InfoTabView"));
  auto* placeholder =
      new PlaceholderView({QStringLiteral("folder"), platform::ui::L("No Changes", "No Changes")}, this);
  // After the tabs made before it.
  m_placeholderIndex = addWidget(placeholder);
  showPlaceholder();
}

PlaceholderView* InfoTabViewController::placeholder() const {
  return qobject_cast<PlaceholderView*>(widget(m_placeholderIndex));
}

void InfoTabViewController::showPlaceholder() { setCurrentIndex(m_placeholderIndex); }

}  // namespace vantry
