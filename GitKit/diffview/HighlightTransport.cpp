/*
 * Wraps each highlighting request in an object that owns its own HighlightRequester, so dropping
 * the object destroys the requester too. One transport is bound to a given client; the other looks
 * up the shared client at each call and passes the work to a short-lived transport of the first
 * kind.
 */
#include "GitKit/diffview/HighlightTransport.h"

#include "GitKit/difftext/HighlightRequester.h"

namespace vantry {

namespace {

class RequesterRequest : public HighlightTransport::Request {
 public:
  RequesterRequest(HighlightClient::Handler handler, HighlightClient& client)
      : m_requester(std::move(handler), client) {}
  HighlightRequester& requester() { return m_requester; }

 private:
  HighlightRequester m_requester;
};

class ClientTransport : public HighlightTransport {
 public:
  explicit ClientTransport(HighlightClient& client) : m_client(client) {}

  std::unique_ptr<Request> requestTokens(const QString& text, const QString& filename,
                                         HighlightClient::Handler handler) override {
    // The requester has its handler before the request starts, so even an early answer finds it.
    auto request = std::make_unique<RequesterRequest>(std::move(handler), m_client);
    request->requester().requestTokens(text, std::nullopt, filename);
    return request;
  }

 private:
  HighlightClient& m_client;
};

}  // namespace

std::unique_ptr<HighlightTransport> HighlightTransport::over(HighlightClient& client) {
  return std::make_unique<ClientTransport>(client);
}

namespace {

// Asks for the shared client at each request: the installed one may change.
class SharedClientTransport : public HighlightTransport {
 public:
  std::unique_ptr<Request> requestTokens(const QString& text, const QString& filename,
                                         HighlightClient::Handler handler) override {
    // The temporary transport ends with this statement; the returned request refers to the client,
    // not to the transport.
    return ClientTransport(HighlightClient::shared()).requestTokens(text, filename, std::move(handler));
  }
};

}  // namespace

HighlightTransport& HighlightTransport::service() {
  // Built once, on the first call, even when several threads make that call together.
  static SharedClientTransport transport;
  return transport;
}

}  // namespace vantry
