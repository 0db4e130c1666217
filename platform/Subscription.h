#pragma once

#include <functional>

namespace platform {

// The handle of one observation: the observation lasts until `cancel()` is
// called or the handle is destroyed. Move-only; a default-constructed or
// moved-from handle observes nothing. Cancelling twice is harmless.
class Subscription {
 public:
  Subscription() = default;
  // `cancel` ends the observation; it is called at most once.
  explicit Subscription(std::function<void()> cancel);
  ~Subscription();

  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void cancel();
  // True until cancelled (false for an empty handle).
  bool isActive() const { return static_cast<bool>(m_cancel); }

 private:
  std::function<void()> m_cancel;
};

}  // namespace platform
