#pragma once

#include "platform/DispatchQueue.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/Object.h"
#include "platform/xpc/Wire.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace xpc {

class FrameSocket;
class ServiceProcess;

struct ConnectionError {
  enum class Kind {
    interrupted,  // the peer went away; a service connection reconnects on the next message
    invalidated,  // the connection has ended for good
    unencodable,  // the message could not be put on the wire
  };
  Kind kind;
  QString description;
};

// A two-way message channel to a service process, or, on the service side,
// to the application. Messages are one-way {selector, arguments}
// dictionaries in either direction; a call with a reply handler carries a
// request id and gets exactly one outcome: its reply, or an error when the
// connection is interrupted or invalidated first.
//
// A service connection spawns its service on the first message (see
// ServiceProcess), on its own queue: sending never waits for the service.
// Messages sent until the service has taken the connection are held and
// leave in the order they were sent. When the service dies, pending calls
// fail as interrupted, the interruption handler runs, and the next message
// starts it again. Invalidation (by `invalidate()`, by the end of an adopted
// socket, or when the service cannot be started or does not take the
// connection in time) runs the invalidation handler once, fails the calls
// and held messages still waiting, and releases the exported interface and
// the handlers.
//
// Incoming messages, replies, error handlers and the connection's handlers
// run on the connection's own serial queue. Messages arrive only after
// `resume()`. Sending is allowed from any thread.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using ReplyHandler = std::function<void(const Object& result)>;
  using ErrorHandler = std::function<void(const ConnectionError& error)>;

  // A connection to the service named `serviceName` ("com.quendar.Pathwarden"),
  // to its process `instance` where it runs as more than one.
  static std::shared_ptr<Connection> toService(const QString& serviceName, int instance = 0);
  // A connection over a socket already connected to its peer; takes the
  // descriptor. Used by the service side.
  static std::shared_ptr<Connection> adopting(int descriptor, const QString& label);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const QString& serviceName() const { return m_serviceName; }
  platform::DispatchQueue& queue() { return *m_queue; }

  void setExportedInterface(std::shared_ptr<const Interface> interface);
  void setInterruptionHandler(std::function<void()> handler);
  void setInvalidationHandler(std::function<void()> handler);

  void resume();
  // Starts the service and connects now rather than at the first message,
  // for a caller that knows messages will follow and wants the start out
  // of their way. Nothing is sent.
  void activate();
  void invalidate();
  bool isInvalidated() const;

  // One-way. `onError` (optional) runs when the message cannot be delivered.
  void send(const QString& selector, const Object& arguments, ErrorHandler onError = {});
  // With a reply: exactly one of the two handlers runs, once.
  void sendWithReply(const QString& selector, const Object& arguments, ReplyHandler onReply,
                     ErrorHandler onError);

  // The service process on the other end, or 0 while there is none: until
  // the service has taken the connection, and after an interruption.
  pid_t processIdentifier() const;

 private:
  friend class Reply;
  // `connecting` from the first message until the service has taken the
  // connection and the messages held meanwhile are out.
  enum class State { idle, connecting, connected, invalidated };
  struct Pending {
    ReplyHandler onReply;
    ErrorHandler onError;
  };
  // A message sent while connecting, as it was when it was sent: its
  // containers copied, its strings and data (which never change) shared
  // with the sender's, so that a large text waits once, not again in
  // encoded form. A call's handlers wait among the pending calls.
  struct Held {
    Wire::Frame frame;
    std::optional<std::uint64_t> requestId;
    ErrorHandler onError;  // a one-way message's
  };

  Connection(QString serviceName, QString label);
  static std::shared_ptr<Connection> make(QString serviceName, QString label);
  static void destroy(Connection* connection);

  void transmit(const Object& message, std::optional<std::uint64_t> requestId, Pending pending);
  // Runs on the queue: opens the channel, then sends what was held.
  void establish();
  void establishFailed(const QString& error);
  void startReaderLocked();
  void readLoop(std::shared_ptr<FrameSocket> socket, std::uint64_t generation);
  // Runs on the queue. Takes the mutex only around its reads and writes of
  // the state: what it calls next (handlers, `closed`) takes it again.
  void deliver(std::uint64_t generation, const Object& message);
  // Runs on the queue the work an arriving method made of a message for
  // `selector`; none when it did not take the arguments.
  void deliverArrived(std::uint64_t generation, const QString& selector, const std::function<void()>& work);
  // Reads one frame of `length` through the interface's arriving method;
  // false when it has none, having read nothing.
  bool readArriving(FrameSocket& socket, std::size_t length, std::uint64_t generation);
  void post(std::uint64_t generation, Object message);
  // Removes and answers the call waiting for `requestId`, if any.
  std::optional<Pending> takePending(std::uint64_t requestId);
  void closed(std::uint64_t generation, const QString& reason);
  void invalidateOnQueue(const QString& reason);
  void sendReply(std::uint64_t requestId, const Object& result);
  void failOnQueue(ErrorHandler onError, ConnectionError error);
  // Fails the held messages in the order they were sent, then the other
  // calls, on the calling thread.
  static void failAll(std::vector<Held>& held, std::map<std::uint64_t, Pending>& pending,
                      const ConnectionError& error);

  const QString m_serviceName;  // empty for an adopted socket
  std::unique_ptr<platform::DispatchQueue> m_queue;
  std::shared_ptr<ServiceProcess> m_process;

  mutable std::mutex m_mutex;
  State m_state = State::idle;
  bool m_resumed = false;
  bool m_invalidationReported = false;
  // Why the service could not be started; told to every message sent since.
  std::optional<QString> m_startFailure;
  std::shared_ptr<FrameSocket> m_socket;
  std::uint64_t m_generation = 0;
  pid_t m_pid = 0;
  std::thread m_reader;
  std::uint64_t m_nextRequestId = 1;
  std::map<std::uint64_t, Pending> m_pending;
  std::vector<Held> m_held;
  std::shared_ptr<const Interface> m_interface;
  std::function<void()> m_interruptionHandler;
  std::function<void()> m_invalidationHandler;

  std::mutex m_writeMutex;  // one frame at a time on the socket

  // The interface for the reader thread, which must not take m_mutex (a
  // new socket's reader is started under it, after the old one is joined).
  std::mutex m_readerMutex;
  std::shared_ptr<const Interface> m_readerInterface;
};

}  // namespace xpc
