#include "services/highlighting/HighlightJobManager.h"

#include "Highlighter/Highlighter.h"
#include "platform/Allocator.h"
#include "platform/DispatchQueue.h"
#include "services/highlighting/CurrentLexerRun.h"
#include "services/highlighting/PendingTexts.h"
#include "tokens/HighlightResultWriter.h"

namespace vantry {

namespace {

// Lexers of code give about one run in four characters, and code is
// mostly one byte a character in UTF-8; room for one run in three bytes is
// seldom grown.
constexpr qsizetype kBytesPerRun = 3;

// Writes the runs into the coded result as the lexer gives them.
class CodedResult final : public Highlighter::Sink {
 public:
  CodedResult(const QString& requestId, qsizetype textBytes)
      : m_requestId(requestId), m_expectedRuns(static_cast<std::size_t>(textBytes / kBytesPerRun)) {}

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
  const QString& m_requestId;
  std::size_t m_expectedRuns;
  std::optional<HighlightResultWriter> m_writer;
};

}  // namespace

HighlightJobManager& HighlightJobManager::shared() {
  static HighlightJobManager* manager = new HighlightJobManager();
  return *manager;
}

void HighlightJobManager::highlight(const QString& requesterId, const QString& requestId,
                                    std::optional<QByteArray> content,
                                    const std::optional<QString>& lexerName,
                                    const std::optional<QString>& filename, Completion completion) {
  auto job = std::make_shared<Job>();
  job->requestId = requestId;
  const platform::CancellationToken token = job->token;
  // Replacing the entry releases the previous job, which cancels its run.
  m_jobs[requesterId] = std::move(job);

  // The run is a later item of the main queue, so requests and cancels that
  // are already waiting there reach the registry before it starts. It holds
  // the token only, never the job.
  platform::DispatchQueue::main().async([this, token, requesterId, requestId, content = std::move(content),
                                         lexerName, filename, completion = std::move(completion)]() mutable {
    // What an earlier run handed on is for this run of the requester only.
    std::optional<HandedOn> handedOn;
    if (auto found = m_handedOn.extract(requesterId)) handedOn = std::move(found.mapped());
    std::optional<xpc::Object> coded;
    QByteArray key;
    bool askedAgain = false;
    if (!token.isCancelled() && content) {
      key = CurrentLexerRun::keyOf(*content, lexerName, filename);
      if (handedOn && handedOn->key == key) {
        content.reset();
        coded = std::move(handedOn->codedResult);
        coded->dictionarySetValue(QByteArray("id"), xpc::Object::createString(requestId));
      } else {
        handedOn.reset();
        platform::CancellationToken::Scope scope(token);
        CodedResult sink(requestId, content->size());
        const CurrentLexerRun::Scope running(requesterId, key, token);
        // A newer request that arrived before the run began, and is still on
        // its way here, is seen now; one that arrives later, by the scope.
        // For another text, this run's answer would only be dropped.
        const std::optional<QByteArray> newer = PendingTexts::shared().keyOnItsWay(requesterId);
        if (newer && *newer != key) platform::CancellationToken(token).cancel();
        // Handed over, a large file's text is gone before its answer is written.
        if (!token.isCancelled() &&
            Highlighter::shared().streamUtf8(std::move(*content), lexerName, filename, sink))
          coded = sink.finish();
        askedAgain = newer || running.askedAgain();
      }
    }
    handedOn.reset();
    const auto entry = m_jobs.find(requesterId);
    if (coded && entry != m_jobs.end() && entry->second->requestId == requestId) {
      m_jobs.erase(entry);
      if (askedAgain) {
        // The newer request is on its way to the main queue; its run takes this.
        m_handedOn[requesterId] = HandedOn{std::move(key), std::move(*coded)};
        completion(std::nullopt);
      } else {
        completion(std::move(coded));
      }
    } else {
      completion(std::nullopt);
    }
    // What the run and its answer held is free now; handed back, it leaves
    // the service as small as it was before the request.
    platform::returnFreedMemoryToSystem();
  });
}

void HighlightJobManager::cancelRequest(const QString& requesterId) {
  m_jobs.erase(requesterId);
  m_handedOn.erase(requesterId);
}

}  // namespace vantry
