#include "platform/NotificationQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

const QEvent::Type kFlushEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class FlushEvent : public QEvent {
 public:
  explicit FlushEvent(NotificationQueue::PostingStyle postingStyle)
      : QEvent(kFlushEvent), style(postingStyle) {}
  const NotificationQueue::PostingStyle style;
};

bool matches(const Notification& waiting, const Notification& notification, unsigned coalesceMask) {
  if (coalesceMask == NotificationQueue::coalesceNone) return false;
  if ((coalesceMask & NotificationQueue::coalesceOnName) && waiting.name != notification.name) return false;
  if ((coalesceMask & NotificationQueue::coalesceOnSender) &&
      waiting.object.get() != notification.object.get())
    return false;
  return true;
}

}  // namespace

// Receives the flush events on the main thread. `whenIdle` flushes are
// posted with low priority, so the event loop delivers every other pending
// event (the `asap` flush among them) first.
class NotificationQueue::Flusher : public QObject {
 public:
  explicit Flusher(NotificationQueue& queue) : m_queue(queue) {
    if (auto* app = QCoreApplication::instance()) moveToThread(app->thread());
  }

  void schedule(PostingStyle style) {
    QCoreApplication::postEvent(
        this, new FlushEvent(style),
        style == PostingStyle::whenIdle ? Qt::LowEventPriority : Qt::NormalEventPriority);
  }

  bool event(QEvent* event) override {
    if (event->type() != kFlushEvent) return QObject::event(event);
    m_queue.flush(static_cast<FlushEvent*>(event)->style);
    return true;
  }

 private:
  NotificationQueue& m_queue;
};

NotificationQueue::NotificationQueue(NotificationCenter& center)
    : m_center(center), m_flusher(std::make_unique<Flusher>(*this)) {}

NotificationQueue::~NotificationQueue() = default;

NotificationQueue& NotificationQueue::defaultQueue() {
  if (!QCoreApplication::instance()) qFatal("NotificationQueue::defaultQueue needs a QCoreApplication");
  static NotificationQueue* queue = new NotificationQueue(NotificationCenter::defaultCenter());
  return *queue;
}

void NotificationQueue::removeMatching(const Notification& notification, unsigned coalesceMask) {
  const auto match = [&](const Notification& waiting) {
    return matches(waiting, notification, coalesceMask);
  };
  std::erase_if(m_asap, match);
  std::erase_if(m_idle, match);
}

void NotificationQueue::dequeueNotificationsMatching(const Notification& notification,
                                                     unsigned coalesceMask) {
  std::lock_guard lock(m_mutex);
  removeMatching(notification, coalesceMask);
}

void NotificationQueue::enqueue(Notification notification, PostingStyle style, unsigned coalesceMask) {
  bool schedule = false;
  {
    std::lock_guard lock(m_mutex);
    removeMatching(notification, coalesceMask);
    switch (style) {
      case PostingStyle::now:
        break;
      case PostingStyle::asap:
        m_asap.push_back(notification);
        schedule = !std::exchange(m_asapScheduled, true);
        break;
      case PostingStyle::whenIdle:
        m_idle.push_back(notification);
        schedule = !std::exchange(m_idleScheduled, true);
        break;
    }
  }
  if (style == PostingStyle::now) {
    m_center.post(notification);
  } else if (schedule) {
    m_flusher->schedule(style);
  }
}

void NotificationQueue::flush(PostingStyle style) {
  // The batch is taken whole: what observers enqueue while it is posted
  // waits for the next pass.
  std::deque<Notification> batch;
  {
    std::lock_guard lock(m_mutex);
    // Qt may hold the idle flush ahead of an asap one posted later (after a
    // pass over one type of event it queues new events behind all others):
    // what waits as soon as possible goes first all the same, and its own
    // flush finds nothing left.
    batch.swap(m_asap);
    if (style == PostingStyle::asap) {
      m_asapScheduled = false;
    } else {
      batch.insert(batch.end(), m_idle.begin(), m_idle.end());
      m_idle.clear();
      m_idleScheduled = false;
    }
  }
  for (const Notification& notification : batch) m_center.post(notification);
}

}  // namespace platform
