#pragma once

namespace vantry::app {

// At launch: configures the usage signals from the settings, sends the
// launch's signal and hands the telemetry session manager to the two kits,
// once a process however many launches a process makes. Main thread.
void setUpUsageAnalytics();

}  // namespace vantry::app
