#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Security-scoped bookmarks on Linux: the data is the absolute path with the
// device and inode it had when the bookmark was made. Resolving checks that
// something still exists at the path and reports the bookmark stale when it
// is another file now. Scoped access needs no grant here: starting it
// succeeds exactly when the location exists, and stopping does nothing.
class Bookmark {
 public:
  // Option bits; they are accepted and change nothing here.
  static constexpr unsigned kCreationWithSecurityScope = 2048;
  static constexpr unsigned kCreationMinimalBookmark = 512;
  static constexpr unsigned kResolutionWithSecurityScope = 1024;
  static constexpr unsigned kResolutionWithoutUI = 256;

  // None (with `error` set) when nothing exists at `path`.
  static std::optional<QByteArray> create(const QString& path, unsigned options, QString* error = nullptr);

  struct Resolved {
    QString path;
    bool isStale = false;
  };
  // None (with `error` set) for bytes that are not bookmark data or a path
  // where nothing exists any more.
  static std::optional<Resolved> resolve(const QByteArray& data, unsigned options, QString* error = nullptr);

  static bool startAccessing(const QString& path);
  static void stopAccessing(const QString& path);
};

}  // namespace platform
