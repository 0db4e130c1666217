#include "services/highlighting/HighlightJobManager.h"

#include "Highlighter/Highlighter.h"
#include "platform/DispatchQueue.h"

namespace vantry {

HighlightJobManager& HighlightJobManager::shared() {
  static HighlightJobManager* manager = new HighlightJobManager();
  return *manager;
}

void HighlightJobManager::highlight(const QString& requesterId, const QString& requestId,
                                    const QString& content, const std::optional<QString>& lexerName,
                                    const std::optional<QString>& filename, Completion completion) {
  auto job = std::make_shared<Job>();
  job->requestId = requestId;
  const platform::CancellationToken token = job->token;
  // Replacing the entry releases the previous job, which cancels its run.
  m_jobs[requesterId] = std::move(job);

  // The run is a later item of the main queue, so requests and cancels that
  // are already waiting there reach the registry before it starts. It holds
  // the token only, never the job.
  platform::DispatchQueue::main().async([this, token, requesterId, requestId, content, lexerName, filename,
                                         completion = std::move(completion)] {
    std::optional<HighlightResult> result;
    if (!token.isCancelled()) {
      platform::CancellationToken::Scope scope(token);
      result = Highlighter::shared().tokens(content, lexerName, filename);
    }
    if (!result) return completion(std::nullopt);
    const auto entry = m_jobs.find(requesterId);
    if (entry == m_jobs.end() || entry->second->requestId != requestId) return completion(std::nullopt);
    m_jobs.erase(entry);
    completion(HighlightResultWithID{requestId, std::move(*result)});
  });
}

void HighlightJobManager::cancelRequest(const QString& requesterId) { m_jobs.erase(requesterId); }

}  // namespace vantry
