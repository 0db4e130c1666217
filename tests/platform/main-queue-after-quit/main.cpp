// Posts to the main queue from a worker thread while the application is
// destroyed and after it is gone, as work still in flight at quit does, and
// waits for the main thread from a pool thread that the application's end
// waits for in turn. Exits 0 when every post was dropped or run and the
// waiting thread was let go, without stopping the process; exits 1 when the
// waits never ran or were never refused.
#include "platform/DispatchQueue.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
  std::atomic<bool> stop{false};
  std::atomic<int> posts{0};
  auto application = std::make_unique<QCoreApplication>(argc, argv);
  std::atomic<int> waits{0};
  std::atomic<bool> refused{false};
  QThreadPool::globalInstance()->start([&] {
    while (platform::DispatchQueue::main().syncWhileRunning([] {})) ++waits;
    refused = true;
  });
  while (waits.load() < 10) QCoreApplication::processEvents();
  // Started only now: its flood of posts would keep the waits from ever
  // getting their turn.
  std::thread poster([&] {
    while (!stop.load()) {
      platform::DispatchQueue::main().async([] {});
      platform::DispatchQueue::main().asyncAfter(std::chrono::milliseconds(1), [] {});
      ++posts;
    }
  });
  while (posts.load() < 100) QCoreApplication::processEvents();
  application.reset();  // waits for the pool thread
  const int before = posts.load();
  while (posts.load() < before + 100) std::this_thread::yield();
  stop = true;
  poster.join();
  platform::DispatchQueue::main().async([] {});
  std::printf("posted %d, waited %d\n", posts.load(), waits.load());
  return refused.load() ? 0 : 1;
}
