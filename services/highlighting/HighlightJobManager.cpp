#include "services/highlighting/HighlightJobManager.h"

#include "Highlighter/Highlighter.h"
#include "Utilities/Logging.h"
#include "platform/Allocator.h"
#include "platform/DispatchQueue.h"
#include "platform/xpc/Wire.h"
#include "services/highlighting/CurrentLexerRun.h"
#include "services/highlighting/LexerWorker.h"
#include "services/highlighting/PendingTexts.h"
#include "tokens/HighlightResultWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace vantry {

namespace {

// Lexers of code give about one run in four characters, and code is
// mostly one byte a character in UTF-8; room for one run in three bytes is
// seldom grown.
constexpr qsizetype kBytesPerRun = 3;

// Writes the runs into the coded result as the lexer gives them.
class CodedResult final : public Highlighter::Sink {
 public:
  CodedResult(QString requestId, qsizetype textBytes)
      : m_requestId(std::move(requestId)),
        m_expectedRuns(static_cast<std::size_t>(textBytes / kBytesPerRun)) {}

  void begin(const QString& lexerName) override {
    m_writer.emplace(m_requestId, lexerName);
    // Room made once for about all the runs is only address space until it
    // is written; grown in steps, a large reply would leave each smaller
    // buffer behind in the heap.
    m_writer->reserve(m_expectedRuns);
  }
  void append(const TokenAndRange& run) override { m_writer->append(run); }
  xpc::Object finish() { return m_writer->finish(); }

 private:
  QString m_requestId;
  std::size_t m_expectedRuns;
  std::optional<HighlightResultWriter> m_writer;
};

// What a run and its answer held is free once the answer is written; handed
// back, with the buffers its frame was written through (the next large
// answer is seconds of lexing away), it leaves the service as small as it
// was before the request.
void letGoOfRunMemory() {
  xpc::Wire::releaseKeptBuffers();
  platform::returnFreedMemoryToSystem();
}

}  // namespace

HighlightJobManager& HighlightJobManager::shared() {
  static HighlightJobManager* manager = new HighlightJobManager();
  return *manager;
}

struct HighlightJobManager::WorkerRun {
  QString requesterId;
  QString requestId;  // the newest request it answers
  QByteArray key;
  Completion completion;
  std::optional<QByteArray> content;  // until its worker has it
  std::optional<QString> lexerName;
  std::optional<QString> filename;
  std::shared_ptr<CodedResult> sink;
  std::unique_ptr<LexerWorker> worker;
};

void HighlightJobManager::highlight(const QString& requesterId, const QString& requestId,
                                    std::optional<QByteArray> content,
                                    const std::optional<QString>& lexerName,
                                    const std::optional<QString>& filename, Completion completion) {
  auto job = std::make_shared<Job>();
  job->requestId = requestId;
  job->content = std::move(content);
  const platform::CancellationToken token = job->token;
  // An answer waiting for the workers answers an older request, which the
  // client would drop now.
  dropWaitingAnswers(requesterId);
  // Replacing the entry releases the previous job, which cancels its run
  // and lets go of its text.
  m_jobs[requesterId] = std::move(job);

  // The run is a later item of the main queue, so requests and cancels that
  // are already waiting there reach the registry before it starts. It holds
  // the token only, never the job.
  platform::DispatchQueue::main().async([this, token, requesterId, requestId, lexerName, filename,
                                         completion = std::move(completion)]() mutable {
    run(requesterId, requestId, token, lexerName, filename, std::move(completion));
  });
}

