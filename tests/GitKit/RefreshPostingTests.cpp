/*
 * Checks how a refresh travels from a post to the observers of one object. A trigger expands to
 * notification names, and the context decides whether they are delivered before the post returns
 * or wait for the main loop, where equal posts merge. A Recorder notes each name together with the
 * context current during delivery, so a test can compare what has arrived right after a post with
 * what arrives once the main loop is pumped.
 */
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RefreshPosting.h"
#include "platform/NotificationCenter.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace vantry;
using vantry::test::pumpMainUntil;

namespace {

const QString kManual = QStringLiteral("com.quendar.larkspan.manual-notification");
const QString kProgrammatic = QStringLiteral("com.quendar.larkspan.programmatic-notification");
const QString kFilesystem = QStringLiteral("com.quendar.larkspan.filesystem-notification");
const QString kSelectedCommit = QStringLiteral("com.quendar.gitkit.selected-commit-change-notification");

// Records the names of the refresh notifications posted for one object,
// and the context current on the posting thread when each arrived.
class Recorder {
 public:
  // The mask 2047 sets the eleven lowest bits, and one subscription is made for each name they
  // yield. The callback keeps `this`, so a Recorder must stay where it was made; its mutex member
  // already rules out copying and moving.
  explicit Recorder(const std::shared_ptr<void>& object) {
    for (const QString& name : RefreshTrigger(2047).notificationNames()) {
      m_subscriptions.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, object.get(), [this](const platform::Notification& notification) {
            // A background poster may read names() while another thread delivers, so both lists
            // grow under one lock and stay equally long.
            std::lock_guard lock(m_mutex);
            m_names.append(notification.name);
            m_contexts.push_back(currentRefreshContext());
          }));
    }
  }
  QStringList names() {
    std::lock_guard lock(m_mutex);
    return m_names;
  }
  std::vector<RefreshContext> contexts() {
    std::lock_guard lock(m_mutex);
    return m_contexts;
  }

 private:
  std::mutex m_mutex;
  QStringList m_names;
  std::vector<RefreshContext> m_contexts;
  // Declared last and so destroyed first, before the lists and the mutex that the callbacks use.
  std::vector<platform::Subscription> m_subscriptions;
};

// The pointer serves as an identity to post and observe with; the int's value is not read.
std::shared_ptr<void> makeObject() { return std::make_shared<int>(0); }

}  // namespace

