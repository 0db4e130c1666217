/*
 * Turns a number that appears in a session folder's status file into the exit status of the
 * waiting process. Creation takes the hold on the folder at once and queues the start, which sets
 * up a directory watch and then reads the file itself. Watch events, that first read and explicit
 * checks all meet in one read step on a shared serial queue, so the flags need no lock and a
 * watcher delivers its outcome at most once.
 */
#include "handoff/MergeToolStatusWatcher.h"

#include "handoff/SessionFolderHold.h"
#include "platform/DirectoryWatchSource.h"
#include "platform/DispatchQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vantry {

// The hold is opened from m_metadataPath, so that member must stay declared before m_hold.
MergeToolStatusWatcher::MergeToolStatusWatcher(const MergeToolMetaData& metadata, ExitFunction exit)
    : m_metadataPath(metadata.path()),
      m_statusPath(metadata.statusPath()),
      m_exit(std::move(exit)),
      m_hold(std::make_unique<SessionFolderHold>(m_metadataPath)) {}

MergeToolStatusWatcher::~MergeToolStatusWatcher() = default;

platform::DispatchQueue& MergeToolStatusWatcher::queue() {
  // Never destroyed: a watcher may be released on this queue itself.
  static auto* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.vantry.MergeToolStatusWatcher"));
  return *queue;
}

std::shared_ptr<MergeToolStatusWatcher> MergeToolStatusWatcher::create(const MergeToolMetaData& metadata,
                                                                       ExitFunction exit) {
  std::shared_ptr<MergeToolStatusWatcher> watcher(new MergeToolStatusWatcher(metadata, std::move(exit)));
  // start() needs weak_from_this(), which is empty until a shared_ptr owns the object, so the
  // constructor cannot call it. The weak reference lets a watcher released before its turn go
  // unstarted.
  queue().async([weak = std::weak_ptr<MergeToolStatusWatcher>(watcher)] {
    if (auto self = weak.lock()) self->start();
  });
  return watcher;
}

// create() queued start() earlier on the same serial queue, so this block runs after it.
bool MergeToolStatusWatcher::waitUntilStarted() {
  // Unheld, the session would look abandoned to the application, which
  // then never resolves it.
  const bool watched = queue().syncResult([this] { return m_dispatchSource != nullptr; });
  return watched && m_hold->isValid();
}

void MergeToolStatusWatcher::checkNow() {
  queue().sync([this] { readMergeStatusAndExit(); });
}

bool MergeToolStatusWatcher::start() {
  if (m_started) return m_dispatchSource != nullptr;
  m_started = true;
  auto source = std::make_unique<platform::DirectoryWatchSource>(m_metadataPath, queue());
  source->setEventHandler([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->readMergeStatusAndExit();
  });
  // On failure m_dispatchSource stays null, which is how waitUntilStarted() learns of it.
  if (!source->resume()) return false;
  m_dispatchSource = std::move(source);
  // A status written before the watch was in place caused no event.
  readMergeStatusAndExit();
  return true;
}

std::optional<int> MergeToolStatusWatcher::parseStatus(const QByteArray& text) {
  qsizetype at = 0;
  bool negative = false;
  if (!text.isEmpty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  if (at == text.size()) return std::nullopt;
  long long value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The bound is one above the largest int, so that -2147483648 gets through; a plain 2147483648
    // is refused after the loop. Stopping here also keeps `value` from overflowing on long input.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

void MergeToolStatusWatcher::readMergeStatusAndExit() {
  if (m_finished || !QFileInfo::exists(m_statusPath)) return;
  QFile file(m_statusPath);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray text = file.readAll();
  file.close();
  if (text.isEmpty()) return;
  const std::optional<int> status = parseStatus(text);
  // Text that does not parse, such as "0" followed by a line break, leaves the watcher waiting for
  // the next change.
  if (!status) return;
  // Set before the removal, which itself changes the watched folder and may cause another event.
  m_finished = true;
  // The folder must go before m_exit, since the default one does not return.
  QDir(m_metadataPath).removeRecursively();
  if (m_dispatchSource) m_dispatchSource->cancel();
  m_exit(*status);
}

void MergeToolStatusWatcher::terminateProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit runs no exit handlers or static destructors and need not flush the streams, hence the
  // flushes above.
  std::_Exit(status);
}

}  // namespace vantry
