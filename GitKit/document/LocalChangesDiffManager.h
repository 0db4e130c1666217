#pragma once

#include "GitCore/diff/DeltaKey.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "GitCore/diff/LocalChangesDiffHandler.h"
#include "GitCore/diff/LocalChangesDiffHelperProtocol.h"
#include "GitCore/git/OID.h"
#include "GitCore/repository/HasRepositoryController.h"
#include "GitKit/document/LocalChangesDiffResult.h"
#include "platform/Debounce.h"
#include "platform/Published.h"
#include "platform/Throttle.h"
#include "platform/xpc/Connection.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class LocalChangesClient;

// The application's client of the working-copy diff service, one for each
// repository document that shows the working copy's changes. It decides
// when the working-copy diff is asked for again (a changed repository state
// while the changes are shown, the changes becoming visible after such a
// change, the service going away), sends the one-way requests, receives the
// answers it exports on the same connection, decodes them off the main
// thread and publishes the latest as `result`.
//
// Made, used and released on the main thread; only handleDiff() runs on the
// connection's queue and requestUpdate() may be called from any thread.
class LocalChangesDiffManager final : public LocalChangesDiffHandler,
                                      public HasRepositoryController,
                                      public std::enable_shared_from_this<LocalChangesDiffManager> {
 public:
  using Result = std::shared_ptr<const LocalChangesDiffResult>;

  // The quiet time after the last scheduleRequest() before a request goes
  // out, and the least time between two handled repository states.
  static constexpr std::chrono::milliseconds kRequestDelay{200};
  static constexpr std::chrono::milliseconds kStateThrottle{200};

  static const QString& serviceName();  // "com.quendar.vantry.Worktally"

  // Connects (the service starts with the first request), listens to the
  // controller's repository state when it has a status, and schedules the
  // first request. The controller is held weakly.
  static std::shared_ptr<LocalChangesDiffManager> make(
      const std::shared_ptr<RepositoryController>& controller);
  ~LocalChangesDiffManager() override;
  LocalChangesDiffManager(const LocalChangesDiffManager&) = delete;
  LocalChangesDiffManager& operator=(const LocalChangesDiffManager&) = delete;

  std::shared_ptr<RepositoryController> repositoryController() const override {
    return m_repositoryController.lock();
  }

  // The latest working-copy diff; null until the first answer. Setting a
  // result publishes it, equal and null ones too; a present one also ends
  // an outstanding re-request after an interruption.
  Result result() const { return m_result.value(); }
  void setResult(Result result);
  // Every value of `result`, null ones included: the current one on
  // subscription, then each later one.
  platform::Publisher<Result> allResultsPublisher() const { return m_result.publisher(); }
  // The present values of `result` only.
  platform::Publisher<LocalChangesDiffResult> resultPublisher() const;
  // The first files of the answer on its way, in display order, when the
  // service sent them ahead of the whole (a diff longer than a screen),
  // and then the parts of it so far when it comes in parts; null again
  // once a whole answer is published. Never a `result`, so that what
  // counts or lists the changes sees only whole answers.
  Result firstScreen() const { return m_firstScreen.value(); }
  // Every value of `firstScreen`: the current one on subscription, then
  // each later one.
  platform::Publisher<Result> firstScreenPublisher() const { return m_firstScreen.publisher(); }

  // Why the latest answer could not be made; none once an answer with
  // deltas came (before the first answer too). `result` keeps the last
  // diff that was made.
  std::optional<DiffFailure> failure() const { return m_failure.value(); }
  // Every value of `failure`: the current one on subscription, then each
  // later one.
  platform::Publisher<std::optional<DiffFailure>> failurePublisher() const { return m_failure.publisher(); }

  // The repository window the manager serves. Setting it (again) binds the
  // manager to its client's isShowingLocalChangesPublisher().
  QObject* window() const { return m_window; }
  void setWindow(QObject* window);

  // Any thread: scheduleRequest() on the main thread.
  void requestUpdate();
  // Restarts the request timer: calls closer together than kRequestDelay
  // send one request, kRequestDelay after the last.
  void scheduleRequest();
  // Releases the exported object and ends the connection for good; later
  // requests only log the connection's error.
  void invalidate();

  // Recomputes the truncated `delta` of the current result in full, in this
  // process and off the main thread, and puts it in the place of the delta
  // with the same key in the result current then, under the manager's own
  // repository path. Nothing happens for a delta that is not truncated or
  // not in the result, while the same delta is being recomputed, or when the
  // recomputation fails or finds no change.
  void untruncate(const Delta& delta);

  // An answer of the service, on the connection's queue: decoded on the
  // shared pool, then published on the main thread, as `firstScreen` when
  // it holds the visible lines only, else as `result`. An answer that does
  // not decode is logged and leaves the result as it was; an answer
  // overtaken by a later one is dropped. An answer that the request failed,
  // or one that does not decode, is published as `failure` on the main
  // thread, and ends the first screen.
  //
  // A part of an answer sent in parts is decoded here and joins the parts
  // before it; the parts so far are published as `firstScreen` (until they
  // hold more files than a diff text shows, kMaxRepresentedDeltas), and
  // with the last, all of them as `result`. A part that follows no part before
  // it of the same answer, or begins an answer older than the latest one
  // begun, is dropped; a part that does not decode is logged and drops its
  // answer.
  void handleDiff(const LocalChangesDiffWrapper& localChanges) override;

  // Whether the state changed while the client did not show the working
  // copy, so that showing it asks for the diff.
  bool isPending() const { return m_isPending; }
  // A minimal bookmark of the folder that encloses the repository's common
  // git folder, made on first success and kept; none (and tried again next
  // time) when it cannot be made.
  std::optional<QByteArray> bookmarkData();
  // The service process of the connection, or 0 while none runs.
  pid_t serviceProcessIdentifier() const;

 private:
  // What of a repository state asks for a new diff.
  struct UpdateData {
    std::optional<OID> indexChecksum;
    std::uint64_t filesystemUpdateCount = 0;
    friend bool operator==(const UpdateData&, const UpdateData&) = default;
  };

  explicit LocalChangesDiffManager(const std::shared_ptr<RepositoryController>& controller);

  void connect();
  void listenToState();
  void stateDidChange();
  void interrupted();
  void sendRequest();
  void publishAnswer(std::uint64_t serial, std::vector<Delta> diff, QString repositoryPath,
                     DiffResolverStatus status);
  void publishFailure(std::uint64_t serial, const DiffFailure& failure);
  void handlePart(std::uint64_t serial, const LocalChangesDiffWrapper& localChanges);
  void finishUntruncation(const DeltaKey& key, std::optional<Delta> full);
  std::shared_ptr<LocalChangesClient> client() const;
  // The repository folder as a plain local path, which the service opens as
  // it is; empty without controller or repository.
  QString repositoryPath() const;

  std::weak_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<xpc::Connection> m_connection;
  std::shared_ptr<LocalChangesDiffHelperProtocol> m_localChangesDiffHelper;
  bool m_haveRerequested = false;
  platform::Published<Result> m_result{nullptr};
  platform::Published<Result> m_firstScreen{nullptr};
  platform::Published<std::optional<DiffFailure>> m_failure{std::nullopt};
  bool m_isPending = false;
  std::optional<platform::Subscription> m_workspaceListener;
  std::optional<platform::Subscription> m_stateListener;
  std::optional<UpdateData> m_lastUpdate;
  platform::Throttle<UpdateData> m_stateThrottle;
  QPointer<QObject> m_window;
  std::optional<QByteArray> m_bookmarkData;
  platform::Debounce<bool> m_requestTimer;
  QSet<DeltaKey> m_deltasBeingUntruncated;
  // Answers are numbered as they arrive (connection queue); the main thread
  // shows only an answer newer than the one it showed last.
  std::atomic<std::uint64_t> m_answersReceived{0};
  std::uint64_t m_answerShown = 0;
  // The answer being joined from its parts.
  struct Assembly {
    std::uint64_t answer = 0;
    std::vector<Delta> deltas;
  };
  std::mutex m_assemblyMutex;  // guards what follows
  std::optional<Assembly> m_assembly;
  std::uint64_t m_latestAnswer = 0;  // the newest answer whose first part came
};

}  // namespace vantry