TEST(RefreshContextStack, OuterSynchronousContextsWin) {
  struct Case {
    const char* name;
    std::vector<RefreshContext> pushes;
    RefreshContext current;
  };
  const std::vector<Case> cases = {
      {"empty stack reads none", {}, RefreshContext::none},
      {"filesystem inside manual",
       {RefreshContext::manual, RefreshContext::filesystem},
       RefreshContext::manual},
      {"manual inside filesystem",
       {RefreshContext::filesystem, RefreshContext::manual},
       RefreshContext::manual},
      {"lowPriority inside none",
       {RefreshContext::none, RefreshContext::lowPriority},
       RefreshContext::lowPriority},
      {"programmatic inside preparation",
       {RefreshContext::preparation, RefreshContext::programmatic},
       RefreshContext::preparation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (RefreshContext context : c.pushes) pushRefreshContext(context);
    EXPECT_EQ(currentRefreshContext(), c.current);
    // With two pushes, the first pop leaves the outer context, even where the inner one was
    // current: filesystem then manual reads manual, and filesystem after the pop.
    if (!c.pushes.empty()) {
      popRefreshContext();
      EXPECT_EQ(currentRefreshContext(), c.pushes.size() > 1 ? c.pushes.front() : RefreshContext::none);
    }
    // Takes off what the first pop left, so that each case starts from an empty stack. Counting
    // from 1 allows for the pop above, and the empty case pops nothing.
    for (size_t i = 1; i < c.pushes.size(); ++i) popRefreshContext();
    EXPECT_EQ(currentRefreshContext(), RefreshContext::none);
  }
}

TEST(RefreshPosting, SynchronousContextsDeliverBeforeReturningOthersCoalesce) {
  const std::shared_ptr<void> object = makeObject();
  const std::shared_ptr<void> other = makeObject();
  Recorder recorder(object);
  Recorder otherRecorder(other);

  // 7 is 1 + 2 + 4, three triggers in one post, which gives three names in that order.
  postRefresh(RefreshTrigger(7), RefreshContext::manual, object);
  EXPECT_EQ(recorder.names(), (QStringList{kManual, kProgrammatic, kFilesystem}));
  postRefresh(RefreshTrigger::selectedCommitChange, RefreshContext::programmatic, object);
  EXPECT_EQ(recorder.names().last(), kSelectedCommit);
  EXPECT_EQ(recorder.contexts().back(), RefreshContext::programmatic);

  // Neither value yields a name: 0 has no bits and 4096 lies above the mask 2047. The count stays
  // at 3 + 1 = 4.
  postRefresh(RefreshTrigger(0), RefreshContext::manual, object);
  postRefresh(RefreshTrigger(4096), RefreshContext::manual, object);
  EXPECT_EQ(recorder.names().size(), 4);

  // The two equal posts for one object wait and merge, which later takes its count from 4 to 5;
  // the post for the other object is kept apart.
  postRefresh(RefreshTrigger::filesystem, RefreshContext::filesystem, object);
  postRefresh(RefreshTrigger::filesystem, RefreshContext::filesystem, object);
  postRefresh(RefreshTrigger::filesystem, RefreshContext::filesystem, other);
  EXPECT_EQ(recorder.names().size(), 4);
  // Posted when idle, behind everything that waits to be posted.
  const std::shared_ptr<void> last = makeObject();
  Recorder lastRecorder(last);
  postRefresh(RefreshTrigger::filesystem, RefreshContext::lowPriority, last);
  ASSERT_TRUE(pumpMainUntil([&] { return !lastRecorder.names().isEmpty(); }));
  EXPECT_EQ(recorder.names().size(), 5);
  EXPECT_EQ(otherRecorder.names(), QStringList{kFilesystem});
  EXPECT_EQ(currentRefreshContext(), RefreshContext::none);
}

TEST(RefreshPosting, LowPriorityWaitsForTheRest) {
  const std::shared_ptr<void> object = makeObject();
  Recorder recorder(object);
  // Posted first but delivered last: idle posts let the other waiting posts go ahead, whatever the
  // order of the calls.
  postRefresh(RefreshTrigger::manual, RefreshContext::lowPriority, object);
  postRefresh(RefreshTrigger::filesystem, RefreshContext::filesystem, object);
  pumpMainUntil([&] { return recorder.names().size() == 2; });
  EXPECT_EQ(recorder.names(), (QStringList{kFilesystem, kManual}));
}

TEST(RefreshPosting, BackgroundPostsWaitOnlyWhenSynchronousAndUnlocked) {
  struct Case {
    const char* name;
    RefreshContext context;
    bool holdsWorkspaceDiffLock;
    bool deliveredOnReturn;
  };
  const std::vector<Case> cases = {
      {"manual waits for the main thread", RefreshContext::manual, false, true},
      {"filesystem returns at once", RefreshContext::filesystem, false, false},
      {"manual under the workspace-diff lock returns at once", RefreshContext::manual, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<void> object = makeObject();
    Recorder recorder(object);
    // -1 means that the poster has not returned yet; afterwards this holds the number of names it
    // saw on return.
    std::atomic<int> deliveredOnReturn{-1};
    std::future<void> posted = std::async(std::launch::async, [&] {
      if (c.holdsWorkspaceDiffLock) ++RepositoryController::workspaceDiffLockMarker();
      postRefreshOnMain(RefreshTrigger::manual, c.context, object);
      deliveredOnReturn = int(recorder.names().size());
      if (c.holdsWorkspaceDiffLock) --RepositoryController::workspaceDiffLockMarker();
    });
    if (c.deliveredOnReturn) {
      // The poster is blocked until the main thread delivers, so the loop has to run here; a plain
      // wait on the future would never end.
      ASSERT_TRUE(pumpMainUntil([&] { return deliveredOnReturn >= 0; }));
      EXPECT_EQ(deliveredOnReturn, 1);
    } else {
      // The main loop does not run until the poster has returned.
      ASSERT_EQ(posted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
      EXPECT_EQ(deliveredOnReturn, 0);
      EXPECT_TRUE(pumpMainUntil([&] { return recorder.names().size() == 1; }));
    }
    // Waits for the thread to end and rethrows here what it may have thrown.
    posted.get();
  }
}

TEST(RefreshPosting, MainThreadUnderTheWorkspaceDiffLockDefers) {
  const std::shared_ptr<void> object = makeObject();
  Recorder recorder(object);
  // On the main thread a manual post could be delivered at once; the raised marker turns it into a
  // waiting one.
  ++RepositoryController::workspaceDiffLockMarker();
  postRefreshOnMain(RefreshTrigger::manual, RefreshContext::manual, object);
  --RepositoryController::workspaceDiffLockMarker();
  EXPECT_TRUE(recorder.names().isEmpty());
  EXPECT_TRUE(pumpMainUntil([&] { return recorder.names() == QStringList{kManual}; }));
}
