/*
 * Turns raw inotify records into batched change events. start() builds a State, watches the root
 * folders and launches the worker, which walks the trees and then loops in poll, passing records
 * to handle(). handle() keeps the watch tables in step with the folders and calls record(), which
 * merges flags per path under the mutex and schedules deliver() on the main queue. Folders that
 * got no watch reach the same record() through pollUnwatched(). stop() wakes and joins the worker
 * before it lets the State go.
 */
#include "platform/FileEventStream.h"

#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// IN_ONLYDIR makes the call fail if the path is no longer a folder, IN_DONT_FOLLOW keeps a link
// from being watched through to its target, and IN_EXCL_UNLINK ends events for entries already
// unlinked but still open.
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                      IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                      IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
constexpr std::uint32_t kFileMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kCoarse =
    FileEventFlag::itemModified | FileEventFlag::itemIsDir | FileEventFlag::mustScanSubDirs;
constexpr int kPollIntervalMs = 2000;

// Shared by all streams, so ids are unique and rise across the process; the first is 1.
std::atomic<std::uint64_t> g_lastEventId{0};
std::atomic<int> g_watchLimit{0};

const Logger& streamLog() {
  static const Logger logger(QStringLiteral("com.quendar.platform"), QStringLiteral("FileEventStream"));
  return logger;
}

QString childPath(const QString& folder, const char* name) {
  return folder + QLatin1Char('/') + QFile::decodeName(name);
}

// The separator test keeps siblings apart: "/a/bc" starts with "/a/b", but its character at index
// 4 is "c", so it is not under it. at() stays in range because an equal path has already matched.
bool isUnder(const QString& path, const QString& folder) {
  return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

int systemWatchLimit() {
  QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return file.readAll().trimmed().toInt();
}

}  // namespace

// Held by m_state and by the worker's lambda; a scheduled delivery has only a weak reference. The
// watch tables are filled by start() before the thread exists and touched by the worker alone
// afterwards, so they need no lock.
struct FileEventStream::State {
  QStringList roots;
  QStringList fileRoots;  // roots that are files, not folders
  std::chrono::milliseconds latency;
  Callback callback;  // called on the main thread only

  std::atomic<bool> stopped{false};
  int inotifyFd = -1;
  int wakeFd = -1;
  std::thread thread;

  // Events gathered for the next delivery; shared with the main thread.
  std::mutex mutex;
  std::vector<Event> pending;
  // Position in pending of each path's event; the two must be emptied together, or the positions
  // point at the wrong events.
  QHash<QString, std::size_t> pendingIndex;
  bool deliveryScheduled = false;

  // The worker thread's own bookkeeping.
  QHash<int, QString> pathByWatch;
  QHash<QString, int> watchByPath;
  struct Unwatched {
    QString folder;
    QString root;
    QByteArray signature;
  };
  // An entry stands for a whole subtree, as its signature covers the folders below it.
  std::vector<Unwatched> unwatched;
  bool limitLogged = false;

  ~State() {
    if (inotifyFd >= 0) ::close(inotifyFd);
    if (wakeFd >= 0) ::close(wakeFd);
  }

  // A path already in the batch keeps its id and position and only gains flags: a file created and
  // then written gives one event with 0x100 | 0x1000 | 0x10000 = 0x11100.
  void record(const QString& path, std::uint32_t flags, const std::shared_ptr<State>& self) {
    std::lock_guard lock(mutex);
    const auto found = pendingIndex.constFind(path);
    if (found != pendingIndex.constEnd()) {
      pending[*found].flags |= flags;
    } else {
      pendingIndex.insert(path, pending.size());
      pending.push_back({path, flags, ++g_lastEventId});
    }
    // The delay runs from the first event of a batch and later ones do not extend it, so steady
    // changes cannot put off delivery for ever.
    if (deliveryScheduled) return;
    deliveryScheduled = true;
    // The weak reference lets stop() free the State while the delay is running; the late call then
    // finds nothing to deliver.
    DispatchQueue::main().asyncAfter(latency, [weak = std::weak_ptr<State>(self)] {
      if (auto state = weak.lock()) state->deliver();
    });
  }

