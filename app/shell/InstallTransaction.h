#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include <sys/types.h>

namespace vantry::app {

// What stands at a path, read without following a link: enough to put a
// file or a link back byte for byte.
struct FoundEntry {
  enum class Kind { absent, file, link, folder, other };

  Kind kind = Kind::absent;
  QByteArray bytes;       // file: the whole contents
  mode_t mode = 0;        // file: the permission bits
  QByteArray linkTarget;  // link: the target as stored
  int readError = 0;      // file: errno when it could not be read (then `bytes` is empty)

  static FoundEntry at(const QString& path);

  // A file or link whose every byte is known, so that it can be put back.
  bool canBePutBack() const { return (kind == Kind::file && readError == 0) || kind == Kind::link; }
};

// Writes files and links all or nothing: every step keeps what it
// replaced, and rollBack() puts that back and removes the files, links and
// folders the steps made. The steps throw CommandLineToolError and leave
// the path as it was when they fail. Single thread.
class InstallTransaction {
 public:
  InstallTransaction() = default;
  InstallTransaction(const InstallTransaction&) = delete;
  InstallTransaction& operator=(const InstallTransaction&) = delete;

  // `previous` is what stands at `path` now (FoundEntry::at). Files go
  // through platform::FileWriter; a link is made under a fresh name and
  // renamed over the old entry. Missing folders are made.
  void writeFile(const QString& path, const QByteArray& bytes, FoundEntry previous);
  void makeLink(const QString& path, const QByteArray& target, FoundEntry previous);

  // Undoes the steps, last first. Returns the user's words for what could
  // not be put back; empty when all was.
  QStringList rollBack();

 private:
  struct Done {
    QString path;
    FoundEntry previous;
  };

  void makeFolders(const QString& folder);

  std::vector<Done> m_done;
  QStringList m_madeFolders;  // in the order they were made
};

}  // namespace vantry::app
