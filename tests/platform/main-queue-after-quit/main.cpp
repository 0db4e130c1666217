// Posts to the main queue from a worker thread while the application is
// destroyed and after it is gone, as work still in flight at quit does.
// Exits 0 when every post was dropped or run without stopping the process.
#include "platform/DispatchQueue.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
  std::atomic<bool> stop{false};
  std::atomic<int> posts{0};
  auto application = std::make_unique<QCoreApplication>(argc, argv);
  std::thread poster([&] {
    while (!stop.load()) {
      platform::DispatchQueue::main().async([] {});
      platform::DispatchQueue::main().asyncAfter(std::chrono::milliseconds(1), [] {});
      ++posts;
    }
  });
  while (posts.load() < 100) QCoreApplication::processEvents();
  application.reset();
  const int before = posts.load();
  while (posts.load() < before + 100) std::this_thread::yield();
  stop = true;
  poster.join();
  platform::DispatchQueue::main().async([] {});
  std::printf("posted %d\n", posts.load());
  return 0;
}
