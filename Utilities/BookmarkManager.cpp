/*
 * Keeps one piece of bookmark data per path in the user defaults and turns it into open scoped
 * access on request. A look-up passes from the manager to the store, which picks the enclosing
 * path, and on to a bookmark object that resolves its data and holds the access until it is
 * destroyed. The bookmark reaches back into the store through a weak pointer when its data is
 * renewed or cannot be used. A change to the set of stored keys must also drop the store's cached
 * path list. Cleaning runs on the manager's queue, and each run arms the next.
 */
#include "Utilities/BookmarkManager.h"

#include "platform/Bookmark.h"
#include "platform/DispatchQueue.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace vantry {

namespace {

using PlatformBookmark = platform::Bookmark;

const QString& keyPrefix() {
  static const QString prefix = QStringLiteral("BookmarkManager.");
  return prefix;
}

// The hyphen keeps this key outside keyPrefix(), which ends in a dot, so the clean-up time is not
// listed as a bookmarked path.
const QString& lastCleanKey() {
  static const QString key = QStringLiteral("BookmarkManager-lastClean");
  return key;
}

constexpr std::int64_t kCleanInterval = 86400;  // seconds

// The location's plain file-system path.
QString plainPath(const QString& url) { return QDir::cleanPath(QFileInfo(url).absoluteFilePath()); }

}  // namespace

bool isAncestorPath(const QString& ancestor, const QString& path) {
  if (path == ancestor) return true;
  // The root already ends in a slash; adding another would give //, which would match none of the
  // plain paths below it.
  const QString prefix = ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + QLatin1Char('/');
  return path.startsWith(prefix);
}

// BookmarkStore

QStringList BookmarkStore::knownPathsLocked() {
  if (!m_knownPaths) {
    QStringList paths;
    for (const QString& key : m_defaults.storedKeys()) {
      if (key.startsWith(keyPrefix())) paths << key.mid(keyPrefix().size());
    }
    // Sorting puts an enclosing path before those inside it, /a before /a/b, so a search from the
    // front meets the outermost match first.
    std::sort(paths.begin(), paths.end());
    m_knownPaths = paths;
  }
  return *m_knownPaths;
}

QStringList BookmarkStore::loadKnownPaths() {
  std::lock_guard lock(m_mutex);
  return knownPathsLocked();
}

std::optional<QString> BookmarkStore::knownBookmarkPathFor(const QString& url) {
  const QString canonical = QFileInfo(url).canonicalFilePath();
  // canonicalFilePath() is empty for a location that does not exist; the plain path is used then,
  // with links left unresolved.
  const QString path = canonical.isEmpty() ? plainPath(url) : canonical;
  std::lock_guard lock(m_mutex);
  for (const QString& known : knownPathsLocked()) {
    if (isAncestorPath(known, path)) return known;
  }
  return std::nullopt;
}

void BookmarkStore::save(const QString& url) {
  std::lock_guard lock(m_mutex);
  if (knownBookmarkPathFor(url)) return;
  const QString path = plainPath(url);
  const std::optional<QByteArray> data =
      PlatformBookmark::create(path, PlatformBookmark::kCreationWithSecurityScope);
  if (!data) return;
  m_defaults.setValue(keyPrefix() + path, *data);
  // Nothing else holds this object, so its weak entry expires when save() returns, and a later
  // load() builds a new one from the stored data.
  add(std::make_shared<BookmarkManager::Bookmark>(path, *data, weak_from_this()));
}

std::shared_ptr<BookmarkManager::Bookmark> BookmarkStore::load(const QString& path) {
  std::lock_guard lock(m_mutex);
  const auto live = m_bookmarks.find(path);
  if (live != m_bookmarks.end()) {
    if (auto bookmark = live->second.lock()) return bookmark;
  }
  const std::optional<QByteArray> data = m_defaults.dataValue(keyPrefix() + path);
  if (!data) return nullptr;
  auto bookmark = std::make_shared<BookmarkManager::Bookmark>(plainPath(path), *data, weak_from_this());
  add(bookmark);
  return bookmark;
}

void BookmarkStore::add(const std::shared_ptr<BookmarkManager::Bookmark>& bookmark) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_bookmarks.begin(); it != m_bookmarks.end();) {
    if (!it->second.expired() && isAncestorPath(bookmark->url(), it->first)) {
      m_defaults.remove(keyPrefix() + it->first);
      it = m_bookmarks.erase(it);
    } else {
      ++it;
    }
  }
  m_bookmarks[bookmark->url()] = bookmark;
  m_knownPaths.reset();
}

void BookmarkStore::removeLocked(const QString& path) {
  m_defaults.remove(keyPrefix() + path);
  m_bookmarks.erase(path);
  m_knownPaths.reset();
}

void BookmarkStore::remove(const QString& bookmarkForPath) {
  std::lock_guard lock(m_mutex);
  removeLocked(bookmarkForPath);
}

void BookmarkStore::resave(const BookmarkManager::Bookmark& bookmark) {
  // Read before the store's lock is taken: bookmarks call the store with their own lock held, so
  // taking the two locks the other way round here could deadlock.
  const QByteArray data = bookmark.bookmarkData();
  std::lock_guard lock(m_mutex);
  m_defaults.setValue(keyPrefix() + bookmark.url(), data);
}

// BookmarkManager::Bookmark

BookmarkManager::Bookmark::Bookmark(QString url, QByteArray bookmarkData, std::weak_ptr<BookmarkStore> store)
    : m_url(std::move(url)), m_bookmarkData(std::move(bookmarkData)), m_store(std::move(store)) {}

BookmarkManager::Bookmark::~Bookmark() {
  // Once start() has returned, a set m_resolvedURL means that access is open, so this stop has its
  // matching start.
  if (m_resolvedURL) PlatformBookmark::stopAccessing(*m_resolvedURL);
}

