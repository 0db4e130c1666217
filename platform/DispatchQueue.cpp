#include "platform/DispatchQueue.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <deque>
#include <map>
#include <thread>

namespace platform {

namespace {
thread_local DispatchQueue* t_currentQueue = nullptr;

// Marks the calling thread as running an item of `queue` for one scope.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(DispatchQueue* queue) : m_previous(t_currentQueue) { t_currentQueue = queue; }
  ~CurrentQueueScope() { t_currentQueue = m_previous; }

 private:
  DispatchQueue* m_previous;
};

QCoreApplication* requireApplication(const char* operation) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) qFatal("DispatchQueue::main().%s needs a QCoreApplication", operation);
  return app;
}

const Logger& log() {
  static const Logger* const logger =  // never destroyed: workers log until the process ends
      new Logger(QStringLiteral("com.quendar.vantry.dispatch"), QStringLiteral("main"));
  return *logger;
}

// The application the main queue posts to, from the first post until its
// destruction begins. A post holds the mutex until its event is queued, and
// the application's first act of destruction (its post routines) takes it,
// so no post reaches an application that is going away.
struct MainApplication {
  std::mutex mutex;
  QCoreApplication* accepting = nullptr;
  bool ending = false;  // between the start of its destruction and its end
  // Told when `ending` changes or a waited-for item has run.
  std::condition_variable changed;
};

MainApplication& mainApplication() {
  static MainApplication* const state = new MainApplication();  // reached by workers until the end
  return *state;
}

void mainApplicationEnding() {
  MainApplication& state = mainApplication();
  {
    std::lock_guard lock(state.mutex);
    state.accepting = nullptr;
    state.ending = true;
  }
  state.changed.notify_all();
}

// The application while it takes work, else null; `state.mutex` is held.
QCoreApplication* takingApplication(MainApplication& state) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || state.ending) return nullptr;
  if (state.accepting != app) {
    state.accepting = app;
    qAddPostRoutine(mainApplicationEnding);
    QObject::connect(app, &QObject::destroyed, [] {
      MainApplication& ended = mainApplication();
      {
        std::lock_guard endedLock(ended.mutex);
        ended.ending = false;
      }
      ended.changed.notify_all();
    });
  }
  return app;
}

// Calls `post` with the application while it takes work; otherwise drops the
// work. Work posted after shut-down began has no event loop left to run it.
template <class Post>
void postToMainApplication(const char* operation, Post&& post) {
  MainApplication& state = mainApplication();
  std::lock_guard lock(state.mutex);
  QCoreApplication* app = takingApplication(state);
  if (!app) {
    log().debug("dropped work for the main queue (%{public}s) after the application ended",
                {LogArgument(operation)});
    return;
  }
  post(app);
}
}  // namespace

class DispatchQueue::Worker {
 public:
  explicit Worker(DispatchQueue* owner) : m_owner(owner), m_thread([this] { run(); }) {}

  ~Worker() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }

  void post(Work work) {
    {
      std::lock_guard lock(m_mutex);
      m_ready.push_back(std::move(work));
    }
    m_wake.notify_one();
  }

  void postAt(Clock::time_point when, Work work) {
    {
      std::lock_guard lock(m_mutex);
      m_delayed.emplace(when, std::move(work));
    }
    m_wake.notify_one();
  }

  bool isWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

 private:
  void run() {
    CurrentQueueScope scope(m_owner);
    std::unique_lock lock(m_mutex);
    for (;;) {
      moveDueItems();
      if (!m_ready.empty()) {
        Work work = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        work();
        lock.lock();
        continue;
      }
      if (m_stopping) return;
      if (m_delayed.empty()) {
        m_wake.wait(lock);
      } else {
        m_wake.wait_until(lock, m_delayed.begin()->first);
      }
    }
  }

  // Called with the mutex held.
  void moveDueItems() {
    const auto now = Clock::now();
    while (!m_delayed.empty() && m_delayed.begin()->first <= now) {
      m_ready.push_back(std::move(m_delayed.begin()->second));
      m_delayed.erase(m_delayed.begin());
    }
  }

  DispatchQueue* m_owner;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Work> m_ready;
  // Equal deadlines keep their order of submission (multimap inserts last).
  std::multimap<Clock::time_point, Work> m_delayed;
  bool m_stopping = false;
  std::thread m_thread;  // last: starts after the fields it uses exist
};

DispatchQueue::DispatchQueue(QString label)
    : m_label(std::move(label)), m_worker(std::make_unique<Worker>(this)) {}

DispatchQueue::DispatchQueue(MainTag) : m_label(QStringLiteral("main")), m_isMain(true) {}

DispatchQueue::~DispatchQueue() {
  if (m_worker && m_worker->isWorkerThread()) {
    qFatal("DispatchQueue %s destroyed from its own worker", qPrintable(m_label));
  }
}

DispatchQueue& DispatchQueue::main() {
  static DispatchQueue queue{MainTag{}};
  return queue;
}

bool DispatchQueue::isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

DispatchQueue* DispatchQueue::current() {
  if (t_currentQueue) return t_currentQueue;
  return isMainThread() ? &main() : nullptr;
}

