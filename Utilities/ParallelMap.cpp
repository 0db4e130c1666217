#include "Utilities/ParallelMap.h"

#include <QThread>

#include <algorithm>

namespace vantry {

QThreadPool& ParallelPool::instance() {
  // Never destroyed: its threads may still be winding down at exit.
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool();
    made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kMaxThreads));
    return made;
  }();
  return *pool;
}

}  // namespace vantry
