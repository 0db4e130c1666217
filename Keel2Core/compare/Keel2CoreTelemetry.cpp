#include "Keel2Core/compare/Keel2CoreTelemetry.h"

#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

thread_local Keel2CoreTelemetry::Deferral* tOpenDeferral = nullptr;

StoredAttributedStrings snapshot(const Keel2AttributedStringsProvider& provider) {
  StoredAttributedStrings stored;
  stored.left = provider.leftAttributedString();
  stored.middle = provider.middleAttributedString();
  stored.right = provider.rightAttributedString();
  stored.conflicts = provider.conflictCount();
  stored.middleContent = provider.hasMiddleContent();
  stored.preexistingConflictMarkers = provider.hasPreexistingConflictMarkers();
  stored.encoding = provider.outputEncoding();
  return stored;
}

}  // namespace

Keel2CoreTelemetry::Deferral::Deferral() { tOpenDeferral = this; }

Keel2CoreTelemetry::Deferral::~Deferral() { tOpenDeferral = nullptr; }

void Keel2CoreTelemetry::Deferral::replay(const std::vector<Kept>& kept) {
  for (const Kept& report : kept) shared().report(report.provider, report.startTime);
}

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
  if (tOpenDeferral) {
    tOpenDeferral->m_kept.push_back({snapshot(provider), startTime});
    return;
  }
  if (platform::DispatchQueue::isMainThread()) {
    receiver->attributedStringsProviderDidLoad(provider, startTime);
    return;
  }
  // The worker goes on at once: the proxy gets the texts and facts as they
  // are now, and nothing when it is gone by the time the main thread runs.
  platform::DispatchQueue::main().async(
      [weak = std::weak_ptr(receiver), stored = snapshot(provider), startTime] {
        if (const std::shared_ptr<Keel2CoreTelemetryProxy> later = weak.lock())
          later->attributedStringsProviderDidLoad(stored, startTime);
      });
}

}  // namespace vantry
