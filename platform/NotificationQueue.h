#pragma once

#include "platform/NotificationCenter.h"

#include <QtGlobal>

#include <deque>
#include <memory>
#include <mutex>

namespace platform {

// Holds notifications back and posts them through a centre from the main
// thread's event loop, dropping duplicates that wait at the same time.
//
// Posting styles: `now` posts at once on the calling thread; `asap` posts
// from the next pass of the main event loop; `whenIdle` posts once the main
// loop has delivered everything else that is pending (after every `asap`
// notification). Coalescing on name and/or on sender (the object pointer)
// replaces a waiting notification that matches with the new one, which then
// waits at the end of its own style's list; `now` with coalescing drops the
// waiting matches and posts the new one.
//
// Safe to use from any thread. Made and destroyed on the main thread.
class NotificationQueue {
 public:
  enum class PostingStyle { whenIdle, asap, now };

  enum Coalescing : unsigned {
    coalesceNone = 0,
    coalesceOnName = 1,
    coalesceOnSender = 2,
  };

  explicit NotificationQueue(NotificationCenter& center);
  ~NotificationQueue();
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;

  // The queue of the main thread, posting through the default centre. Needs a
  // QCoreApplication.
  static NotificationQueue& defaultQueue();

  void enqueue(Notification notification, PostingStyle style,
               unsigned coalesceMask = coalesceOnName | coalesceOnSender);

  // Removes the waiting notifications that match `notification` under
  // `coalesceMask` (nothing for coalesceNone).
  void dequeueNotificationsMatching(const Notification& notification, unsigned coalesceMask);

 private:
  class Flusher;

  void flush(PostingStyle style);
  void removeMatching(const Notification& notification, unsigned coalesceMask);  // under m_mutex

  NotificationCenter& m_center;
  std::unique_ptr<Flusher> m_flusher;
  std::mutex m_mutex;
  std::deque<Notification> m_asap;
  std::deque<Notification> m_idle;
  bool m_asapScheduled = false;
  bool m_idleScheduled = false;
};

}  // namespace platform