QByteArray BookmarkManager::Bookmark::bookmarkData() const {
  std::lock_guard lock(m_mutex);
  return m_bookmarkData;
}

std::optional<QString> BookmarkManager::Bookmark::resolvedURL() const {
  std::lock_guard lock(m_mutex);
  return m_resolvedURL;
}

void BookmarkManager::Bookmark::start() {
  std::lock_guard lock(m_mutex);
  if (m_resolvedURL) return;
  const auto resolved =
      PlatformBookmark::resolve(m_bookmarkData, PlatformBookmark::kResolutionWithSecurityScope);
  // refresh() sets m_resolvedURL only when the new data resolves and is not stale again; otherwise
  // the entry is removed below.
  if (resolved && resolved->isStale) {
    refresh(resolved->path);
  } else if (resolved) {
    m_resolvedURL = resolved->path;
  }
  if (m_resolvedURL && !PlatformBookmark::startAccessing(*m_resolvedURL)) m_resolvedURL.reset();
  if (!m_resolvedURL) {
    if (auto store = m_store.lock()) store->remove(m_url);
  }
}

// Called by start() with the lock held.
void BookmarkManager::Bookmark::refresh(const QString& staleURL) {
  // Access to the old path is open only while new data is made from it; start() opens the lasting
  // access afterwards.
  const bool accessing = PlatformBookmark::startAccessing(staleURL);
  const auto fresh = PlatformBookmark::create(staleURL, PlatformBookmark::kCreationWithSecurityScope);
  if (fresh) {
    m_bookmarkData = *fresh;
    // resave() reads the data back on this thread; the lock is recursive.
    if (auto store = m_store.lock()) store->resave(*this);
    const auto again = PlatformBookmark::resolve(*fresh, PlatformBookmark::kResolutionWithSecurityScope);
    if (again && !again->isStale) m_resolvedURL = again->path;
  }
  if (accessing) PlatformBookmark::stopAccessing(staleURL);
}

// BookmarkManager

BookmarkManager& BookmarkManager::shared() {
  if (BookmarkManager* installed = Installation::installed()) return *installed;
  // A process whose main() installs none (a test's) keeps this one to its end.
  static BookmarkManager* manager = new BookmarkManager(platform::UserDefaults::standard());
  return *manager;
}

BookmarkManager::BookmarkManager(platform::UserDefaults& defaults)
    : m_defaults(defaults),
      m_store(std::make_shared<BookmarkStore>(defaults)),
      m_alive(std::make_shared<bool>(true)),
      m_aliveToken(m_alive),
      m_queue(
          std::make_unique<platform::DispatchQueue>(QStringLiteral("com.quendar.vantry.BookmarkManager"))) {
  m_queue->async([this] {
    if (m_aliveToken.lock()) scheduleClean();
  });
}

BookmarkManager::~BookmarkManager() { m_alive.reset(); }

void BookmarkManager::save(const QString& userSelectedURL) {
  std::lock_guard lock(m_mutex);
  m_store->save(userSelectedURL);
}

bool BookmarkManager::bookmarkExists(const QString& url) {
  std::lock_guard lock(m_mutex);
  return m_store->knownBookmarkPathFor(url).has_value();
}

std::shared_ptr<BookmarkManager::Bookmark> BookmarkManager::bookmark(const QString& url) {
  std::lock_guard lock(m_mutex);
  const QString path = plainPath(url);
  if (const std::optional<QString> known = m_store->knownBookmarkPathFor(path)) {
    if (auto bookmark = m_store->load(*known)) {
      bookmark->start();
      return bookmark;
    }
    m_store->remove(*known);
  }
  // Stored paths keep their links while the look-up above resolves them. With /link leading to
  // /data, an entry for /link does not match /data but is found here by its own path.
  auto bookmark = m_store->load(path);
  if (bookmark) bookmark->start();
  return bookmark;
}

// On the manager's queue.
void BookmarkManager::scheduleClean() {
  const QVariant stored = m_defaults.value(lastCleanKey());
  // A missing value or one of another type gives an invalid time, which leads to cleaning at once.
  const QDateTime last = stored.typeId() == QMetaType::QDateTime ? stored.toDateTime() : QDateTime();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (!last.isValid() || last.addSecs(kCleanInterval) < now) {
    clean();
  } else {
    // A clean 20 hours ago leaves 4 hours, so the timer gets 14400000 milliseconds.
    armTimer(now.msecsTo(last.addSecs(kCleanInterval)));
  }
}

void BookmarkManager::armTimer(std::int64_t milliseconds) {
  const std::uint64_t generation = ++m_timerGeneration;
  m_queue->asyncAfter(std::chrono::milliseconds(std::max<std::int64_t>(milliseconds, 0)), [this, generation] {
    if (m_aliveToken.lock() && generation == m_timerGeneration) clean();
  });
}

// On the manager's queue.
void BookmarkManager::clean() {
  std::lock_guard lock(m_mutex);
  // Timers armed earlier now hold an old number and do nothing when they fire, so one chain of
  // cleans remains.
  ++m_timerGeneration;
  const QStringList paths = m_store->loadKnownPaths();
  // The list is a copy, so removing entries does not disturb the loop. With /a and /a/b stored,
  // /a/b goes.
  for (const QString& path : paths) {
    const bool inside = std::any_of(paths.begin(), paths.end(), [&](const QString& other) {
      return other != path && isAncestorPath(other, path);
    });
    if (inside || !QFileInfo::exists(path)) m_store->remove(path);
  }
  m_defaults.setValue(lastCleanKey(), QDateTime::currentDateTimeUtc());
  armTimer(kCleanInterval * 1000);
}

}  // namespace vantry
