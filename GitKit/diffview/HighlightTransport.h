#pragma once

#include "GitKit/difftext/HighlightClient.h"

#include <QString>

#include <memory>

namespace vantry {

// How the diff text's highlighter reaches the highlighting service: each
// request is one text with the file name the service picks a lexer by, and
// its answer comes through `handler`, on any thread, or never. Dropping the
// request cancels it.
class HighlightTransport {
 public:
  class Request {
   public:
    virtual ~Request() = default;
  };

  virtual ~HighlightTransport() = default;

  virtual std::unique_ptr<Request> requestTokens(const QString& text, const QString& filename,
                                                 HighlightClient::Handler handler) = 0;

  // Through `client`, one requester per request; `client` must outlive
  // the transport and its requests.
  static std::unique_ptr<HighlightTransport> over(HighlightClient& client);
  // Through the application's one highlight client.
  static HighlightTransport& service();
};

}  // namespace vantry
