/*
 * Alternates 10 ms waits for the pool with handling the main thread's events.
 */
#include "platform/BackgroundWork.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace platform {

void finishBackgroundWork() {
  while (!QThreadPool::globalInstance()->waitForDone(10)) QCoreApplication::processEvents();
}

}  // namespace platform
