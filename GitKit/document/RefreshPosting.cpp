#include "GitKit/document/RefreshPosting.h"

#include "GitCore/repository/RepositoryController.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationQueue.h"

#include <vector>

namespace vantry {

namespace {

std::vector<RefreshContext>& contextStack() {
  thread_local std::vector<RefreshContext> stack;
  return stack;
}

bool isSynchronous(RefreshContext context) {
  return context == RefreshContext::preparation || context == RefreshContext::manual ||
         context == RefreshContext::programmatic;
}

platform::NotificationQueue::PostingStyle postingStyle(RefreshContext context) {
  using Style = platform::NotificationQueue::PostingStyle;
  if (isSynchronous(context)) return Style::now;
  return context == RefreshContext::lowPriority ? Style::whenIdle : Style::asap;
}

// Pops on every way out of a post, so an observer that throws leaves the
// stack as it found it.
struct ContextScope {
  explicit ContextScope(RefreshContext context) { pushRefreshContext(context); }
  ~ContextScope() { popRefreshContext(); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
};

}  // namespace

void pushRefreshContext(RefreshContext context) {
  std::vector<RefreshContext>& stack = contextStack();
  if (!stack.empty() && isSynchronous(stack.back())) context = stack.back();
  stack.push_back(context);
}

void popRefreshContext() {
  std::vector<RefreshContext>& stack = contextStack();
  if (!stack.empty()) stack.pop_back();
}

RefreshContext currentRefreshContext() {
  const std::vector<RefreshContext>& stack = contextStack();
  return stack.empty() ? RefreshContext::none : stack.back();
}

void postRefresh(RefreshTrigger trigger, RefreshContext context, const std::shared_ptr<void>& object) {
  const ContextScope scope(context);
  const QStringList names = trigger.notificationNames();
  if (names.isEmpty()) return;
  platform::NotificationQueue& queue = platform::NotificationQueue::defaultQueue();
  const unsigned coalescing = isSynchronous(context) ? platform::NotificationQueue::coalesceNone
                                                     : platform::NotificationQueue::coalesceOnName |
                                                           platform::NotificationQueue::coalesceOnSender;
  for (const QString& name : names)
    queue.enqueue(platform::Notification{name, object, {}}, postingStyle(context), coalescing);
}

void postRefreshOnMain(RefreshTrigger trigger, RefreshContext context, const std::shared_ptr<void>& object) {
  const bool holdsLock = RepositoryController::currentThreadHoldsWorkspaceDiffLock();
  if (platform::DispatchQueue::isMainThread() && !holdsLock) {
    postRefresh(trigger, context, object);
    return;
  }
  if (isSynchronous(context) && !holdsLock) {
    // A worker finishing while the application ends posts nothing: no one
    // is left to observe the refresh.
    platform::DispatchQueue::main().syncWhileRunning([&] { postRefresh(trigger, context, object); });
    return;
  }
  platform::DispatchQueue::main().async(
      [trigger, context, object] { postRefresh(trigger, context, object); });
}

}  // namespace vantry
