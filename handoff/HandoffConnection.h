#pragma once

#include "handoff/HandoffRequest.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vantry {

// The tool's side of the hand-off: a connection to the application's socket
// in the private folder, over which one request is sent and accepted. The
// connection stays open for as long as the object lives, so that a waiting
// tool notices when the application ends.
class HandoffConnection {
 public:
  static constexpr std::chrono::milliseconds kStartTimeout{30000};
  static constexpr std::chrono::milliseconds kReplyTimeout{60000};
  // The opening may wait on the user (a question, an access prompt), so the
  // outcome is given as long as a merge session is.
  static constexpr std::chrono::milliseconds kOutcomeTimeout{std::chrono::hours(24)};

  // The socket's path: the private folder + "/handoff".
  static QString socketPath();

  // What stands at the socket path: nothing, a file that no process
  // listens on, or a listening process (also one too busy to take another
  // connection now). Never waits.
  enum class ListenerState { absent, stale, listening };
  static ListenerState listenerState();

  // Sends `request` to the running application. When nothing listens, the
  // application at `application` is started detached (no arguments, no
  // terminal, a session of its own, "/" as its folder, none of git's
  // repository variables) and given `startTimeout` to begin listening. Throws HandoffError when nothing can
  // be started, the application does not answer, closes the connection before accepting or refuses the
  // request. When the request awaits its outcome and the application promises one, returns only once
  // the documents are open, and throws HandoffError with the application's message when they could
  // not be opened or the application ended first.
  static std::unique_ptr<HandoffConnection> send(const std::optional<QString>& application,
                                                 const HandoffRequest& request,
                                                 std::chrono::milliseconds startTimeout = kStartTimeout);

  ~HandoffConnection();
  HandoffConnection(const HandoffConnection&) = delete;
  HandoffConnection& operator=(const HandoffConnection&) = delete;

  // Waits until the application closes the connection (it ended) or
  // `timeout` passes; answers true when it closed.
  bool waitForClose(std::chrono::milliseconds timeout);

 private:
  explicit HandoffConnection(int fd) : m_fd(fd) {}
  // The next reply line. Throws HandoffError with `closed` when the
  // connection ends first, with `late` when `timeout` passes.
  HandoffReply readReply(std::chrono::milliseconds timeout, const QString& closed, const QString& late);

  int m_fd;
  QByteArray m_received;  // read past the last reply line
};

}  // namespace vantry