  // On the main thread, after the latency.
  void deliver() {
    std::vector<Event> events;
    {
      std::lock_guard lock(mutex);
      // Taking the batch out under the lock and calling back after its release lets the worker go
      // on recording meanwhile; what it records then schedules a new delivery.
      events.swap(pending);
      pendingIndex.clear();
      deliveryScheduled = false;
    }
    if (!stopped && callback) callback(events);
  }

  const QString& rootOf(const QString& path) const {
    for (const QString& root : roots)
      if (isUnder(path, root)) return root;
    return roots.first();
  }

  bool atLimit() const {
    // Zero or less turns the cap off.
    const int limit = g_watchLimit;
    return limit > 0 && pathByWatch.size() >= limit;
  }

  // Watches `folder` and every folder below it, breadth first so that a
  // limit leaves the deep folders unwatched. With `reportContents`, every
  // entry found is reported as created: they may have appeared before the
  // watch existed.
  void watchTree(const QString& folder, bool reportContents, const std::shared_ptr<State>& self) {
    std::deque<QString> folders{folder};
    std::size_t unwatchedBefore = unwatched.size();
    while (!folders.empty()) {
      const QString current = folders.front();
      folders.pop_front();
      // A root that start() has watched is already in the table and is walked without adding it
      // again.
      int watch = watchByPath.value(current, -1);
      if (watch < 0 && !atLimit())
        watch = inotify_add_watch(inotifyFd, QFile::encodeName(current).constData(), kFolderMask);
      if (watch < 0) {
        // With the cap reached no system call was made, so errno counts only when the cap is not
        // the cause. Other failures, such as a folder already deleted, just skip the folder. Its
        // subfolders are not queued either; for an unwatched folder the signature covers them.
        if (atLimit() || errno == ENOSPC) {
          unwatched.push_back({current, rootOf(current), QByteArray()});
          unwatched.back().signature = signature(current);
        }
        continue;
      }
      pathByWatch.insert(watch, current);
      watchByPath.insert(current, watch);
      const QDir::Filters kinds = reportContents ? QDir::AllEntries : QDir::Dirs;
      // The listing must come after the watch: a subfolder made between the two is then seen by at
      // least one of them, and a double report merges in record().
      const QFileInfoList entries = QDir(current).entryInfoList(
          kinds | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
      for (const QFileInfo& entry : entries) {
        // isDir() follows links, so the second test is what keeps the walk inside the tree and out
        // of link cycles.
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        if (reportContents)
          record(
              entry.filePath(),
              FileEventFlag::itemCreated | (isFolder ? FileEventFlag::itemIsDir : FileEventFlag::itemIsFile),
              self);
        if (isFolder) folders.push_back(entry.filePath());
      }
    }
    if (unwatched.size() > unwatchedBefore && !limitLogged) {
      limitLogged = true;
      streamLog().error(
          "inotify watch limit reached (fs.inotify.max_user_watches = %d) while watching %{public}@; "
          "folders left without a watch: %d. They are checked every 2 seconds for added, removed or renamed "
          "entries instead, and edits of the files inside them go unseen. Raise fs.inotify.max_user_watches "
          "to watch every folder.",
          {systemWatchLimit(), folder, int(unwatched.size())});
    }
  }

  // A watch follows the folder itself, not its name, so one left on a folder that moved away would
  // go on reporting under the old path.
  void forgetTree(const QString& folder) {
    for (auto it = watchByPath.begin(); it != watchByPath.end();) {
      if (isUnder(it.key(), folder)) {
        inotify_rm_watch(inotifyFd, it.value());
        pathByWatch.remove(it.value());
        it = watchByPath.erase(it);
      } else {
        ++it;
      }
    }
    std::erase_if(unwatched, [&](const Unwatched& entry) { return isUnder(entry.folder, folder); });
  }

  // The modification and change times of every folder below `folder`: their
  // entries changed when it changes.
  static QByteArray signature(const QString& folder) {
    QByteArray result;
    std::deque<QString> folders{folder};
    while (!folders.empty()) {
      const QString current = folders.front();
      folders.pop_front();
      struct stat info;
      if (::lstat(QFile::encodeName(current).constData(), &info) != 0) {
        // A vanished folder changes the text once; after that "gone;" stays equal and is not
        // reported again.
        result += "gone;";
        continue;
      }
      result += QFile::encodeName(current) + ':' + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.' +
                QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + '.' +
                QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.' +
                QByteArray::number(qlonglong(info.st_ctim.tv_nsec)) + ';';
      // Sorted by name, because an arbitrary listing order could make an unchanged tree look
      // changed.
      const QFileInfoList entries = QDir(current).entryInfoList(
          QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      for (const QFileInfo& entry : entries)
        if (!entry.isSymLink()) folders.push_back(entry.filePath());
    }
    return result;
  }

  void pollUnwatched(const std::shared_ptr<State>& self) {
    for (Unwatched& entry : unwatched) {
      QByteArray now = signature(entry.folder);
      if (now == entry.signature) continue;
      // Keeping the new signature makes a change count once. The event names the root, so several
      // changed folders under it merge into one event.
      entry.signature = std::move(now);
      record(entry.root, kCoarse, self);
    }
  }

  void handle(const inotify_event& event, const std::shared_ptr<State>& self) {
    // An overflow record belongs to no watch (its wd is -1), so it must be tested before the
    // lookup. What was lost is unknown, hence every root is flagged 0x21001 | 0x4 = 0x21005.
    if (event.mask & IN_Q_OVERFLOW) {
      for (const QString& root : roots) record(root, kCoarse | FileEventFlag::kernelDropped, self);
      return;
    }
    const auto found = pathByWatch.constFind(event.wd);
    // Records queued before forgetTree() dropped their watch still arrive and end here.
    if (found == pathByWatch.constEnd()) return;
    // Copied because the IN_IGNORED branch removes the table entry and still needs the path.
    const QString watched = *found;
    if (event.mask & IN_IGNORED) {
      pathByWatch.remove(event.wd);
      // The path may have a newer watch by now, whose entry must stay.
      if (watchByPath.value(watched, -1) == event.wd) watchByPath.remove(watched);
      return;
    }
    const bool isFolder = event.mask & IN_ISDIR;
    const std::uint32_t kind = isFolder ? FileEventFlag::itemIsDir : FileEventFlag::itemIsFile;
    if (event.len == 0) {
      // The watched item itself: a folder's own events are reported by its parent.
      if (!roots.contains(watched)) return;
      const std::uint32_t rootKind =
          fileRoots.contains(watched) ? FileEventFlag::itemIsFile : FileEventFlag::itemIsDir;
      if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        const std::uint32_t change =
            (event.mask & IN_DELETE_SELF) ? FileEventFlag::itemRemoved : FileEventFlag::itemRenamed;
        record(watched, FileEventFlag::rootChanged | change | rootKind, self);
      } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        record(watched, FileEventFlag::itemModified | FileEventFlag::itemIsFile, self);
      } else if (event.mask & IN_ATTRIB) {
        record(watched, FileEventFlag::itemInodeMetaMod | rootKind, self);
      }
      return;
    }
    const QString path = childPath(watched, event.name);
    if (event.mask & IN_CREATE) {
      record(path, FileEventFlag::itemCreated | kind, self);
      if (isFolder) watchTree(path, true, self);
    }
    if (event.mask & IN_DELETE) {
      record(path, FileEventFlag::itemRemoved | kind, self);
      if (isFolder) forgetTree(path);
    }
    // Renaming folder /r/a to /r/b arrives as two records: this half drops the watches under /r/a,
    // the IN_MOVED_TO half adds them under /r/b. Each path gets 0x800 | 0x20000 = 0x20800.
    if (event.mask & IN_MOVED_FROM) {
      record(path, FileEventFlag::itemRenamed | kind, self);
      if (isFolder) forgetTree(path);
    }
    if (event.mask & IN_MOVED_TO) {
      record(path, FileEventFlag::itemRenamed | kind, self);
      // The contents came along with the folder, so its own rename event stands for them.
      if (isFolder) watchTree(path, false, self);
    }
    if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) record(path, FileEventFlag::itemModified | kind, self);
    if (event.mask & IN_ATTRIB) record(path, FileEventFlag::itemInodeMetaMod | kind, self);
  }

  // The worker thread: sets up the watches, then follows inotify until stopped.
  static void run(const std::shared_ptr<State>& self) {
    // Changes made during this walk wait in the inotify queue until the loop below reads them.
    for (const QString& root : self->roots) {
      const QFileInfo info(root);
      if (info.isDir()) {
        self->watchTree(root, false, self);
      } else if (info.exists()) {
        const int watch = inotify_add_watch(self->inotifyFd, QFile::encodeName(root).constData(), kFileMask);
        self->fileRoots.append(root);
        if (watch >= 0) {
          self->pathByWatch.insert(watch, root);
          self->watchByPath.insert(root, watch);
        }
      }
    }
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{self->inotifyFd, POLLIN, 0}, {self->wakeFd, POLLIN, 0}};
    auto nextPoll = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollIntervalMs);
    while (!self->stopped) {
      // With no unwatched folders the thread sleeps until inotify or the wake descriptor has
      // something.
      const int timeout = self->unwatched.empty() ? -1 : kPollIntervalMs;
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      if (ready > 0 && (fds[0].revents & POLLIN)) {
        // Drains the queue; the descriptor is non-blocking, so the last read fails instead of
        // hanging the thread.
        for (;;) {
          const ssize_t length = ::read(self->inotifyFd, buffer, sizeof buffer);
          if (length <= 0) break;
          for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            self->handle(*event, self);
            // len counts the padded name: "a.txt" takes 16 bytes, so the step is 16 + 16 = 32 and
            // the next record is aligned again.
            at += sizeof(inotify_event) + event->len;
          }
        }
      }
      // A deadline of its own keeps the check at its interval even when frequent events make poll
      // return early.
      if (!self->unwatched.empty() && std::chrono::steady_clock::now() >= nextPoll) {
        self->pollUnwatched(self);
        nextPoll = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollIntervalMs);
      }
    }
  }
};