void HighlightJobManager::run(const QString& requesterId, const QString& requestId,
                              const platform::CancellationToken& token,
                              const std::optional<QString>& lexerName, const std::optional<QString>& filename,
                              Completion completion) {
  std::optional<QByteArray> content;
  if (const auto job = m_jobs.find(requesterId); job != m_jobs.end() && job->second->requestId == requestId) {
    job->second->runBegun = true;
    content = std::exchange(job->second->content, std::nullopt);
  }
  // What an earlier run handed on is for this run of the requester only.
  std::optional<HandedOn> handedOn;
  if (auto found = m_handedOn.extract(requesterId)) handedOn = std::move(found.mapped());
  if (token.isCancelled() || !content) return;
  const QByteArray key = CurrentLexerRun::keyOf(*content, lexerName, filename);
  if (handedOn && handedOn->key == key) {
    content.reset();
    xpc::Object coded = std::move(handedOn->codedResult);
    handedOn.reset();
    coded.dictionarySetValue(QByteArray("id"), xpc::Object::createString(requestId));
    deliver(requesterId, requestId, key, std::move(coded), false, completion);
    return;
  }
  handedOn.reset();
  // A newer request that arrived before the run began, and is still on its
  // way here, is seen now; for another text, this run's answer would only
  // be dropped.
  const std::optional<QByteArray> newer = PendingTexts::shared().keyOnItsWay(requesterId);
  const auto running = m_workerRuns.find(requesterId);
  if (running != m_workerRuns.end() && running->second->key == key && (!newer || *newer == key)) {
    // The requester's worker is lexing this very text: its runs answer
    // this request instead of the older one.
    running->second->requestId = requestId;
    running->second->completion = std::move(completion);
    return;
  }
  stopWorkerRun(requesterId);
  if (newer && *newer != key) return;
  // A large text goes to a worker while none is busy; beside it, another
  // is lexed here, holding the main queue, as every text was before there
  // were workers. Two lexers run at once, and the pages they both write
  // are copied once, not once for each of two workers.
  if (content->size() < kWorkerTextBytes || !m_workerRuns.empty()) {
    lexHere(requesterId, requestId, token, key, std::move(*content), lexerName, filename, completion);
    return;
  }
  auto started = std::make_shared<WorkerRun>();
  started->requesterId = requesterId;
  started->requestId = requestId;
  started->key = key;
  started->completion = std::move(completion);
  started->content = std::move(content);
  started->lexerName = lexerName;
  started->filename = filename;
  if (!startWorker(started)) {
    logError(nullptr, "No lexer worker could be started (%{public}@); the text is lexed in the service",
             QString::fromUtf8(std::strerror(errno)));
    lexHere(requesterId, requestId, token, key, std::move(*started->content), lexerName, filename,
            started->completion);
    return;
  }
  m_workerRuns[requesterId] = std::move(started);
}

void HighlightJobManager::lexHere(const QString& requesterId, const QString& requestId,
                                  const platform::CancellationToken& token, const QByteArray& key,
                                  QByteArray content, const std::optional<QString>& lexerName,
                                  const std::optional<QString>& filename, const Completion& completion) {
  std::optional<xpc::Object> coded;
  bool askedAgain = false;
  {
    platform::CancellationToken::Scope scope(token);
    CodedResult sink(requestId, content.size());
    const CurrentLexerRun::Scope running(requesterId, key, token);
    // A newer request that arrived before the scope began, and is still on
    // its way here, is seen now; one that arrives later, by the scope.
    const std::optional<QByteArray> newer = PendingTexts::shared().keyOnItsWay(requesterId);
    if (newer && *newer != key) platform::CancellationToken(token).cancel();
    // Handed over, a large file's text is gone before its answer is written.
    if (!token.isCancelled() &&
        Highlighter::shared().streamUtf8(std::move(content), lexerName, filename, sink))
      coded = sink.finish();
    askedAgain = newer || running.askedAgain();
  }
  if (coded) deliver(requesterId, requestId, key, std::move(*coded), askedAgain, completion);
  letGoOfRunMemory();
}

