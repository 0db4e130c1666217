/*
 * Keeps each breadcrumb twice: as an object in a mutex-guarded deque for readers, and as formatted
 * text in fixed global storage for the signal handler, which cannot wait for that mutex. Adding
 * and clearing change both copies under the one lock, so that they stay in step. The handler
 * appends its copy to the report file, and a later launch moves that file aside, where user
 * feedback can be added to it.
 */
#include "platform/CrashReporter.h"

#include "platform/FileWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform {

namespace {

// A copy of the trail that the signal handler can write without allocating
// or locking: fixed slots of UTF-8 text, filled when a breadcrumb is added.
constexpr std::size_t kSlotSize = 512;
struct SignalSafeTrail {
  std::array<std::array<char, kSlotSize>, CrashReporter::kCapacity> slots{};
  std::array<std::size_t, CrashReporter::kCapacity> lengths{};
  volatile std::size_t next = 0;
  volatile std::size_t count = 0;
  char reportPath[4096] = {};
};

SignalSafeTrail g_trail;

struct Trail {
  std::mutex mutex;
  std::deque<Breadcrumb> crumbs;
};

Trail& trail() {
  static Trail t;
  return t;
}

// Called with the trail's mutex held, since it reads and advances the shared indexes.
void mirror(const Breadcrumb& crumb) {
  const QByteArray line = QStringLiteral("%1 [%2] %3/%4: %5\n")
                              .arg(crumb.timestamp.toString(Qt::ISODateWithMs))
                              .arg(crumb.level)
                              .arg(crumb.category.value_or(QString()), crumb.type, crumb.message)
                              .toUtf8();
  const std::size_t slot = g_trail.next;
  // A line is cut at 512 bytes. The slot has no terminator, so the length is kept beside it.
  const std::size_t length = std::min<std::size_t>(std::size_t(line.size()), kSlotSize);
  std::memcpy(g_trail.slots[slot].data(), line.constData(), length);
  g_trail.lengths[slot] = length;
  // `next` is the slot to write, so in a full ring it is also the oldest one; after slot 199 it
  // returns to 0.
  g_trail.next = (slot + 1) % CrashReporter::kCapacity;
  if (g_trail.count < CrashReporter::kCapacity) g_trail.count = g_trail.count + 1;
}

// write() may take fewer bytes than asked, so the rest is sent from where it stopped. An error
// ends the attempt, as the caller has no way to report it.
void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written <= 0) return;
    data += written;
    length -= std::size_t(written);
  }
}

void onFatalSignal(int signal) {
  const int fd = ::open(g_trail.reportPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    static const char header[] = "fatal signal; breadcrumbs, oldest first:\n";
    writeAll(fd, header, sizeof header - 1);
    const std::size_t count = g_trail.count;
    // Adding the capacity first keeps the unsigned subtraction from passing below zero. With next
    // 3 and count 3 the walk starts at slot 0; with next 5 and count 200 it starts at slot 5, the
    // oldest.
    const std::size_t first = (g_trail.next + CrashReporter::kCapacity - count) % CrashReporter::kCapacity;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t slot = (first + i) % CrashReporter::kCapacity;
      writeAll(fd, g_trail.slots[slot].data(), g_trail.lengths[slot]);
    }
    ::close(fd);
  }
  // With the default action back in place, the raised signal ends the process instead of entering
  // this handler again.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void CrashReporter::addBreadcrumb(Breadcrumb crumb) {
  if (crumb.timestamp.isNull()) crumb.timestamp = QDateTime::currentDateTimeUtc();
  Trail& t = trail();
  std::lock_guard lock(t.mutex);
  mirror(crumb);
  t.crumbs.push_back(std::move(crumb));
  if (t.crumbs.size() > kCapacity) t.crumbs.pop_front();
}

std::vector<Breadcrumb> CrashReporter::breadcrumbs() {
  Trail& t = trail();
  std::lock_guard lock(t.mutex);
  return {t.crumbs.begin(), t.crumbs.end()};
}

void CrashReporter::clearBreadcrumbs() {
  Trail& t = trail();
  std::lock_guard lock(t.mutex);
  t.crumbs.clear();
  // A count of 0 is enough to empty the mirror; the old text stays in the slots but is not read.
  g_trail.count = 0;
  g_trail.next = 0;
}

void CrashReporter::start(const QString& reportPath) {
  const QByteArray path = QFile::encodeName(reportPath);
  {
    std::lock_guard lock(trail().mutex);
    const std::size_t length = std::min<std::size_t>(std::size_t(path.size()), sizeof g_trail.reportPath - 1);
    std::memcpy(g_trail.reportPath, path.constData(), length);
    g_trail.reportPath[length] = '\0';
  }
  // Installed after the path is stored, so that the handler finds it already encoded and has
  // nothing to allocate.
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, onFatalSignal);
}

std::optional<QString> CrashReporter::takePreviousReport(const QString& reportPath) {
  if (!QFileInfo(reportPath).isFile()) return std::nullopt;
  const QString kept = reportPath + QLatin1Char('.') +
                       QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
  if (!QFile::rename(reportPath, kept)) {
    // A report that cannot be moved aside is read where it is, and removed
    // so that it is counted once.
    if (!QFile::copy(reportPath, kept)) return std::nullopt;
    QFile::remove(reportPath);
  }
  return kept;
}

bool CrashReporter::attachUserFeedback(const QString& report, const QString& name, const QString& email,
                                       const QString& comments) {
  QFile file(report);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  file.close();
  // Starts the feedback on its own line even when the last breadcrumb lost its newline to the cut.
  if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += '\n';
  bytes += "user feedback:\nname: " + name.toUtf8() + "\ne-mail: " + email.toUtf8() + "\n" +
           comments.toUtf8() + '\n';
  try {
    FileWriter::write(report, bytes);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace platform
