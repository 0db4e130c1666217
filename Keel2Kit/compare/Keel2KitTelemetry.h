#pragma once

#include <memory>

namespace vantry {

class Keel2ViewController;

// The receiver of the compare and merge views' usage sessions (the
// application's). Main thread.
class Keel2KitTelemetryProxy {
 public:
  virtual ~Keel2KitTelemetryProxy() = default;
  virtual void startSession(Keel2ViewController& controller) = 0;
  virtual void endSession(Keel2ViewController& controller) = 0;
  virtual void markSessionResolved(Keel2ViewController& controller) = 0;
};

// The kit's one sink of usage sessions; until the application sets a proxy
// at launch, sessions go nowhere. Main thread.
class Keel2KitTelemetry {
 public:
  static Keel2KitTelemetry& shared();

  void setProxy(std::shared_ptr<Keel2KitTelemetryProxy> proxy) { m_proxy = std::move(proxy); }
  Keel2KitTelemetryProxy* proxy() const { return m_proxy.get(); }

  // The merge shown by `controller` was just taken for saving: its session
  // is marked resolved on a later turn of the main loop, if the controller
  // is still there then and a proxy is set.
  void markResolvedLater(Keel2ViewController* controller);

 private:
  Keel2KitTelemetry() = default;

  std::shared_ptr<Keel2KitTelemetryProxy> m_proxy;
};

}  // namespace vantry
