/*
 * Stores fetched avatar bytes as files and reads them back, treating every failure as a miss or a
 * skipped write, so callers handle no errors. Two pieces of state limit repeated trouble: a set of
 * entry paths that could not be cleared away, which reads skip, and a flag that ends writing once
 * the folder itself refuses files. The mutex guards just these two and is released before any disk
 * work or logging, so a slow disk holds up no other thread's check.
 */
#include "GitKit/historyview/avatars/AvatarURLCache.h"

#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/RegularFileReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace vantry {

namespace {

// Never destroyed: the loader's threads may still log at exit.
const platform::Logger& avatarLog() {
  static const platform::Logger* logger =
      new platform::Logger(QStringLiteral("com.quendar.GitKit"), QStringLiteral("avatars"));
  return *logger;
}

using Failure = platform::RegularFileReadFailure;

// The kinds found by inspecting the file get fixed words; failures to open or read carry a system
// error, whose message says more.
QString reasonFor(const Failure& failure) {
  switch (failure.kind) {
    case Failure::Kind::isFolder:
      return QStringLiteral("a folder");
    case Failure::Kind::isLink:
      return QStringLiteral("a link");
    case Failure::Kind::notRegularFile:
      return QStringLiteral("not a regular file");
    case Failure::Kind::tooLarge:
      return QStringLiteral("larger than any avatar");
    case Failure::Kind::cannotOpen:
    case Failure::Kind::readFailed:
      break;
  }
  return failure.systemMessage();
}

// Errors that say the folder takes no file at all, rather than this one.
bool refusesEveryFile(int error) {
  // One such error stops all further writes, while others, such as a passing read or write fault,
  // cost just the one avatar.
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT ||
         error == ENOTDIR;
}

}  // namespace

AvatarURLCache& AvatarURLCache::shared() {
  if (AvatarURLCache* installed = Installation::installed()) return *installed;
  static AvatarURLCache* cache = new AvatarURLCache(
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/avatars"));
  return *cache;
}

// The same fully encoded form of the URL must be hashed for reading and writing, or stored entries
// would not be found again. The digest is 64 hex digits, whatever the length of the URL.
QString AvatarURLCache::entryPath(const QUrl& url) const {
  const QByteArray digest =
      QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex();
  return m_folder + QLatin1Char('/') + QString::fromLatin1(digest);
}

std::optional<QByteArray> AvatarURLCache::cachedData(const QUrl& url) const {
  const QString path = entryPath(url);
  {
    std::lock_guard lock(m_mutex);
    if (m_refused.contains(path)) return std::nullopt;
  }
  platform::RegularFileReader::Result read =
      platform::RegularFileReader::read(path, kMaximumEntrySize, platform::RegularFileReader::Links::refused);
  if (auto* bytes = std::get_if<QByteArray>(&read)) {
    // An empty file holds no picture and counts as a miss, but it is left in place for a later
    // store to replace.
    if (bytes->isEmpty()) return std::nullopt;
    return std::move(*bytes);
  }
  const Failure& failure = std::get<Failure>(read);
  // Nothing stored, or no folder yet: an ordinary miss.
  if (failure.kind == Failure::Kind::cannotOpen &&
      (failure.errorCode == ENOENT || failure.errorCode == ENOTDIR))
    return std::nullopt;
  // Everything else is an entry that exists but cannot be used; clearing it lets a later fetch
  // store a good one.
  setAside(path, reasonFor(failure));
  return std::nullopt;
}

void AvatarURLCache::setAside(const QString& path, const QString& reason) const {
  const QByteArray name = QFile::encodeName(path);
  // unlink takes a link itself, never its target; a folder cannot be
  // unlinked, and is renamed out of the way instead of being emptied.
  int error = ::unlink(name.constData()) == 0 ? 0 : errno;
  // Linux reports EISDIR when unlink is given a folder. The new name lies in the same cache
  // folder, so the rename stays on one file system, and the random part keeps folders set aside
  // earlier from clashing.
  if (error == EISDIR) {
    const QByteArray aside = QFile::encodeName(m_folder + QStringLiteral("/.unusable-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    error = ::rename(name.constData(), aside.constData()) == 0 ? 0 : errno;
  }
  // Gone already: whoever took it away reported it.
  if (error == ENOENT) return;
  const QString entry = path.section(QLatin1Char('/'), -1);
  if (error == 0) {
    avatarLog().error("Dropped the unusable avatar cache entry %{public}@ (%{public}@)", {entry, reason});
    return;
  }
  const QString why = QString::fromLocal8Bit(std::strerror(error));
  {
    std::lock_guard lock(m_mutex);
    // Remembered so that the same entry is not read, and logged, at every request.
    m_refused.insert(path);
  }
  avatarLog().error(
      "Ignoring the unusable avatar cache entry %{public}@ (%{public}@), which cannot be removed: "
      "%{public}@",
      {entry, reason, why});
}

void AvatarURLCache::stopWriting(const QString& reason) const {
  {
    std::lock_guard lock(m_mutex);
    // Test and set happen under one lock, so when several threads fail together only the first one
    // logs.
    if (m_refusesWrites) return;
    m_refusesWrites = true;
  }
  avatarLog().error("Avatars are not kept on disk: %{public, redact.paths}@", {reason});
}

void AvatarURLCache::store(const QUrl& url, const QByteArray& data) const {
  // Never kept: it would be refused when read.
  if (data.size() > kMaximumEntrySize) return;
  {
    std::lock_guard lock(m_mutex);
    // Checked before the folder is made, so a cache that gave up does not touch the disk again.
    if (m_refusesWrites) return;
  }
  if (!QDir().mkpath(m_folder)) {
    stopWriting(QStringLiteral("the folder %1 cannot be made").arg(m_folder));
    return;
  }
  const QString path = entryPath(url);
  try {
    platform::FileWriter::write(path, data);
  } catch (const platform::FileWriteError& error) {
    if (refusesEveryFile(error.error())) {
      stopWriting(error.message());
      return;
    }
    avatarLog().error("Could not keep an avatar: %{public}@", {error.reason()});
    return;
  }
  std::lock_guard lock(m_mutex);
  // The write succeeded, so the path holds good bytes now, and an earlier refusal must not hide
  // them from cachedData.
  m_refused.remove(path);
}

}  // namespace vantry
