/*
 * Tests saving, finding, refreshing and cleaning up folder bookmarks, using real folders in a
 * temporary directory. The fixture keeps a defaults store there, and tests read its entries
 * directly to see what the manager wrote or removed. A time stamp in that store decides whether a
 * new manager cleans up soon after it is created, so tests set or remove the stamp before
 * constructing one. The wrapper test works on bookmark data alone, without a manager.
 */
#include "Utilities/BookmarkManager.h"
#include "Utilities/BookmarkWrapper.h"
#include "platform/Bookmark.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using vantry::BookmarkManager;
using vantry::BookmarkWrapper;

namespace {

// Time of the last clean-up pass. It must match the key the manager uses, or the tests could
// neither hold back a pass nor notice one.
const QString kLastClean = QStringLiteral("BookmarkManager-lastClean");

// Mirrors the manager's own entry naming, so "/a/b" is looked up as "BookmarkManager./a/b".
QString key(const QString& path) { return QStringLiteral("BookmarkManager.") + path; }

class Bookmarks : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with a missing
    // folder.
    ASSERT_TRUE(m_folder.isValid());
    m_defaults = std::make_unique<platform::UserDefaults>(m_folder.filePath(QStringLiteral("test.defaults")));
  }

  // The path is cleaned because it becomes part of an entry's key and is compared as text with the
  // paths bookmarks return. The check is non-fatal since a fatal one needs a function returning
  // void.
  QString makeFolder(const QString& relative) {
    const QString path = QDir::cleanPath(m_folder.filePath(relative));
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  }

  // A manager whose first clean-up lies a day ahead, so that none runs
  // during the test.
  std::unique_ptr<BookmarkManager> quietManager() {
    // The stamp has to be in place before the manager is constructed, as that is when it is taken
    // into account.
    m_defaults->setValue(kLastClean, QDateTime::currentDateTimeUtc());
    return std::make_unique<BookmarkManager>(*m_defaults);
  }

  // Puts another folder at `path`: a new inode under the same name.
  void replaceFolder(const QString& path) {
    // The replacement is made while the old folder still exists, so the two cannot share an inode.
    // Removing the old one first could let its inode number be used again.
    const QString replacement = path + QStringLiteral(".new");
    ASSERT_TRUE(QDir().mkpath(replacement));
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QDir().rename(replacement, path));
  }

  // Polls up to 500 times with 10 ms between tries, so it gives up after about five seconds. The
  // type check covers the time before a stamp is written, when there is no date to compare.
  bool waitForClean(const QDateTime& after) {
    for (int i = 0; i < 500; ++i) {
      const QVariant value = m_defaults->value(kLastClean);
      if (value.typeId() == QMetaType::QDateTime && value.toDateTime() > after) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Declared before the defaults so that it is destroyed after them; their file lies in this
  // folder.
  QTemporaryDir m_folder;
  std::unique_ptr<platform::UserDefaults> m_defaults;
};

}  // namespace

// Paths are compared by whole components, so "/a/b" covers "/a/b/c" but not "/a/bc". A path counts
// as its own ancestor, and a trailing slash makes no difference.
TEST(BookmarkPaths, AncestorRule) {
  struct Case {
    const char* ancestor;
    const char* path;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"/a/b", "/a/b", true},   {"/a/b", "/a/b/c", true},  {"/a/b", "/a/b/", true},
      {"/a/b", "/a/bc", false}, {"/a/b/", "/a/b/c", true}, {"/a/b/c", "/a/b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ancestor) + " " + c.path);
    EXPECT_EQ(vantry::isAncestorPath(QString::fromUtf8(c.ancestor), QString::fromUtf8(c.path)), c.expected);
  }
}

TEST_F(Bookmarks, InnerAndOuterSaves) {
  auto manager = quietManager();
  const QString repo = makeFolder(QStringLiteral("repo"));
  const QString sub = makeFolder(QStringLiteral("repo/sub"));
  const QString other = makeFolder(QStringLiteral("other"));
  const QString inner = makeFolder(QStringLiteral("other/inner"));

  manager->save(repo);
  manager->save(sub);
  EXPECT_TRUE(m_defaults->contains(key(repo)));
  EXPECT_FALSE(m_defaults->contains(key(sub)));
  // The inner folder has no entry of its own, yet counts as bookmarked through the outer one.
  EXPECT_TRUE(manager->bookmarkExists(sub));

  // A live inner bookmark goes at once when its outer folder is saved.
  manager->save(inner);
  // Asking for the bookmark makes it live, and holding the result keeps it so during the next
  // save. Without this the inner entry would stay, as the clean-up test below relies on.
  auto live = manager->bookmark(inner);
  ASSERT_TRUE(live);
  manager->save(other);
  EXPECT_FALSE(m_defaults->contains(key(inner)));
  EXPECT_TRUE(m_defaults->contains(key(other)));
}

