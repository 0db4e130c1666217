#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Flag bits of a file event.
namespace FileEventFlag {
constexpr std::uint32_t mustScanSubDirs = 0x1;  // changes below the path were not followed: rescan it
constexpr std::uint32_t kernelDropped = 0x4;
constexpr std::uint32_t rootChanged = 0x20;
constexpr std::uint32_t itemCreated = 0x100;
constexpr std::uint32_t itemRemoved = 0x200;
constexpr std::uint32_t itemInodeMetaMod = 0x400;
constexpr std::uint32_t itemRenamed = 0x800;
constexpr std::uint32_t itemModified = 0x1000;
constexpr std::uint32_t itemIsFile = 0x10000;
constexpr std::uint32_t itemIsDir = 0x20000;
}  // namespace FileEventFlag

// A per-file change stream over a list of paths, recursive, over inotify:
// one watch per folder, folders created later are watched as they appear.
// Changes are gathered for `latency` after the first one and then delivered
// together on DispatchQueue::main(), one event per path with the flags of
// everything that happened to it meanwhile. A renamed item gives an event
// for its old path and one for its new path.
//
// When the inotify watch limit is reached, the folders left without a watch
// are checked every two seconds instead: a change of their entries is
// reported as one coarse event for the watched root (itemModified |
// itemIsDir | mustScanSubDirs), and a line in the log says so once.
//
// Created, started and stopped on the main thread.
class FileEventStream {
 public:
  struct Event {
    QString path;
    std::uint32_t flags = 0;
    std::uint64_t id = 0;
  };
  using Callback = std::function<void(const std::vector<Event>&)>;

  FileEventStream(QStringList paths, std::chrono::milliseconds latency, Callback callback);
  ~FileEventStream();  // stops the stream
  FileEventStream(const FileEventStream&) = delete;
  FileEventStream& operator=(const FileEventStream&) = delete;

  const QStringList& paths() const { return m_paths; }

  // Starts delivering changes made from now on; answers false when inotify
  // is not available. Starting a running stream does nothing.
  bool start();
  // Stops watching; changes not yet delivered are dropped. It can be started again.
  void stop();
  bool isRunning() const;

  // Caps the number of watches one stream may hold (0: no cap besides the
  // system's), so that tests can reach the watch limit.
  static void setWatchLimit(int limit);

 private:
  struct State;
  QStringList m_paths;
  std::chrono::milliseconds m_latency;
  Callback m_callback;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
