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

// Each test gets avatar caches of its own, in memory and on disk: a picture
// one test fetched would otherwise show at once in the next, and in the
// same test again when the executable repeats its tests.
class AvatarCachesPerTest final : public ::testing::EmptyTestEventListener {
  struct Caches {
    QTemporaryDir folder{testHome() + QStringLiteral("/avatar-cache-XXXXXX")};
    AvatarImageTable table;
    AvatarURLCache cache{folder.filePath(QStringLiteral("avatars"))};
  };
  struct Installations {
    explicit Installations(Caches& caches) : table(caches.table), cache(caches.cache) {}
    AvatarImageTable::Installation table;
    AvatarURLCache::Installation cache;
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
