#pragma once

#include "platform/xpc/Object.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace xpc {

class Connection;

// The reply block of one call. Copies share one state: the first call sends
// the reply, later calls are ignored. A reply that is never called sends
// nothing; the caller learns of it only when the connection ends. An empty
// reply (of a one-way message) does nothing.
class Reply {
 public:
  Reply() = default;
  Reply(std::weak_ptr<Connection> connection, std::uint64_t requestId);

  bool expectsReply() const { return m_state != nullptr; }
  void operator()(const Object& result) const;

 private:
  struct State {
    std::weak_ptr<Connection> connection;
    std::uint64_t requestId = 0;
    std::atomic<bool> sent{false};
  };
  std::shared_ptr<State> m_state;
};

}  // namespace xpc