bool DispatchQueue::isCurrent() const {
  if (m_isMain) return isMainThread();
  return m_worker->isWorkerThread();
}

void DispatchQueue::async(Work work) {
  if (!m_isMain) {
    m_worker->post(std::move(work));
    return;
  }
  postToMainApplication("async", [&work](QCoreApplication* app) {
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
  });
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Work work) {
  if (!m_isMain) {
    m_worker->postAt(Clock::now() + delay, std::move(work));
    return;
  }
  postToMainApplication("asyncAfter", [&](QCoreApplication* app) {
    // Timers belong to the thread that starts them, so the main queue's
    // timer is started on the main thread.
    auto start = [app, delay, work = std::move(work)]() mutable {
      QTimer::singleShot(delay, app, std::move(work));
    };
    if (isMainThread()) {
      start();
    } else {
      QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
    }
  });
}

bool DispatchQueue::syncWhileRunning(const Work& work) {
  if (!m_isMain) {
    sync(work);
    return true;
  }
  if (isMainThread()) {
    work();
    return true;
  }
  Q_ASSERT_X(mainWaitForbiddingDepth() == 0, "DispatchQueue::syncWhileRunning",
             "waits for the main thread inside a lock");
  struct Call {
    bool running = false;
    bool done = false;
    bool abandoned = false;
  };
  const auto call = std::make_shared<Call>();
  MainApplication& state = mainApplication();
  std::unique_lock lock(state.mutex);
  QCoreApplication* app = takingApplication(state);
  if (!app) return false;
  // The item may still be queued when the application ends; it then finds
  // itself abandoned and leaves `work`, which is gone by then, alone.
  QMetaObject::invokeMethod(
      app,
      [call, &work, &state] {
        {
          std::lock_guard itemLock(state.mutex);
          if (call->abandoned) return;
          call->running = true;
        }
        work();
        {
          std::lock_guard itemLock(state.mutex);
          call->done = true;
        }
        state.changed.notify_all();
      },
      Qt::QueuedConnection);
  state.changed.wait(lock, [&] {
    return call->done || (!call->running && (state.ending || !QCoreApplication::instance()));
  });
  if (call->done) return true;
  call->abandoned = true;
  return false;
}

int& DispatchQueue::mainWaitForbiddingDepth() {
  thread_local int depth = 0;
  return depth;
}

void DispatchQueue::sync(const Work& work) {
  if (isCurrent()) qFatal("DispatchQueue::sync on the current queue %s", qPrintable(m_label));
  if (m_isMain) {
    Q_ASSERT_X(mainWaitForbiddingDepth() == 0, "DispatchQueue::sync",
               "waits for the main thread inside a lock");
    QMetaObject::invokeMethod(
        requireApplication("sync"), [&work] { work(); }, Qt::BlockingQueuedConnection);
    return;
  }
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool done = false;
  m_worker->post([&] {
    work();
    std::lock_guard lock(mutex);
    done = true;
    doneSignal.notify_one();
  });
  std::unique_lock lock(mutex);
  doneSignal.wait(lock, [&] { return done; });
}

struct DispatchGroup::State {
  std::mutex mutex;
  std::condition_variable zero;
  int count = 0;
  std::vector<std::pair<DispatchQueue*, DispatchQueue::Work>> notifications;
};

DispatchGroup::DispatchGroup() : m_state(std::make_shared<State>()) {}

void DispatchGroup::enter() {
  std::lock_guard lock(m_state->mutex);
  ++m_state->count;
}

void DispatchGroup::leave() {
  using Notifications = std::vector<std::pair<DispatchQueue*, DispatchQueue::Work>>;
  Notifications due;
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->count == 0) qFatal("DispatchGroup::leave without enter");
    if (m_state->count > 1) {
      --m_state->count;
      return;
    }
    due.swap(m_state->notifications);
  }
  // Queued before the count reaches zero, so that a waiter that wakes and
  // then syncs with a notified queue finds the notification ahead of it.
  for (auto& [queue, work] : due) queue->async(std::move(work));
  Notifications late;
  {
    std::lock_guard lock(m_state->mutex);
    if (--m_state->count == 0) {
      late.swap(m_state->notifications);
      m_state->zero.notify_all();
    }
  }
  for (auto& [queue, work] : late) queue->async(std::move(work));
}

void DispatchGroup::async(DispatchQueue& queue, DispatchQueue::Work work) {
  enter();
  queue.async([state = *this, work = std::move(work)]() mutable {
    work();
    state.leave();
  });
}

bool DispatchGroup::wait(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(m_state->mutex);
  auto isZero = [this] { return m_state->count == 0; };
  if (!timeout) {
    m_state->zero.wait(lock, isZero);
    return true;
  }
  return m_state->zero.wait_for(lock, *timeout, isZero);
}

void DispatchGroup::notify(DispatchQueue& queue, DispatchQueue::Work work) {
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->count > 0) {
      m_state->notifications.emplace_back(&queue, std::move(work));
      return;
    }
  }
  queue.async(std::move(work));
}

}  // namespace platform
