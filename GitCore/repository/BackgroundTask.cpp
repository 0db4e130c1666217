#include "GitCore/repository/BackgroundTask.h"

#include <QThreadPool>

namespace vantry {

void runDetached(platform::CancellationToken token, std::function<void()> work) {
  QThreadPool::globalInstance()->start([token = std::move(token), work = std::move(work)] {
    platform::CancellationToken::Scope scope(token);
    work();
  });
}

}  // namespace vantry
