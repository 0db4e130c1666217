#pragma once

#include "GitKit/difftext/HighlightClient.h"

#include <QString>

#include <optional>

namespace vantry {

// One independently highlighted text's handle on the highlighting client:
// a requester id fixed for its whole life, so that a newer request
// supersedes the older one, and a cancellation of its job when it goes.
// The handler runs off the main thread; an owner that touches widgets
// moves to the main thread itself, and holds itself weakly in the handler.
class HighlightRequester {
 public:
  explicit HighlightRequester(HighlightClient::Handler handler,
                              HighlightClient& client = HighlightClient::shared());
  ~HighlightRequester();
  HighlightRequester(const HighlightRequester&) = delete;
  HighlightRequester& operator=(const HighlightRequester&) = delete;

  const QString& requesterId() const { return m_requesterId; }
  // Returns once the request is queued on the client, not when tokens come.
  void requestTokens(const QString& text, const std::optional<QString>& lexerName,
                     const std::optional<QString>& filename);

 private:
  HighlightClient& m_client;
  const QString m_requesterId;
  const HighlightClient::Handler m_handler;
};

}  // namespace vantry
