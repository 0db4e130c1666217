#include "platform/BackgroundLoad.h"

#include <QThreadPool>

namespace platform {

void runOnPool(CancellationToken token, std::function<void()> work) {
  QThreadPool::globalInstance()->start([token = std::move(token), work = std::move(work)] {
    const CancellationToken::Scope scope(token);
    work();
  });
}

void BackgroundLoad::cancel() {
  if (m_inFlight) m_inFlight->cancel();
  m_inFlight.reset();
}

}  // namespace platform
