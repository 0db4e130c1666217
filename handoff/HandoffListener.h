#pragma once

#include "handoff/HandoffRequest.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vantry {

// The application's side of the hand-off: listens on the socket in the
// private folder (main thread) and passes each request to the handler,
// whose reply goes back to the tool. Connections from processes of another
// user are refused; a connection stays open until the tool closes it.
class HandoffListener : public QObject {
  Q_OBJECT

 public:
  // Sends the outcome of an accepted request, once, after the acceptance.
  // Does nothing when the tool did not ask for it or has gone.
  using OutcomeReport = std::function<void(const HandoffReply& outcome)>;
  // A handler that sets `outcomeFollows` in its acceptance must call the
  // report later; the flag is cleared when the tool did not ask.
  using ReportingHandler = std::function<HandoffReply(const HandoffRequest&, const OutcomeReport&)>;
  using Handler = std::function<HandoffReply(const HandoffRequest&)>;

  explicit HandoffListener(ReportingHandler handler, QObject* parent = nullptr);
  explicit HandoffListener(Handler handler, QObject* parent = nullptr);
  ~HandoffListener() override;

  // Starts listening; replaces a stale socket file, but fails when another
  // process already listens. Throws HandoffError.
  void listen();
  QString socketPath() const;

 private:
  void acceptConnections();
  void readRequest(QLocalSocket* socket);

  ReportingHandler m_handler;
  QLocalServer* m_server;
};

}  // namespace vantry
