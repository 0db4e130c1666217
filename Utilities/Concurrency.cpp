/*
 * Forwards each call to a recursive mutex, which counts the holding thread's nested locks.
 */
#include "Utilities/Concurrency.h"

namespace vantry {

void RecursiveLock::lock() { m_mutex.lock(); }

void RecursiveLock::unlock() { m_mutex.unlock(); }

bool RecursiveLock::tryLock() { return m_mutex.try_lock(); }

}  // namespace vantry
