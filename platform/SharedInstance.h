#pragma once

#include <QtGlobal>

#include <atomic>

namespace platform {

// Installs the object that a process-wide service's `shared()` answers, for
// as long as this lives. The service's owner makes one beside the object:
// the application's main() for the run, a test's fixture for the test, so
// that a test's instance is the one every window reaches and nothing of it
// is left for the next test. The instance installed before comes back when
// this ends, so installations nest; they end in the reverse order of their
// making, on the thread that made them. `installed()` may be read from any
// thread.
template <class T>
class SharedInstance {
 public:
  explicit SharedInstance(T& instance) : m_instance(&instance), m_previous(slot().exchange(&instance)) {}
  ~SharedInstance() {
    Q_ASSERT_X(slot().load() == m_instance, "SharedInstance", "installations end in reverse order");
    slot().store(m_previous);
  }
  SharedInstance(const SharedInstance&) = delete;
  SharedInstance& operator=(const SharedInstance&) = delete;

  // The object installed now, or null.
  static T* installed() { return slot().load(); }

 private:
  static std::atomic<T*>& slot() {
    static std::atomic<T*> current{nullptr};
    return current;
  }

  T* const m_instance;
  T* const m_previous;
};

}  // namespace platform
