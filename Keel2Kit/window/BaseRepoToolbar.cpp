/*
 * Keeps a repository window's toolbar shown or hidden across sessions through the standard user
 * defaults. Saving and restoring both work out the key from the delegate's document at the time of
 * the call, so the delegate has to be set before either.
 */
#include "Keel2Kit/window/BaseRepoToolbar.h"

#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "platform/UserDefaults.h"

namespace vantry {

BaseRepoToolbar::BaseRepoToolbar(QWidget* parent) : Toolbar(QString(), parent) {
  setObjectName(QStringLiteral("RepositoryToolbar"));
}

void BaseRepoToolbar::setDelegate(Keel2BaseRepoWindowController* delegate) { m_delegate = delegate; }

Keel2BaseRepoWindowController* BaseRepoToolbar::delegate() const { return m_delegate; }

QString BaseRepoToolbar::identifier() const {
  const auto* document =
      m_delegate ? dynamic_cast<const Keel2BaseRepoDocument*>(m_delegate->document()) : nullptr;
  return document ? document->frameAutosaveName() : objectName();
}

QString BaseRepoToolbar::configurationKey() const { return identifier() + QStringLiteral(" toolbar shown"); }

void BaseRepoToolbar::restoreConfiguration() {
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (defaults.contains(configurationKey())) setVisible(defaults.boolValue(configurationKey()));
}

void BaseRepoToolbar::saveConfiguration() const {
  // isHidden() reflects the toolbar's own state; isVisible() is also false while a parent is
  // hidden, which would save a shown toolbar as hidden.
  platform::UserDefaults::standard().setValue(configurationKey(), !isHidden());
}

}  // namespace vantry
