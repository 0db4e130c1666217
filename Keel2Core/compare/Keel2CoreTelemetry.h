#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

  // Hands `provider` to the proxy on the main thread: at once when called
  // there; from another thread, which does not wait, a copy of its texts
  // and facts later. Nothing when no proxy is set. On a thread with a
  // Deferral open the report is kept in it instead.
  void report(const Keel2AttributedStringsProvider& provider,
              std::chrono::system_clock::time_point startTime);

  // Keeps the reports made on the opening thread while it is open, in
  // order, so that work done ahead on a pool thread reports only once its
  // result is taken, from the thread that takes it. Open one per task; they
  // do not nest.
  class Deferral {
   public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;

    struct Kept {
      StoredAttributedStrings provider;
      std::chrono::system_clock::time_point startTime;
    };
    // The reports kept so far; the deferral keeps no more of them.
    std::vector<Kept> taken() { return std::exchange(m_kept, {}); }
    // Reports each kept one, in order, on the calling thread.
    static void replay(const std::vector<Kept>& kept);

   private:
    friend class Keel2CoreTelemetry;
    std::vector<Kept> m_kept;
  };

 private:
  Keel2CoreTelemetry() = default;

  mutable std::mutex m_mutex;
  std::shared_ptr<Keel2CoreTelemetryProxy> m_proxy;
};

}  // namespace vantry
