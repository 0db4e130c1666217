#include "Utilities/FSEventsWatcher.h"

#include "platform/FileEventStream.h"

namespace vantry {

FSEventsWatcher::FSEventsWatcher() = default;

FSEventsWatcher::FSEventsWatcher(std::optional<QStringList> paths) : m_watchingPaths(std::move(paths)) {}

FSEventsWatcher::~FSEventsWatcher() { pause(); }

void FSEventsWatcher::setWatchingPaths(std::optional<QStringList> paths) {
  m_watchingPaths = std::move(paths);
  if (!m_stream) return;
  m_stream->stop();
  m_stream.reset();
  if (m_onChangeCallback) watch(*m_onChangeCallback);
}

void FSEventsWatcher::watch(Callback onChange) {
  if (!m_watchingPaths || m_watchingPaths->isEmpty() || m_stream) return;
  m_onChangeCallback = std::move(onChange);
  // The stream is owned here and stopped before this watcher goes, so it
  // never calls a released watcher.
  auto stream = std::make_unique<platform::FileEventStream>(
      *m_watchingPaths, kLatency, [this](const std::vector<platform::FileEventStream::Event>& batch) {
        std::vector<FileEvent> events;
        for (const auto& event : batch)
          if (event.flags & kReportedChanges) events.emplace_back(event.path, event.flags, event.id);
        deliver(events);
      });
  if (!stream->start()) return;
  m_stream = std::move(stream);
}

void FSEventsWatcher::deliver(const std::vector<FileEvent>& events) const {
  if (!m_onChangeCallback || !*m_onChangeCallback) return;
  // A copy: the callback may set new paths, which replaces the one held.
  const Callback callback = *m_onChangeCallback;
  callback(events);
}

void FSEventsWatcher::pause() {
  if (m_stream) m_stream->stop();
}

void FSEventsWatcher::resume() {
  if (m_stream) m_stream->start();
}

bool FSEventsWatcher::isRunning() const { return m_stream && m_stream->isRunning(); }

}  // namespace vantry
