#pragma once

#include "Utilities/FileEvent.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class FileEventStream;
}

namespace vantry {

// Watches a list of paths, recursively, and reports the items created,
// removed, renamed or modified there, in batches gathered for kLatency.
// Created, used and released on the main thread; the callback runs there.
class FSEventsWatcher {
 public:
  using Callback = std::function<void(const std::vector<FileEvent>&)>;

  static constexpr std::chrono::milliseconds kLatency{600};
  // The changes that make a FileEvent: created, removed, renamed, modified.
  static constexpr std::uint32_t kReportedChanges = 0x1B00;

  FSEventsWatcher();
  explicit FSEventsWatcher(std::optional<QStringList> paths);
  ~FSEventsWatcher();
  FSEventsWatcher(const FSEventsWatcher&) = delete;
  FSEventsWatcher& operator=(const FSEventsWatcher&) = delete;

  const std::optional<QStringList>& watchingPaths() const { return m_watchingPaths; }
  // With a stream running, moves it to the new paths with the same callback.
  void setWatchingPaths(std::optional<QStringList> paths);

  // Starts watching with `onChange`; does nothing without paths or when
  // already watching.
  void watch(Callback onChange);
  void pause();
  void resume();

  bool isWatching() const { return bool(m_stream); }
  // Watching and not paused: a change made now will be reported.
  bool isRunning() const;

 private:
  void deliver(const std::vector<FileEvent>& events) const;

  std::unique_ptr<platform::FileEventStream> m_stream;
  std::optional<Callback> m_onChangeCallback;
  std::optional<QStringList> m_watchingPaths;
};

}  // namespace vantry
