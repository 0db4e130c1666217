#include "platform/RegularFileReader.h"

#include "platform/FileDescriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Kind = RegularFileReadFailure::Kind;

std::optional<RegularFileReadFailure> refusalOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return RegularFileReadFailure{Kind::isFolder};
  if (!S_ISREG(status.st_mode)) return RegularFileReadFailure{Kind::notRegularFile};
  return std::nullopt;
}

using Descriptor = FileDescriptor;

}  // namespace

QString RegularFileReadFailure::systemMessage() const {
  if (errorCode == 0) return QString();
  return QString::fromLocal8Bit(std::strerror(errorCode));
}

RegularFileReader::Result RegularFileReader::read(const QString& path, qint64 maximumSize, Links links) {
  const QByteArray name = QFile::encodeName(path);
  const bool follows = links == Links::followed;
  struct stat status {};
  if ((follows ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
    return RegularFileReadFailure{Kind::cannotOpen, errno};
  if (S_ISLNK(status.st_mode)) return RegularFileReadFailure{Kind::isLink};
  if (const std::optional<RegularFileReadFailure> refusal = refusalOf(status)) return *refusal;

  // O_NONBLOCK: a pipe swapped in since the check opens at once instead of
  // waiting for a writer; it has no effect on a regular file's reads.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follows ? 0 : O_NOFOLLOW);
  const Descriptor fd(::open(name.constData(), flags));
  if (fd.get() < 0) {
    return errno == ELOOP && !follows ? RegularFileReadFailure{Kind::isLink}
                                      : RegularFileReadFailure{Kind::cannotOpen, errno};
  }
  if (::fstat(fd.get(), &status) != 0) return RegularFileReadFailure{Kind::readFailed, errno};
  if (const std::optional<RegularFileReadFailure> refusal = refusalOf(status)) return *refusal;
  if (status.st_size > maximumSize) return RegularFileReadFailure{Kind::tooLarge};

  // The size is a hint: a file that grows while it is read is read to its
  // end, up to one byte past the bound, which tells it is too large.
  QByteArray bytes;
  bytes.resize(qsizetype(status.st_size) + 1);
  qsizetype filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > maximumSize) return RegularFileReadFailure{Kind::tooLarge};
      bytes.resize(qsizetype(std::min<qint64>(maximumSize + 1, qint64(filled) * 2 + 4096)));
    }
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, std::size_t(bytes.size() - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return RegularFileReadFailure{Kind::readFailed, errno};
    }
    if (got == 0) break;
    filled += got;
  }
  if (filled > maximumSize) return RegularFileReadFailure{Kind::tooLarge};
  bytes.resize(filled);
  return bytes;
}

}  // namespace platform
