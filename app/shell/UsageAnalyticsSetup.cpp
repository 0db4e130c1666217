/*
 * Starts usage reporting at launch. When configure returns false, no launch signal is sent and no
 * proxy is set here.
 */
#include "app/shell/UsageAnalyticsSetup.h"

#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "app/shell/TelemetrySessionManager.h"
#include "platform/UsageAnalytics.h"
#include "platform/UserDefaults.h"

namespace vantry::app {

void setUpUsageAnalytics() {
  if (!platform::UsageAnalytics::shared().configure(platform::UserDefaults::standard())) return;
  platform::UsageAnalytics::shared().send(QStringLiteral("applicationdidFinishLaunching"), std::nullopt, {});
  // Both kits get the same manager, so view sessions and text loads arrive at one object.
  const std::shared_ptr<TelemetrySessionManager> sessions = TelemetrySessionManager::shared();
  Keel2CoreTelemetry::shared().setProxy(sessions);
  Keel2KitTelemetry::shared().setProxy(sessions);
}

}  // namespace vantry::app
