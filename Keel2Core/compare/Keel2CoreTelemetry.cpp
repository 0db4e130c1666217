#include "Keel2Core/compare/Keel2CoreTelemetry.h"

#include "Utilities/Concurrency.h"

namespace vantry {

Keel2CoreTelemetry& Keel2CoreTelemetry::shared() {
  static Keel2CoreTelemetry telemetry;
  return telemetry;
}

void Keel2CoreTelemetry::setProxy(std::shared_ptr<Keel2CoreTelemetryProxy> proxy) {
  const std::lock_guard lock(m_mutex);
  m_proxy = std::move(proxy);
}

std::shared_ptr<Keel2CoreTelemetryProxy> Keel2CoreTelemetry::proxy() const {
  const std::lock_guard lock(m_mutex);
  return m_proxy;
}

void Keel2CoreTelemetry::report(const Keel2AttributedStringsProvider& provider,
                                std::chrono::system_clock::time_point startTime) {
  // The copy keeps the proxy alive even when another thread replaces it.
  const auto receiver = proxy();
  if (!receiver) return;
  doOnMainNow([&] { receiver->attributedStringsProviderDidLoad(provider, startTime); });
}

}  // namespace vantry
