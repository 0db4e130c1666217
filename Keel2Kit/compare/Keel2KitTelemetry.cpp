/*
 * Keeps one process-wide sink for usage sessions and defers a merge's resolved mark to a later
 * event loop turn, dropping it if controller or proxy is gone.
 */
#include "Keel2Kit/compare/Keel2KitTelemetry.h"

#include "Keel2Kit/compare/Keel2ViewController.h"

#include <QPointer>
#include <QTimer>

namespace vantry {

Keel2KitTelemetry& Keel2KitTelemetry::shared() {
  static Keel2KitTelemetry telemetry;
  return telemetry;
}

void Keel2KitTelemetry::markResolvedLater(Keel2ViewController* controller) {
  if (!controller) return;
  QTimer::singleShot(0, controller, [this, target = QPointer<Keel2ViewController>(controller)] {
    if (target && m_proxy) m_proxy->markSessionResolved(*target);
  });
}

}  // namespace vantry
