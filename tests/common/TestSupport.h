#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace vantry::test {

// Gives this test process a private home before anything reads the
// environment (HOME, the XDG folders, git's identity and configuration), and
// the same locale, time zone, fonts and Qt platform on every machine, so that
// tests run in parallel without sharing settings and pass wherever
// scripts/install-deps ran; null when the folder cannot be made. The folder
// lives as long as the answer.
std::unique_ptr<QTemporaryDir> makeTestHome();

// Runs every test, deleting after each what it let go with deleteLater and
// delivering the events it left posted, then serves the main queue until the shared pool is idle:
// background work still in flight may be waiting for the main thread, and
// the application's destructor would wait for the pool forever.
int runAllTests();

// The private home folder of this test process: HOME and the XDG folders
// point inside it, so that settings, caches and git's global configuration
// never touch the user's and parallel test processes never share them.
QString testHome();

// A QString from a UTF-8 literal, for tables of texts.
inline QString S(const char* text) { return QString::fromUtf8(text); }

// `text` in the charset `to`, made by the system's iconv command, so that
// sample bytes do not come from the code under test.
QByteArray iconvBytes(const QString& text, const char* to);

// Writes `body` to `path` as a script only its owner may read, change and
// run, through a child of its own, so that it can be run at once. A child
// that another thread of this process forks while this process holds a
// file open for writing keeps it open until its exec, and running the file
// meanwhile fails as busy; the discoveries of git and gpg fork on their own
// threads.
::testing::AssertionResult writeExecutable(const QString& path, const QByteArray& body);

// The bytes given as numbers.
QByteArray bytes(std::initializer_list<unsigned char> list);

// Runs the main thread's event loop until `done` answers true or `timeout`
// passes; answers whether `done` became true. For code that posts to the
// main queue. The default bound only ends a failing test: it is long enough
// for a status walk on a machine loaded well beyond its cores.
bool pumpMainUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the main thread's event loop until the shared pool is idle and what
// its work posted to the main thread has run; answers whether the pool went
// idle before `timeout`. After a live control showed that later work is
// done, this lets a test check that earlier work left nothing behind.
bool pumpMainUntilPoolIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs the main thread's event loop until a precise timer of `interval`,
// started now, has fired; answers whether it did. A precise timer of the same
// interval started earlier on the main thread has fired by then, so a test
// can check what timed work did not do without waiting a fixed time.
bool pumpMainPastTimer(std::chrono::milliseconds interval);

// Runs the main thread's event loop for `duration`.
void pumpMainFor(std::chrono::milliseconds duration);

// Polls `done` without running the event loop, for work on other threads;
// answers whether it became true before `timeout`.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs `call` on a thread of its own while the main thread waits for it
// without running its event loop; answers whether `call` returned within
// `timeout`, that is without waiting for the main thread. A call that did
// wait is let go on by serving the main loop before this returns.
bool returnsWithoutMainLoop(const std::function<void()>& call,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Stays shut until opened; work waits on it to hold its thread or slot.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_condition.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_open = false;
};

}  // namespace vantry::test
