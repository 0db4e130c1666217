/*
 * Keeps one random id for all of a text's requests, so the client holds at most one entry for it.
 */
#include "GitKit/difftext/HighlightRequester.h"

#include <QUuid>

namespace vantry {

HighlightRequester::HighlightRequester(HighlightClient::Handler handler, HighlightClient& client)
    : m_client(client),
      m_requesterId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_handler(std::move(handler)) {}

// This only queues the cancellation: a reply already handed to the pool can still reach the
// handler afterwards.
HighlightRequester::~HighlightRequester() { m_client.cancelRequests(m_requesterId); }

void HighlightRequester::requestTokens(const QString& text, const std::optional<QString>& lexerName,
                                       const std::optional<QString>& filename) {
  // The handler is copied, not moved, because later requests pass it again.
  m_client.requestTokens(text, m_requesterId, lexerName, filename, m_handler);
}

}  // namespace vantry