FileEventStream::FileEventStream(QStringList paths, std::chrono::milliseconds latency, Callback callback)
    : m_paths(std::move(paths)), m_latency(latency), m_callback(std::move(callback)) {}

FileEventStream::~FileEventStream() { stop(); }

bool FileEventStream::start() {
  if (m_state) return true;
  auto state = std::make_shared<State>();
  for (const QString& path : m_paths) {
    // Cleaning comes before the duplicate test, so "/a/" and "/a" count as one root.
    const QString clean = QDir::cleanPath(path);
    if (!clean.isEmpty() && !state->roots.contains(clean)) state->roots.append(clean);
  }
  if (state->roots.isEmpty()) return false;
  state->latency = m_latency;
  state->callback = m_callback;
  state->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state->inotifyFd < 0 || state->wakeFd < 0) {
    streamLog().error("Cannot watch %{public}@ for changes: inotify is not available (%d)",
                      {m_paths.join(QStringLiteral(", ")), errno});
    return false;
  }
  // The roots are watched before start returns, so that nothing made in them
  // from now on is missed; the folders below are walked on the worker.
  for (const QString& root : state->roots) {
    if (!QFileInfo(root).isDir()) continue;
    const int watch = inotify_add_watch(state->inotifyFd, QFile::encodeName(root).constData(), kFolderMask);
    // watchTree() tries such a root again on the worker, as it is not in the table.
    if (watch < 0) continue;
    state->pathByWatch.insert(watch, root);
    state->watchByPath.insert(root, watch);
  }
  state->thread = std::thread([state] { State::run(state); });
  m_state = std::move(state);
  return true;
}

void FileEventStream::stop() {
  if (!m_state) return;
  // The flag is set before the write, so the woken worker finds it. Without the write, a poll with
  // no timeout would not return and join() would hang.
  m_state->stopped = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(m_state->wakeFd, &one, sizeof one);
  if (m_state->thread.joinable()) m_state->thread.join();
  // Only after the join, as the State's destructor closes the descriptors the worker uses.
  m_state.reset();
}

bool FileEventStream::isRunning() const { return bool(m_state); }

// Applies to all streams, running ones included, from their next added watch; watches already held
// stay.
void FileEventStream::setWatchLimit(int limit) { g_watchLimit = limit; }

}  // namespace platform
