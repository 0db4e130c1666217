#pragma once

#include "platform/SharedInstance.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class DispatchQueue;
class UserDefaults;
}  // namespace platform

namespace vantry {

// True when `path` equals `ancestor` or lies inside it: /a/b is an ancestor
// of /a/b/c and /a/b/, not of /a/bc.
bool isAncestorPath(const QString& ancestor, const QString& path);

class BookmarkStore;

// Keeps security-scoped bookmarks of the folders and files the user picked,
// in the user defaults under "BookmarkManager." + path, finds the one that
// covers a location and starts scoped access from it. Cleans the store once
// a day (entries of vanished paths and entries inside another entry).
//
// Each operation runs alone (the manager, its store and every bookmark
// serialise their own operations); locks are taken in that order.
class BookmarkManager {
 public:
  class Bookmark;

  // Makes a manager the process-wide one while it lives: the application's
  // main() installs the one it owns and ends before the application does.
  using Installation = platform::SharedInstance<BookmarkManager>;
  // The installed manager, else one over the standard user defaults made on
  // first use; making one starts its clean-up schedule.
  static BookmarkManager& shared();

  explicit BookmarkManager(platform::UserDefaults& defaults);
  ~BookmarkManager();
  BookmarkManager(const BookmarkManager&) = delete;
  BookmarkManager& operator=(const BookmarkManager&) = delete;

  // Stores a bookmark for a location the user chose, unless a stored one
  // already covers it; replaces stored bookmarks inside it.
  void save(const QString& userSelectedURL);
  bool bookmarkExists(const QString& url);
  // The started bookmark that covers the location, or none. It is returned
  // after `start()` whether or not access could be obtained.
  std::shared_ptr<Bookmark> bookmark(const QString& url);

  BookmarkStore& store() { return *m_store; }

 private:
  void scheduleClean();
  void armTimer(std::int64_t milliseconds);
  void clean();

  std::mutex m_mutex;
  platform::UserDefaults& m_defaults;
  std::shared_ptr<BookmarkStore> m_store;
  std::uint64_t m_timerGeneration = 0;  // a newer timer invalidates older ones; used on m_queue
  // Scheduled work runs only while m_alive is held; m_aliveToken never
  // changes, so the queue may read it while the destructor drops m_alive.
  std::shared_ptr<bool> m_alive;
  const std::weak_ptr<bool> m_aliveToken;
  // Last, so that it is destroyed first, while the work it may still be
  // running finds every other member alive.
  std::unique_ptr<platform::DispatchQueue> m_queue;
};

class BookmarkManager::Bookmark {
 public:
  Bookmark(QString url, QByteArray bookmarkData, std::weak_ptr<BookmarkStore> store);
  ~Bookmark();
  Bookmark(const Bookmark&) = delete;
  Bookmark& operator=(const Bookmark&) = delete;

  const QString& url() const { return m_url; }
  QByteArray bookmarkData() const;
  // The resolved location while scoped access is held.
  std::optional<QString> resolvedURL() const;

  // Resolves the data (refreshing stale data) and starts scoped access; on
  // failure the bookmark's entry leaves its store.
  void start();

 private:
  void refresh(const QString& staleURL);

  mutable std::recursive_mutex m_mutex;
  const QString m_url;
  QByteArray m_bookmarkData;
  std::optional<QString> m_resolvedURL;
  std::weak_ptr<BookmarkStore> m_store;
};

// The bookmarks of the user defaults and the live ones in memory (held
// weakly: an entry lasts while someone holds its bookmark).
class BookmarkStore : public std::enable_shared_from_this<BookmarkStore> {
 public:
  explicit BookmarkStore(platform::UserDefaults& defaults) : m_defaults(defaults) {}

  void save(const QString& url);
  std::shared_ptr<BookmarkManager::Bookmark> load(const QString& path);
  // Removes live entries at or inside the bookmark's path (with their
  // stored entries), then enters it.
  void add(const std::shared_ptr<BookmarkManager::Bookmark>& bookmark);
  void remove(const QString& bookmarkForPath);
  // The first known path, in sorted order, that equals or encloses the
  // location with its links resolved.
  std::optional<QString> knownBookmarkPathFor(const QString& url);
  // The stored paths, sorted; cached until the next change.
  QStringList loadKnownPaths();
  void resave(const BookmarkManager::Bookmark& bookmark);

 private:
  QStringList knownPathsLocked();
  void removeLocked(const QString& path);

  std::recursive_mutex m_mutex;
  platform::UserDefaults& m_defaults;
  std::map<QString, std::weak_ptr<BookmarkManager::Bookmark>> m_bookmarks;
  std::optional<QStringList> m_knownPaths;
};

}  // namespace vantry
