#pragma once

#include "tests/common/TestSupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vantry::test {

// Points XDG_CACHE_HOME at a temporary folder while it lives, so that the
// commit index of a test lives there and nowhere else. The folder is made
// in the test's home: a service process started meanwhile keeps the setting
// for its life and writes its own caches there after the folder is gone,
// and the home goes with the run.
class ScopedCacheHome {
 public:
  ScopedCacheHome() : m_previous(qgetenv("XDG_CACHE_HOME")) {
    qputenv("XDG_CACHE_HOME", m_folder.path().toUtf8());
  }
  explicit ScopedCacheHome(const QString& path) : m_previous(qgetenv("XDG_CACHE_HOME")) {
    qputenv("XDG_CACHE_HOME", path.toUtf8());
  }
  ~ScopedCacheHome() { qputenv("XDG_CACHE_HOME", m_previous); }
  ScopedCacheHome(const ScopedCacheHome&) = delete;
  ScopedCacheHome& operator=(const ScopedCacheHome&) = delete;

  QString path() const { return m_folder.path(); }

 private:
  QTemporaryDir m_folder{(testHome().isEmpty() ? QDir::tempPath() : testHome()) +
                         QStringLiteral("/cache-home-XXXXXX")};
  QByteArray m_previous;
};

// What `folder` holds, by path below it: a file's bytes (by size and
// digest), a link's target, or the kind of anything else. Links are never followed and only regular
// files are opened, so a pipe among them is safe to list.
inline std::map<std::string, std::string> folderSnapshot(const QString& folder) {
  std::map<std::string, std::string> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const std::string name = QFile::encodeName(path.mid(folder.size())).toStdString();
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
      entries[name] = "gone";
    } else if (S_ISLNK(status.st_mode)) {
      entries[name] = "link to " + QFile::encodeName(QFile::symLinkTarget(path)).toStdString();
    } else if (S_ISREG(status.st_mode)) {
      // The bytes by their digest, so that a difference reads in a line.
      QFile file(path);
      entries[name] =
          file.open(QIODevice::ReadOnly)
              ? "file of " + std::to_string(file.size()) + " bytes, SHA-1 " +
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex().toStdString()
              : "unreadable";
    } else {
      entries[name] = S_ISDIR(status.st_mode) ? "folder" : "other";
    }
  }
  return entries;
}

// The user's own folder a test's damage points into: a file with text, an
// empty file (which SQLite would take for a new database), a file named
// like each of the index's own, and a folder with a file in it.
class DocumentsFolder {
 public:
  DocumentsFolder() {
    write(QStringLiteral("notes.txt"), "my notes\n");
    write(QStringLiteral("empty"), QByteArray());
    write(QStringLiteral("skindex"), "not an index\n");
    write(QStringLiteral("index-state"), "not a state\n");
    QDir(m_folder.path()).mkdir(QStringLiteral("photos"));
    write(QStringLiteral("photos/a.jpg"), "\xff\xd8 picture");
  }

  QString path() const { return m_folder.path(); }
  QString filePath(const QString& name) const { return m_folder.filePath(name); }
  void write(const QString& name, const QByteArray& bytes) {
    QFile file(filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }

 private:
  QTemporaryDir m_folder;
};

}  // namespace vantry::test