void HighlightJobManager::deliver(const QString& requesterId, const QString& requestId, const QByteArray& key,
                                  xpc::Object coded, bool askedAgain, const Completion& completion) {
  const auto entry = m_jobs.find(requesterId);
  if (entry == m_jobs.end()) return;
  if (entry->second->requestId == requestId) {
    m_jobs.erase(entry);
    if (!askedAgain) {
      if (workerAlive()) {
        m_waiting.push_back(WaitingAnswer{requesterId, std::move(coded), completion});
        return;
      }
      sendWaitingAnswers();
      completion(std::move(coded));
      return;
    }
    // The newer request is on its way to the main queue; its run takes this.
    m_handedOn[requesterId] = HandedOn{key, std::move(coded)};
  } else if (!entry->second->runBegun) {
    // A newer request registered meanwhile, whose run is still to come,
    // takes the answer when it asks for the same text.
    m_handedOn[requesterId] = HandedOn{key, std::move(coded)};
  }
}

bool HighlightJobManager::workerAlive() const {
  return std::any_of(m_workerRuns.begin(), m_workerRuns.end(),
                     [](const auto& run) { return run.second->worker && !run.second->worker->hasEnded(); });
}

void HighlightJobManager::sendWaitingAnswers() {
  for (WaitingAnswer& answer : std::exchange(m_waiting, {})) answer.completion(std::move(answer.codedResult));
}

void HighlightJobManager::dropWaitingAnswers(const QString& requesterId) {
  std::erase_if(m_waiting, [&](const WaitingAnswer& answer) { return answer.requesterId == requesterId; });
}

bool HighlightJobManager::startWorker(const std::shared_ptr<WorkerRun>& run) {
  run->sink = std::make_shared<CodedResult>(run->requestId, run->content->size());
  // The other texts waiting here, held until the fork is made, so that the
  // worker can let go of its copy of their pages.
  std::vector<QByteArray> otherTexts = PendingTexts::shared().textsOnTheirWay();
  for (const auto& [requesterId, job] : m_jobs)
    if (job->content) otherTexts.push_back(*job->content);
  // The reader reports on its own thread; the run is the main queue's, and
  // may be gone by then.
  const std::weak_ptr<WorkerRun> weak = run;
  run->worker = LexerWorker::start(*run->content, otherTexts, run->lexerName, run->filename, run->sink,
                                   [this, weak](bool lexed) {
                                     platform::DispatchQueue::main().async([this, weak, lexed] {
                                       if (const std::shared_ptr<WorkerRun> alive = weak.lock())
                                         finishWorkerRun(alive, lexed);
                                       letGoOfRunMemory();
                                     });
                                   });
  if (!run->worker) return false;
  run->content.reset();
  return true;
}

void HighlightJobManager::finishWorkerRun(const std::shared_ptr<WorkerRun>& run, bool lexed) {
  const auto current = m_workerRuns.find(run->requesterId);
  if (current == m_workerRuns.end() || current->second != run) return;
  m_workerRuns.erase(current);
  if (!workerAlive()) sendWaitingAnswers();
  if (!lexed) return;
  xpc::Object coded = run->sink->finish();
  run->sink.reset();
  coded.dictionarySetValue(QByteArray("id"), xpc::Object::createString(run->requestId));
  deliver(run->requesterId, run->requestId, run->key, std::move(coded), false, run->completion);
}

void HighlightJobManager::stopWorkerRun(const QString& requesterId) {
  const auto found = m_workerRuns.find(requesterId);
  if (found == m_workerRuns.end()) return;
  const std::shared_ptr<WorkerRun> run = std::move(found->second);
  m_workerRuns.erase(found);
  // Killed, and reaped as the run goes: its place is free at once.
  run->worker->cancel();
  if (!workerAlive()) sendWaitingAnswers();
}

void HighlightJobManager::cancelRequest(const QString& requesterId) {
  m_jobs.erase(requesterId);
  dropWaitingAnswers(requesterId);
  m_handedOn.erase(requesterId);
  stopWorkerRun(requesterId);
}

}  // namespace vantry
