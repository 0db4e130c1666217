/*
 * Holds what an overlay shows and emits changed after every set, even to an equal value; show adds
 * a timed reset.
 */
#include "Keel2Kit/compare/HUDState.h"

#include <QPointer>
#include <QTimer>

namespace vantry {

void HUDState::setLoading(bool loading) {
  m_isLoading = loading;
  Q_EMIT changed();
}

void HUDState::setType(Type type) {
  m_type = type;
  Q_EMIT changed();
}

void HUDState::show(Type type) {
  setType(type);
  QTimer::singleShot(kMessageMilliseconds, this, [this] { setType(Type::none); });
}

}  // namespace vantry
