#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace vantry {

// The receiver of finished comparison results (the application's usage
// analytics). Called on the main thread.
class Keel2CoreTelemetryProxy {
 public:
  virtual ~Keel2CoreTelemetryProxy() = default;
  virtual void attributedStringsProviderDidLoad(const Keel2AttributedStringsProvider& provider,
                                                std::chrono::system_clock::time_point startTime) = 0;
};

// The process's one sink of comparison reports; its proxy is none until the
// application sets one. Safe from any thread.
class Keel2CoreTelemetry {
 public:
  static Keel2CoreTelemetry& shared();

  void setProxy(std::shared_ptr<Keel2CoreTelemetryProxy> proxy);
  std::shared_ptr<Keel2CoreTelemetryProxy> proxy() const;

  // Hands `provider` to the proxy on the main thread and waits for it;
  // nothing when no proxy is set.
  void report(const Keel2AttributedStringsProvider& provider,
              std::chrono::system_clock::time_point startTime);

 private:
  Keel2CoreTelemetry() = default;

  mutable std::mutex m_mutex;
  std::shared_ptr<Keel2CoreTelemetryProxy> m_proxy;
};

}  // namespace vantry
