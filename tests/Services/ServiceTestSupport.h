#pragma once

#include "GitCore/diff/CommitDiffHandler.h"
#include "GitCore/diff/CommitDiffHelperProtocol.h"
#include "platform/Bookmark.h"
#include "platform/xpc/Connection.h"
#include "tests/GitCore/GitFixture.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantry::test {

using namespace std::chrono_literals;

// Values that arrive on other threads, in arrival order.
template <class T>
class Inbox {
 public:
  void push(T value) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(value));
    m_changed.notify_all();
  }
  // Whether an item satisfying `done` (over all items so far) came in time.
  bool waitUntil(const std::function<bool(const std::vector<T>&)>& done,
                 std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return done(m_items); });
  }
  bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = 30s) {
    return waitUntil([count](const std::vector<T>& items) { return items.size() >= count; }, timeout);
  }
  std::vector<T> items() {
    std::lock_guard lock(m_mutex);
    return m_items;
  }
  void removeIf(const std::function<bool(const T&)>& unwanted) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_items, unwanted);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<T> m_items;
};

inline QByteArray bookmarkOf(const QString& path) {
  return platform::Bookmark::create(path, platform::Bookmark::kCreationMinimalBookmark)
      .value_or(QByteArray());
}

// `count` numbered lines with `tag` in each, so that two versions differ on
// every line.
inline QString numberedLines(int count, const QString& tag) {
  QString text;
  for (int line = 1; line <= count; ++line) text += QStringLiteral("%1 line %2\n").arg(tag).arg(line);
  return text;
}

// A commit adding `files` files of `lines` lines each; answers its id.
inline QString commitFiles(GitRepo& repo, int files, int lines, const QString& tag) {
  for (int file = 0; file < files; ++file) {
    repo.writeFile(QStringLiteral("%1/file%2.txt").arg(tag).arg(file), numberedLines(lines, tag));
  }
  return repo.commitAll(tag);
}

// The application's side of a commit-diff connection: it collects every
// answer the service sends.
class CommitDiffClient final : public CommitDiffHandler {
 public:
  static std::shared_ptr<CommitDiffClient> connect() {
    auto client = std::make_shared<CommitDiffClient>();
    client->connection = xpc::Connection::toService(QStringLiteral("com.quendar.Patchloom"));
    client->connection->setExportedInterface(CommitDiffHandler::exportedInterface(client));
    client->connection->resume();
    client->helper = CommitDiffHelperProtocol::remoteObjectProxy(client->connection);
    return client;
  }

  void handleDiff(const CommitDiffWrapper& commitDeltas) override { answers.push(commitDeltas); }

  void request(const QString& repositoryPath, const QString& sha, const QUuid& requesterID,
               std::int64_t maxVisibleLineCount, bool isStash = false) {
    helper->generateDeltas(repositoryPath, bookmarkOf(repositoryPath), sha, requesterID, isStash,
                           isStash ? QStringLiteral("stash") : QStringLiteral("commit"), maxVisibleLineCount,
                           3);
  }

  // A live control for "nothing more follows": asks for `sha` of
  // `repositoryPath` as a requester of its own and waits for its whole
  // answer. It is asked once the answers looked for have come, so an answer
  // beyond them, which the service sends as soon as the one before, would
  // have come ahead of it. Leaves the control's answers out of `answers`;
  // answers whether it was answered.
  bool settle(const QString& repositoryPath, const QString& sha) {
    const QUuid control = QUuid::createUuid();
    request(repositoryPath, sha, control, 1000);
    const bool answered = answers.waitUntil([&control](const std::vector<CommitDiffWrapper>& items) {
      return std::any_of(items.begin(), items.end(), [&control](const CommitDiffWrapper& answer) {
        return answer.requesterID() == control &&
               (answer.failure() || answer.status() == DiffResolverStatus::full);
      });
    });
    answers.removeIf([&control](const CommitDiffWrapper& answer) { return answer.requesterID() == control; });
    return answered;
  }

  // The answers that carry `sha`.
  std::vector<CommitDiffWrapper> answersFor(const QString& sha) {
    std::vector<CommitDiffWrapper> found;
    for (const CommitDiffWrapper& answer : answers.items()) {
      if (answer.sha() == sha) found.push_back(answer);
    }
    return found;
  }

  std::shared_ptr<xpc::Connection> connection;
  std::shared_ptr<CommitDiffHelperProtocol> helper;
  Inbox<CommitDiffWrapper> answers;
};

// Sends the standard error of this process, and so of every service it
// starts while the capture lives, to a file that the test reads.
class StderrCapture {
 public:
  StderrCapture() {
    EXPECT_TRUE(m_file.open());
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  QString contents() {
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
  }
  // Whether one line holding every one of `fragments` is written within
  // the timeout. A service's lines begin with its executable's name.
  bool waitFor(const QStringList& fragments, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hasLine(fragments)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  bool hasLine(const QStringList& fragments) {
    const QStringList lines = contents().split(QLatin1Char('\n'));
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
      return std::all_of(fragments.begin(), fragments.end(),
                         [&](const QString& fragment) { return line.contains(fragment); });
    });
  }

 private:
  QTemporaryFile m_file;
  int m_saved = -1;
};

}  // namespace vantry::test
