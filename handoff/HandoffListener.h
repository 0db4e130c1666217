#pragma once

#include "handoff/HandoffRequest.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

namespace vantry {

// The application's side of the hand-off: listens on the socket in the
// private folder (main thread) and passes each request to the handler,
// whose reply goes back to the tool. Connections from processes of another
// user are refused; a connection stays open until the tool closes it, but
// one that sends no request within the request timeout is dropped. Running
// out of descriptors refuses the connections that cannot be taken and keeps
// listening: the socket file stays for as long as the listener lives.
class HandoffListener : public QObject {
  Q_OBJECT

 public:
  // The tool writes its request as soon as it has connected; a connection
  // silent for this long is no tool, and it holds a descriptor that a real
  // request may need. Ten seconds still covers a heavily loaded machine.
  static constexpr std::chrono::milliseconds kRequestTimeout{10000};

  // Sends the outcome of an accepted request, once, after the acceptance.
  // Does nothing when the tool did not ask for it or has gone.
  using OutcomeReport = std::function<void(const HandoffReply& outcome)>;
  // A handler that sets `outcomeFollows` in its acceptance must call the
  // report later; the flag is cleared when the tool did not ask.
  using ReportingHandler = std::function<HandoffReply(const HandoffRequest&, const OutcomeReport&)>;
  using Handler = std::function<HandoffReply(const HandoffRequest&)>;

  explicit HandoffListener(ReportingHandler handler, QObject* parent = nullptr);
  explicit HandoffListener(Handler handler, QObject* parent = nullptr);
  // Stops listening and removes the socket file, unless another listener
  // has replaced it since.
  ~HandoffListener() override;

  // Starts listening; replaces a stale socket file, but fails when another
  // process already listens (or is too busy to answer). Throws HandoffError.
  void listen();
  QString socketPath() const;

  // How long a connection may stay without a complete request; applies to
  // connections accepted from then on.
  void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

 private:
  void acceptConnections();
  enum class Refusal { refused, noneWaiting, failed };
  // Takes and closes one waiting connection in the spare descriptor's
  // place, and takes the spare back.
  Refusal refuseOneConnection();
  // Stops accepting for a moment, when the system has nothing to give.
  void pauseAccepting();
  void adopt(int fd);
  void readRequest(QLocalSocket* socket);

  ReportingHandler m_handler;
  std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
  int m_listeningFd = -1;
  // Held open only to be given up when the descriptors run out, so that a
  // waiting connection can still be taken off the queue and closed.
  int m_spareFd = -1;
  QSocketNotifier* m_notifier = nullptr;
  // The socket file this listener made, to remove that one and no other.
  std::optional<std::pair<dev_t, ino_t>> m_socketFile;
};

}  // namespace vantry
