#include "platform/BackgroundLoad.h"

#include <QThreadPool>

namespace platform {

void runOnPool(CancellationToken token, std::function<void()> work) {
  // Objects a static holds may end while the process ends, after the pool
  // itself: their work then runs on the thread that ends the process.
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool) {
    const CancellationToken::Scope scope(token);
    work();
    return;
  }
  pool->start([token = std::move(token), work = std::move(work)] {
    const CancellationToken::Scope scope(token);
    work();
  });
}

void BackgroundLoad::cancel() {
  if (m_inFlight) m_inFlight->cancel();
  m_inFlight.reset();
}

}  // namespace platform
