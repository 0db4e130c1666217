#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace platform {

// Why a file was not read. `errorCode` is the errno of the failing call, 0
// where the refusal is our own (a folder, a device, a file too large).
struct RegularFileReadFailure {
  enum class Kind { cannotOpen, isFolder, isLink, notRegularFile, tooLarge, readFailed };
  Kind kind;
  int errorCode = 0;

  // The system's words for `errorCode`; empty when it is 0.
  QString systemMessage() const;
  bool operator==(const RegularFileReadFailure&) const = default;
};

// Reads a regular file whole, and nothing else: a folder, a named pipe, a
// socket or a device (whose reads may block for ever or never end) is
// refused before it is opened, and again after, since the path may be
// swapped in between; the open never waits on a pipe. A file larger than
// the bound is refused without reading it, as is one that grows beyond the
// bound while it is read. Symbolic links are followed unless refused. Any
// thread; it blocks only on the disk.
class RegularFileReader {
 public:
  enum class Links { followed, refused };

  // Bytes: a text beyond this is not one a side-by-side view is meant for,
  // and its decoded copy alone takes twice as much memory.
  static constexpr qint64 kMaximumSize = qint64(256) * 1024 * 1024;

  using Result = std::variant<QByteArray, RegularFileReadFailure>;
  static Result read(const QString& path, qint64 maximumSize = kMaximumSize, Links links = Links::followed);
};

}  // namespace platform
