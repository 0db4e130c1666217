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
  using Handler = std::function<HandoffReply(const HandoffRequest&)>;

  explicit HandoffListener(Handler handler, QObject* parent = nullptr);
  ~HandoffListener() override;

  // Starts listening; replaces a stale socket file, but fails when another
  // process already listens. Throws HandoffError.
  void listen();
  QString socketPath() const;

 private:
  void acceptConnections();
  void readRequest(QLocalSocket* socket);

  Handler m_handler;
  QLocalServer* m_server;
};

}  // namespace vantry
