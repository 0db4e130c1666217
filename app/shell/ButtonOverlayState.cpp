/*
 * Each setter stores the new value before it emits changed(), so a directly connected slot that
 * reads the state back sees it; writing an equal value is announced too.
 */
#include "app/shell/ButtonOverlayState.h"

namespace vantry::app {

void ButtonOverlayState::setTitle(std::optional<QString> title) {
  m_title = std::move(title);
  Q_EMIT changed();
}

void ButtonOverlayState::setImage(std::optional<QIcon> image) {
  m_image = std::move(image);
  Q_EMIT changed();
}

void ButtonOverlayState::setHelpText(std::optional<QString> helpText) {
  m_helpText = std::move(helpText);
  Q_EMIT changed();
}

void ButtonOverlayState::setAction(std::function<void()> action) {
  m_action = std::move(action);
  Q_EMIT changed();
}

}  // namespace vantry::app