TEST_F(Bookmarks, CleanRemovesVanishedAndInnerEntriesButKeepsSiblings) {
  const QString project = makeFolder(QStringLiteral("project"));
  const QString project2 = makeFolder(QStringLiteral("project-2"));
  const QString gone = makeFolder(QStringLiteral("gone"));
  const QString nested = makeFolder(QStringLiteral("project/nested"));
  {
    auto manager = quietManager();
    manager->save(nested);  // not live afterwards, so saving the outer keeps it
    manager->save(project);
    manager->save(project2);
    manager->save(gone);
    EXPECT_TRUE(m_defaults->contains(key(nested)));
  }
  ASSERT_TRUE(QDir(gone).removeRecursively());

  // The one-second margin lets a stamp written immediately afterwards still count as later.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  // With no stamp stored, the next manager starts a clean-up pass without waiting.
  m_defaults->remove(kLastClean);
  auto manager = std::make_unique<BookmarkManager>(*m_defaults);
  ASSERT_TRUE(waitForClean(before));
  EXPECT_TRUE(m_defaults->contains(key(project)));
  // "project-2" begins with the text of "project" but is a sibling, so a plain prefix comparison
  // would wrongly drop it.
  EXPECT_TRUE(m_defaults->contains(key(project2)));
  EXPECT_FALSE(m_defaults->contains(key(gone)));
  EXPECT_FALSE(m_defaults->contains(key(nested)));
  manager.reset();

  // Within a day of that pass a new manager arms a timer instead.
  const QString later = makeFolder(QStringLiteral("later"));
  manager = std::make_unique<BookmarkManager>(*m_defaults);
  manager->save(later);
  ASSERT_TRUE(QDir(later).removeRecursively());
  // Gives an unwanted pass time to run; the entry of the removed folder would then be gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(m_defaults->contains(key(later)));
}

TEST_F(Bookmarks, FindsCoveringBookmarkAndStartsIt) {
  auto manager = quietManager();
  const QString spaced = makeFolder(QStringLiteral("my repo"));
  makeFolder(QStringLiteral("my repo/inside"));
  manager->save(spaced);

  auto bookmark = manager->bookmark(spaced + QStringLiteral("/inside"));
  ASSERT_TRUE(bookmark);
  // The result is the saved outer folder, not the path that was asked for. The space in its name
  // has to survive both storing and resolving.
  EXPECT_EQ(bookmark->url(), spaced);
  EXPECT_EQ(bookmark->resolvedURL(), spaced);
  EXPECT_FALSE(manager->bookmark(m_folder.filePath(QStringLiteral("elsewhere"))));
}

TEST_F(Bookmarks, StaleDataIsRefreshedAndUnresolvableEntriesLeave) {
  auto manager = quietManager();
  const QString folder = makeFolder(QStringLiteral("moving"));
  manager->save(folder);
  const QByteArray original = *m_defaults->dataValue(key(folder));
  // The same path, another inode: the stored data is now stale.
  replaceFolder(folder);
  // Confirms the setup: unless the old data really is stale, the refresh checks below would prove
  // nothing.
  ASSERT_TRUE(platform::Bookmark::resolve(original, 0)->isStale);

  auto bookmark = manager->bookmark(folder);
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->resolvedURL(), folder);
  // Looking up the bookmark rewrites its entry, so the stored bytes change and resolve as current
  // again.
  const QByteArray refreshed = *m_defaults->dataValue(key(folder));
  EXPECT_NE(refreshed, original);
  EXPECT_FALSE(platform::Bookmark::resolve(refreshed, 0)->isStale);

  // A bookmark whose folder vanished is still returned, without access,
  // and its entry is removed.
  const QString vanishing = makeFolder(QStringLiteral("vanishing"));
  manager->save(vanishing);
  ASSERT_TRUE(QDir(vanishing).removeRecursively());
  auto lost = manager->bookmark(vanishing);
  ASSERT_TRUE(lost);
  EXPECT_FALSE(lost->resolvedURL());
  EXPECT_FALSE(m_defaults->contains(key(vanishing)));
}

TEST_F(Bookmarks, WrapperResolvesOnlyBookmarkDataOfExistingLocations) {
  const QString folder = makeFolder(QStringLiteral("served"));
  const QByteArray data = *platform::Bookmark::create(folder, platform::Bookmark::kCreationWithSecurityScope);

  auto wrapper = BookmarkWrapper::create(data);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(wrapper->url(), folder);

  struct Case {
    const char* name;
    QByteArray data;
  };
  QByteArray truncated = data;
  // Cutting off the last three bytes leaves a plausible beginning, so data that merely starts
  // correctly must be rejected too.
  truncated.chop(3);
  const std::vector<Case> cases = {{"empty", QByteArray()},
                                   {"not bookmark data", QByteArrayLiteral("/etc/passwd")},
                                   {"truncated", truncated}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(BookmarkWrapper::create(c.data));
  }

  // Stale data still gives the location; data of a vanished one gives none.
  replaceFolder(folder);
  ASSERT_TRUE(platform::Bookmark::resolve(data, 0)->isStale);
  auto stale = BookmarkWrapper::create(data);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->url(), folder);
  ASSERT_TRUE(QDir(folder).removeRecursively());
  // The same bytes resolved a moment ago, so the outcome depends on the folder existing now and
  // not on the data alone.
  EXPECT_FALSE(BookmarkWrapper::create(data));
}
