#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// A file that could not be written: `path` is the file that was to be
// written, `reason` the system's words for what failed (strerror text, or
// what went wrong with the written size), `error` the errno value or 0.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(QString path, QString reason, int error);

  const QString& path() const { return m_path; }
  const QString& reason() const { return m_reason; }
  int error() const { return m_error; }
  // "Could not write <path>: <reason>".
  QString message() const;

 private:
  QString m_path;
  QString m_reason;
  int m_error;
};

// The one way the product saves a file. The bytes go whole into a new file
// created exclusively beside the target (never through a link), every write
// is checked and repeated after a short or interrupted one, the file is
// synced, closed and its size checked, and only then renamed over the
// target: a reader sees the old file or the new one, and a failure at any
// step removes the temporary file, leaves the old file as it was and
// throws. A link standing at the target is replaced, never followed. A
// file that is replaced keeps its permission bits (an executable stays
// executable), and one the process may not write is not replaced; a new
// file gets 0666 less the umask. Any thread.
class FileWriter {
 public:
  // Throws FileWriteError.
  static void write(const QString& path, const QByteArray& bytes);

  // The system calls a write goes through; tests replace some of them to
  // make one step fail.
  struct SystemCalls {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(int fd, struct stat* status)> fstat;
    std::function<int(const char* from, const char* to)> rename;

    // The real calls.
    static SystemCalls system();
  };

  // While alive, the writes of the thread that made it go through `calls`
  // (tests). Scopes nest; the innermost wins.
  class ScopedSystemCalls {
   public:
    explicit ScopedSystemCalls(SystemCalls calls);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

   private:
    SystemCalls m_calls;
    const SystemCalls* m_previous;
  };
};

}  // namespace platform
