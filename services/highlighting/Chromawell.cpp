/*
 * Passes highlight requests and cancels from a connection to the job manager on the main queue,
 * and sends the coded tokens back through a proxy on that connection. Both first go to the lexer
 * run in progress, directly on the calling thread, since an item queued behind that run could not
 * end it.
 */
#include "services/highlighting/Chromawell.h"

#include "Utilities/Logging.h"
#include "platform/DispatchQueue.h"
#include "services/highlighting/CurrentLexerRun.h"
#include "services/highlighting/HighlightJobManager.h"
#include "services/highlighting/PendingTexts.h"

namespace vantry {

void Chromawell::requestTokens(const QString& text, const QString& requesterId, const QString& requestId,
                               const std::optional<QString>& lexerName,
                               const std::optional<QString>& filename) {
  requestTokensInUtf8(text.toUtf8(), requesterId, requestId, lexerName, filename);
}

void Chromawell::requestTokensInUtf8(const QByteArray& text, const QString& requesterId,
                                     const QString& requestId, const std::optional<QString>& lexerName,
                                     const std::optional<QString>& filename) {
  // The key is passed as a function because it hashes the whole text, a cost spared when this
  // requester has no run in progress.
  CurrentLexerRun::shared().supersede(requesterId,
                                      [&] { return CurrentLexerRun::keyOf(text, lexerName, filename); });
  PendingTexts::shared().arrive(
      requesterId, text, lexerName, filename, [&](std::shared_ptr<PendingTexts::Entry> entry) {
        // Holding `self` keeps this object, and with it the connection, until the answer is sent.
        // The item carries the entry and takes the text only when it runs; without a text, the
        // job's run ends unanswered.
        platform::DispatchQueue::main().async([self = shared_from_this(), entry = std::move(entry),
                                               requesterId, requestId, lexerName, filename] {
          HighlightJobManager::shared().highlight(
              requesterId, requestId, PendingTexts::shared().take(entry), lexerName, filename,
              [self, requesterId](std::optional<xpc::Object> codedResult) {
                if (codedResult) self->answer(requesterId, std::move(*codedResult));
              });
        });
      });
}

void Chromawell::answer(const QString& requesterId, xpc::Object codedResult) const {
  const HighlightTokensWrapper wrapper = HighlightTokensWrapper::ofCoded(requesterId, std::move(codedResult));
  if (const auto handler = tokensHandler()) handler->handleTokens(wrapper);
}

void Chromawell::cancelRequest(const QString& requesterId) {
  CurrentLexerRun::shared().cancel(requesterId);
  // The queued part clears what the call above cannot reach: the job, its waiting or handed-on
  // answer and a worker's run.
  PendingTexts::shared().cancel(requesterId, [&] {
    platform::DispatchQueue::main().async(
        [requesterId] { HighlightJobManager::shared().cancelRequest(requesterId); });
  });
}

std::shared_ptr<VantryHighlightClientProtocol> Chromawell::tokensHandler() const {
  if (!m_connection) return nullptr;
  return VantryHighlightClientProtocol::remoteObjectProxy(
      m_connection, [](const xpc::ConnectionError& error) {
        logError(nullptr, "Failed to establish remote highlighter tokens handler: %{public}@",
                 error.description);
      });
}

}  // namespace vantry
