#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vantry::test {

// Points XDG_CACHE_HOME at a temporary folder while it lives, so that the
// commit index of a test lives there and nowhere else.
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
  QTemporaryDir m_folder;
  QByteArray m_previous;
};

}  // namespace vantry::test
