/*
 * Gives each resumed source a thread that blocks in poll on two descriptors: the inotify instance,
 * and an eventfd through which cancel() wakes it. The thread calls no handler itself; it posts to
 * the queue, where the handler is looked up and run. Posted calls hold the state weakly, so one
 * that runs after the source is gone does nothing. A source is used once: after cancel(), resume()
 * refuses.
 */
#include "platform/DirectoryWatchSource.h"

#include "platform/DispatchQueue.h"

#include <QFile>

#include <atomic>
#include <mutex>
#include <thread>

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {
// The last two flags are no events but conditions on adding the watch: the path must be a folder
// and not a symbolic link.
constexpr uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW;
}

struct DirectoryWatchSource::State {
  explicit State(DispatchQueue& q) : queue(q) {}

  DispatchQueue& queue;
  std::mutex mutex;  // guards the handlers and the thread
  Handler eventHandler;
  Handler cancelHandler;
  std::atomic<bool> cancelled{false};
  int inotifyFd = -1;
  int wakeFd = -1;
  std::thread thread;

  // Posted to the queue; checks the flag there so that nothing starts after
  // the source was cancelled.
  static void deliver(const std::shared_ptr<State>& state) {
    state->queue.async([weak = std::weak_ptr<State>(state)] {
      auto self = weak.lock();
      if (!self || self->cancelled) return;
      Handler handler;
      {
        std::lock_guard lock(self->mutex);
        // Copied so that the handler runs without the mutex and may itself replace handlers or
        // cancel, which both lock it.
        handler = self->eventHandler;
      }
      if (handler) handler();
    });
  }

  // Runs on the source's own thread until cancelled or the folder is gone.
  static void run(const std::shared_ptr<State>& state) {
    alignas(inotify_event) char buffer[8192];
    pollfd fds[2] = {{state->inotifyFd, POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before the folder's events, so that a cancel wins when both are waiting.
      if (fds[1].revents) return;
      bool entriesChanged = false;
      bool folderGone = false;
      for (;;) {
        const ssize_t length = ::read(state->inotifyFd, buffer, sizeof buffer);
        // The descriptor does not block, so reading goes on until nothing is left, and one
        // delivery covers the whole batch.
        if (length <= 0) break;
        for (char* at = buffer; at < buffer + length;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          // The kernel has dropped the watch, as it does when the folder is deleted; no further
          // event can come.
          if (event->mask & IN_IGNORED)
            folderGone = true;
          else if (event->mask & (kEntryEvents & ~(IN_ONLYDIR | IN_DONT_FOLLOW)))
            entriesChanged = true;
          // Records differ in size: the 16-byte header is followed by `len` bytes of name, so with
          // a `len` of 16 the next starts 32 bytes on.
          at += sizeof(inotify_event) + event->len;
        }
      }
      if (entriesChanged && !state->cancelled) deliver(state);
      if (folderGone) return;
    }
  }
};

DirectoryWatchSource::DirectoryWatchSource(QString folderPath, DispatchQueue& queue)
    : m_folderPath(std::move(folderPath)), m_state(std::make_shared<State>(queue)) {}

DirectoryWatchSource::~DirectoryWatchSource() { cancel(); }

void DirectoryWatchSource::setEventHandler(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->eventHandler = std::move(handler);
}

void DirectoryWatchSource::setCancelHandler(Handler handler) {
  std::lock_guard lock(m_state->mutex);
  m_state->cancelHandler = std::move(handler);
}

bool DirectoryWatchSource::resume() {
  std::lock_guard lock(m_state->mutex);
  // A thread that ended by itself stays joinable until cancel(), so a source whose folder vanished
  // cannot be resumed either.
  if (m_state->cancelled || m_state->thread.joinable()) return false;
  const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd < 0) return false;
  const QByteArray path = QFile::encodeName(m_folderPath);
  if (::inotify_add_watch(inotifyFd, path.constData(), kEntryEvents) < 0) {
    ::close(inotifyFd);
    return false;
  }
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    ::close(inotifyFd);
    return false;
  }
  m_state->inotifyFd = inotifyFd;
  m_state->wakeFd = wakeFd;
  // Started after both descriptors are stored, because the thread reads them without the mutex.
  m_state->thread = std::thread([state = m_state] { State::run(state); });
  return true;
}

void DirectoryWatchSource::cancel() {
  Handler cancelHandler;
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->cancelled.exchange(true)) return;
    if (m_state->thread.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(m_state->wakeFd, &one, sizeof one);
      // run() never takes the mutex, so joining under it cannot deadlock. The descriptors are
      // closed only afterwards, when the thread no longer polls them.
      m_state->thread.join();
    }
    if (m_state->inotifyFd >= 0) ::close(m_state->inotifyFd);
    if (m_state->wakeFd >= 0) ::close(m_state->wakeFd);
    m_state->inotifyFd = m_state->wakeFd = -1;
    m_state->eventHandler = nullptr;
    cancelHandler = std::move(m_state->cancelHandler);
  }
  // The queue now owns the handler, so it can run after the source is destroyed.
  if (cancelHandler) m_state->queue.async(std::move(cancelHandler));
}

bool DirectoryWatchSource::isCancelled() const { return m_state->cancelled; }

}  // namespace platform
