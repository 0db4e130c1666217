#include "GitKit/historyview/avatars/AvatarFetchFailures.h"
#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarURLCache.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantry::test {
namespace {

// Each test gets avatar caches of its own, in memory and on disk, and its
// own memory of failed fetches: a picture one test fetched would otherwise
// show at once in the next, a fetch that failed would not be asked again,
// and so in the same test again when the executable repeats its tests.
class AvatarCachesPerTest final : public ::testing::EmptyTestEventListener {
  struct Caches {
    QTemporaryDir folder{testHome() + QStringLiteral("/avatar-cache-XXXXXX")};
    AvatarImageTable table;
    AvatarURLCache cache{folder.filePath(QStringLiteral("avatars"))};
    AvatarFetchFailures failures;
  };
  struct Installations {
    explicit Installations(Caches& caches)
        : table(caches.table), cache(caches.cache), failures(caches.failures) {}
    AvatarImageTable::Installation table;
    AvatarURLCache::Installation cache;
    AvatarFetchFailures::Installation failures;
  };

  void OnTestStart(const ::testing::TestInfo&) override {
    m_caches.push_back(std::make_unique<Caches>());
    m_installations = std::make_unique<Installations>(*m_caches.back());
  }
  // A load the test left running may still hold the caches it found: they
  // stay for the process, only no longer installed.
  void OnTestEnd(const ::testing::TestInfo&) override { m_installations.reset(); }

  std::vector<std::unique_ptr<Caches>> m_caches;
  std::unique_ptr<Installations> m_installations;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new AvatarCachesPerTest);
  return true;
}();

}  // namespace
}  // namespace vantry::test
