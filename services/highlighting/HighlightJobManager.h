#pragma once

#include "platform/CancellationToken.h"
#include "platform/xpc/Object.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// The registry of highlighting jobs, one per requester, for the whole
// process. Used on the main queue only, so it needs no lock.
//
// A large text is lexed by a worker process (`LexerWorker`) while no other
// worker is busy, and on the main queue beside it otherwise, so that a
// comparison's two sides are lexed side by side while the interpreter and
// Pygments are held once; a third waits on the main queue. A small text,
// whose fork would cost more than its run, is lexed on the main queue.
//
// A newer request of a requester replaces its job, and a cancel removes it;
// either cancels the job's run. A result is handed on only when its job is
// still the requester's when the run ends. Nothing of a run is kept once
// its answer has gone, with one exception: a run during which the
// requester asked again for the same text gives its answer to that newer
// request, whose run comes next for the requester, rather than to the
// superseded one, which the client would drop. A worker's run goes on for
// a newer request of the same text and answers it instead.
//
// An answer ready while a worker process is still alive waits until it is
// gone: the application takes on a pane's colours as it applies them, and
// the two at once made the largest moment of a merge's highlighting. The
// service goes on meanwhile, so the last answer comes no later.
class HighlightJobManager {
 public:
  // The result tagged with its request id, in the coded form of
  // `HighlightResultCoding`, written as the lexer gave its runs.
  using Completion = std::function<void(std::optional<xpc::Object> codedResult)>;

  static HighlightJobManager& shared();

  // Registers the job and schedules its run on the main queue, for a text
  // in UTF-8 (`Highlighter::streamUtf8`), or none when it was let go
  // because the job is replaced or cancelled before its run (the run then
  // gives nothing, as any cancelled one); `completion`
  // runs there afterwards with the coded result, or with none when the run
  // gave nothing or the job was replaced or cancelled meanwhile.
  void highlight(const QString& requesterId, const QString& requestId, std::optional<QByteArray> content,
                 const std::optional<QString>& lexerName, const std::optional<QString>& filename,
                 Completion completion);

  // Drops the requester's job; nothing happens when there is none.
  void cancelRequest(const QString& requesterId);

  // Texts of this many bytes or more are lexed by a worker. A worker holds
  // its own map of every page of the interpreter it was forked with, about
  // as much as the service itself; a smaller text, lexed here after the
  // other pane's, is coloured at most half a second later.
  static constexpr qsizetype kWorkerTextBytes = 512 * 1024;

 private:
  HighlightJobManager() = default;

  // Cancels its run when the registry lets it go.
  struct Job {
    QString requestId;
    platform::CancellationToken token;
    std::optional<QByteArray> content;  // until its run takes it
    bool runBegun = false;
    ~Job() { token.cancel(); }
  };

  // A requester's text being lexed by a worker.
  struct WorkerRun;

  // The run of one registered request, on the main queue.
  void run(const QString& requesterId, const QString& requestId, const platform::CancellationToken& token,
           const std::optional<QString>& lexerName, const std::optional<QString>& filename,
           Completion completion);
  // The text lexed here, holding the main queue until it is done.
  void lexHere(const QString& requesterId, const QString& requestId, const platform::CancellationToken& token,
               const QByteArray& key, QByteArray content, const std::optional<QString>& lexerName,
               const std::optional<QString>& filename, const Completion& completion);
  // Gives the run its worker; false when none could be made.
  bool startWorker(const std::shared_ptr<WorkerRun>& run);
  // After a worker's run, lexed or not.
  void finishWorkerRun(const std::shared_ptr<WorkerRun>& run, bool lexed);
  // Ends the requester's worker run, if it has one.
  void stopWorkerRun(const QString& requesterId);
  // Answers a run's request, or hands the answer on to the requester's
  // newer request for the same text when that one's run has not begun.
  // The answer waits while a worker lives.
  void deliver(const QString& requesterId, const QString& requestId, const QByteArray& key, xpc::Object coded,
               bool askedAgain, const Completion& completion);

  // Whether a worker's process has not ended yet.
  bool workerAlive() const;
  // Sends the answers that waited for the workers, in the order they came.
  void sendWaitingAnswers();
  void dropWaitingAnswers(const QString& requesterId);

  // An answer on its way to the requester's newer request for the same text.
  struct HandedOn {
    QByteArray key;
    xpc::Object codedResult;
  };

  std::map<QString, std::shared_ptr<Job>> m_jobs;
  std::map<QString, HandedOn> m_handedOn;                      // by requester
  std::map<QString, std::shared_ptr<WorkerRun>> m_workerRuns;  // by requester; one at most

  // An answer waiting for the workers to end.
  struct WaitingAnswer {
    QString requesterId;
    xpc::Object codedResult;
    Completion completion;
  };
  std::vector<WaitingAnswer> m_waiting;
};

}  // namespace vantry
