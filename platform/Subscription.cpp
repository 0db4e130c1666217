#include "platform/Subscription.h"

#include <utility>

namespace platform {

Subscription::Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

Subscription::~Subscription() { cancel(); }

Subscription::Subscription(Subscription&& other) noexcept
    : m_cancel(std::exchange(other.m_cancel, nullptr)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    cancel();
    m_cancel = std::exchange(other.m_cancel, nullptr);
  }
  return *this;
}

void Subscription::cancel() {
  // Taken out first, so that a canceller that ends up here again does nothing.
  if (auto cancel = std::exchange(m_cancel, nullptr)) cancel();
}

}  // namespace platform
