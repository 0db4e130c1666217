/*
 * Marks a folder as in use with a shared flock on its own descriptor, and detects such marks by
 * trying an exclusive lock without waiting.
 */
#include "handoff/SessionFolderHold.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantry {

namespace {
int openFolder(const QString& folder) {
  // O_CLOEXEC matters to the lock: a program started from here that inherited the descriptor could
  // keep the folder held after this process ended.
  return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
}  // namespace

SessionFolderHold::SessionFolderHold(const QString& folder) : m_fd(openFolder(folder)) {
  if (m_fd >= 0 && ::flock(m_fd, LOCK_SH) != 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

SessionFolderHold::~SessionFolderHold() {
  if (m_fd >= 0) ::close(m_fd);
}

bool SessionFolderHold::isHeld(const QString& folder) {
  const int fd = openFolder(folder);
  if (fd < 0) return false;
  // A shared lock elsewhere refuses the exclusive one with EWOULDBLOCK; other failures count as
  // not held. A lock granted here ends with the close below.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace vantry
