#pragma once

// The shared value of a container, seen only by Object.cpp and Wire.cpp.

#include "platform/xpc/ArrayProducer.h"
#include "platform/xpc/Object.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace xpc {

using Array = std::vector<Object>;
using Entry = std::pair<QByteArray, Object>;
// Kept sorted by key. Dictionaries are small and mostly filled in key order
// (the wire carries them so), which a vector serves with one allocation
// where a tree would take one per entry.
using Dictionary = std::vector<Entry>;

// A received payload, already checked whole, that containers read from
// when first asked. Keys recur in every record of a list, so one shared
// copy of each is kept for all the containers of the payload.
struct ReceivedPayload {
  ReceivedPayload(QByteArray bytes, std::unordered_map<std::size_t, std::size_t> extents)
      : payload(std::move(bytes)), largeExtents(std::move(extents)) {}

  QByteArray key(std::string_view bytes) const;

  const QByteArray payload;
  // Where each large container ends, by where it begins (offsets into
  // `payload`), as the check found them.
  const std::unordered_map<std::size_t, std::size_t> largeExtents;
  mutable std::mutex keysMutex;
  mutable std::unordered_map<std::string_view, QByteArray> keys;  // views into `payload`
};

struct Object::Node {
  explicit Node(Array array) : value(std::move(array)) {}
  explicit Node(Dictionary dictionary) : value(std::move(dictionary)) {}
  // An array made in wire form as it is written.
  explicit Node(std::shared_ptr<const ArrayProducer> maker) : value(Array()), producer(std::move(maker)) {}
  // A container still in its wire form: `begin` is its tag. The bytes are
  // canonical (dictionaries in ascending key order), so they are also what
  // encoding the container would write.
  // `height` bounds the levels of nesting under the container.
  Node(Type type, std::shared_ptr<const ReceivedPayload> payload, std::size_t begin, std::size_t end,
       int height)
      : value(type == Type::array ? std::variant<Array, Dictionary>(Array())
                                  : std::variant<Array, Dictionary>(Dictionary())),
        received(std::move(payload)),
        receivedBegin(begin),
        receivedEnd(end),
        receivedHeight(height) {}

  // The value, read from the received bytes on first use. Reading may
  // happen on several threads at once, as with any container not being
  // changed.
  std::variant<Array, Dictionary>& get() {
    if ((received || producer) && !materialized.load(std::memory_order_acquire)) {
      // Not std::call_once: that wakes waiters through the kernel every
      // time, and most containers are read once, by one thread.
      std::lock_guard lock(materializing);
      if (!materialized.load(std::memory_order_relaxed)) {
        materialize();
        materialized.store(true, std::memory_order_release);
      }
    }
    return value;
  }
  // The wire bytes that stand for this container, while nothing has read
  // (and so possibly changed) it; else empty.
  std::string_view receivedBytes() const {
    if (!received || materialized.load(std::memory_order_acquire)) return {};
    return std::string_view(received->payload.constData() + receivedBegin, receivedEnd - receivedBegin);
  }

  // The producer of an array still to be made, while nothing has read it.
  const ArrayProducer* unproduced() const {
    return producer && !materialized.load(std::memory_order_acquire) ? producer.get() : nullptr;
  }

  // Defined in Wire.cpp: fills `value` with the elements, containers among
  // them again in wire form.
  void materialize();

  std::variant<Array, Dictionary> value;
  const std::shared_ptr<const ReceivedPayload> received;
  const std::size_t receivedBegin = 0;
  const std::size_t receivedEnd = 0;
  const int receivedHeight = 0;
  const std::shared_ptr<const ArrayProducer> producer;
  std::atomic<bool> materialized{false};
  std::mutex materializing;
};

}  // namespace xpc
