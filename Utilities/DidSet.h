#pragma once

#include "platform/Published.h"

#include <utility>

namespace vantry {

// One stored value that announces every assignment: each write stores the
// value, then sends it through `projectedValue()` on the writing thread, also
// when it equals the old one. A new subscriber receives the current value at
// once. No lock of its own: its owner writes it from one thread.
template <class T>
class DidSet {
 public:
  explicit DidSet(T wrappedValue) : m_val(wrappedValue), m_subject(std::move(wrappedValue)) { assign(m_val); }
  DidSet(const DidSet&) = delete;
  DidSet& operator=(const DidSet&) = delete;

  const T& wrappedValue() const { return m_val; }

  void assign(T value) {
    m_val = std::move(value);
    m_subject.send(m_val);
  }

  // Changes the value in place, then sends it as an assignment does.
  template <class F>
  void modify(F&& change) {
    change(m_val);
    m_subject.send(m_val);
  }

  const platform::Published<T>& projectedValue() const { return m_subject; }

 private:
  T m_val;
  platform::Published<T> m_subject;
};

}  // namespace vantry
