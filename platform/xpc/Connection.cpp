#include "platform/xpc/Connection.h"

#include "platform/Log.h"
#include "platform/xpc/FrameSocket.h"
#include "platform/xpc/ServiceProcess.h"
#include "platform/xpc/Wire.h"
#include "platform/xpc/WireFormat.h"
#include "platform/xpc/WireStream.h"

#include <string>
#include <string_view>

namespace xpc {

namespace {

const platform::Logger& log() {
  static const platform::Logger* const logger =  // never destroyed: reader threads log until the end
      new platform::Logger(QStringLiteral("com.quendar.vantry.xpc"), QStringLiteral("connection"));
  return *logger;
}

// Deletes connections whose last reference went away on their own queue,
// which cannot destroy itself. Lives for the process.
platform::DispatchQueue& reaper() {
  static platform::DispatchQueue* queue =
      new platform::DispatchQueue(QStringLiteral("com.quendar.vantry.xpc.reaper"));
  return *queue;
}

const QByteArray kSelector = QByteArrayLiteral("selector");
const QByteArray kArguments = QByteArrayLiteral("arguments");
const QByteArray kRequestId = QByteArrayLiteral("id");
const QByteArray kReply = QByteArrayLiteral("reply");
const QByteArray kResult = QByteArrayLiteral("result");

// A one-way message read as it arrives goes through a window this large,
// whatever its size: the socket hands over about this much at a time, and
// the window is written whole by every answer at least as large.
constexpr std::size_t kArrivingWindow = 256u * 1024u;

// The bytes a payload begins with when it is a one-way message: the
// version, a dictionary of two entries and its first key.
std::string oneWayPrefix() {
  std::string prefix(1 + 5 + 4, '\0');
  prefix[0] = char(Wire::kVersion);
  prefix[1] = char(wire::kDictionary);
  wire::writeU32(prefix.data() + 2, 2);
  wire::writeU32(prefix.data() + 6, std::uint32_t(kArguments.size()));
  return prefix + kArguments.toStdString();
}

// The key that follows a one-way message's arguments.
std::string selectorKey() {
  std::string key(4, '\0');
  wire::writeU32(key.data(), std::uint32_t(kSelector.size()));
  return key + kSelector.toStdString();
}

}  // namespace

Reply::Reply(std::weak_ptr<Connection> connection, std::uint64_t requestId)
    : m_state(std::make_shared<State>()) {
  m_state->connection = std::move(connection);
  m_state->requestId = requestId;
}

void Reply::operator()(const Object& result) const {
  if (!m_state || m_state->sent.exchange(true)) return;
  if (auto connection = m_state->connection.lock()) connection->sendReply(m_state->requestId, result);
}

Connection::Connection(QString serviceName, QString label)
    : m_serviceName(std::move(serviceName)),
      m_queue(std::make_unique<platform::DispatchQueue>(std::move(label))) {}

std::shared_ptr<Connection> Connection::make(QString serviceName, QString label) {
  return std::shared_ptr<Connection>(new Connection(std::move(serviceName), std::move(label)),
                                     &Connection::destroy);
}

void Connection::destroy(Connection* connection) {
  if (connection->m_queue->isCurrent()) {
    reaper().async([connection] { delete connection; });
  } else {
    delete connection;
  }
}

std::shared_ptr<Connection> Connection::toService(const QString& serviceName, int instance) {
  auto connection = make(serviceName, serviceName);
  connection->m_process = ServiceProcess::forName(serviceName, instance);
  return connection;
}

std::shared_ptr<Connection> Connection::adopting(int descriptor, const QString& label) {
  auto connection = make(QString(), label);
  connection->m_socket = std::make_shared<FrameSocket>(descriptor);
  connection->m_generation = 1;
  connection->m_state = State::connected;
  return connection;
}

// Pending calls and held messages still waiting here fail as invalidated
// on this thread; the handlers of the connection do not run.
Connection::~Connection() {
  std::map<std::uint64_t, Pending> pending;
  std::vector<Held> held;
  {
    std::lock_guard lock(m_mutex);
    m_state = State::invalidated;
    if (m_socket) m_socket->shutdown();
    pending = std::move(m_pending);
    held = std::move(m_held);
  }
  if (m_reader.joinable()) m_reader.join();
  failAll(held, pending,
          {ConnectionError::Kind::invalidated, QStringLiteral("The connection was released.")});
}

void Connection::setExportedInterface(std::shared_ptr<const Interface> interface) {
  std::lock_guard lock(m_mutex);
  if (m_state == State::invalidated) return;
  m_interface = std::move(interface);
  std::lock_guard reader(m_readerMutex);
  m_readerInterface = m_interface;
}

void Connection::setInterruptionHandler(std::function<void()> handler) {
  std::lock_guard lock(m_mutex);
  if (m_state != State::invalidated) m_interruptionHandler = std::move(handler);
}

void Connection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(m_mutex);
  if (m_state != State::invalidated) m_invalidationHandler = std::move(handler);
}

void Connection::resume() {
  std::lock_guard lock(m_mutex);
  if (m_resumed) return;
  m_resumed = true;
  // A socket may be up while the held messages go out.
  if (m_socket && m_state != State::invalidated) startReaderLocked();
}

void Connection::activate() {
  {
    std::lock_guard lock(m_mutex);
    if (m_state != State::idle) return;
    m_state = State::connecting;
  }
  m_queue->async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->establish();
  });
}

bool Connection::isInvalidated() const {
  std::lock_guard lock(m_mutex);
  return m_state == State::invalidated;
}

pid_t Connection::processIdentifier() const {
  std::lock_guard lock(m_mutex);
  return m_state == State::connected ? m_pid : 0;
}

void Connection::invalidate() {
  {
    std::lock_guard lock(m_mutex);
    if (m_state == State::invalidated) return;
    m_state = State::invalidated;
    if (m_socket) m_socket->shutdown();
  }
  m_queue->async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->invalidateOnQueue(QStringLiteral("invalidated by its owner"));
  });
}

void Connection::send(const QString& selector, const Object& arguments, ErrorHandler onError) {
  Object message = Object::createDictionary();
  message.dictionarySetValue(kSelector, Object::createString(selector));
  message.dictionarySetValue(kArguments, arguments);
  transmit(message, std::nullopt, Pending{{}, std::move(onError)});
}

void Connection::sendWithReply(const QString& selector, const Object& arguments, ReplyHandler onReply,
                               ErrorHandler onError) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(m_mutex);
    id = m_nextRequestId++;
  }
  Object message = Object::createDictionary();
  message.dictionarySetValue(kSelector, Object::createString(selector));
  message.dictionarySetValue(kArguments, arguments);
  message.dictionarySetValue(kRequestId, Object::createUInt64(id));
  transmit(message, id, Pending{std::move(onReply), std::move(onError)});
}

void Connection::sendReply(std::uint64_t requestId, const Object& result) {
  Object message = Object::createDictionary();
  message.dictionarySetValue(kReply, Object::createUInt64(requestId));
  message.dictionarySetValue(kResult, result);
  Wire::Frame frame;
  try {
    frame = Wire::prepareFrame(message);
  } catch (const Wire::Error& error) {
    log().error("reply not sent: %{public}@", {platform::LogArgument(QString::fromUtf8(error.what()))});
    return;
  }
  std::shared_ptr<FrameSocket> socket;
  {
    // A reply belongs to the peer that asked; it never starts a new one.
    std::lock_guard lock(m_mutex);
    if (m_state != State::connected) return;
    socket = m_socket;
  }
  std::lock_guard write(m_writeMutex);
  if (!socket->writeFrame(frame)) socket->shutdown();
}

void Connection::failOnQueue(ErrorHandler onError, ConnectionError error) {
  if (!onError) return;
  m_queue->async([onError = std::move(onError), error = std::move(error)] { onError(error); });
}

void Connection::transmit(const Object& message, std::optional<std::uint64_t> requestId, Pending pending) {
  bool mayBeHeld = false;
  {
    std::lock_guard lock(m_mutex);
    mayBeHeld = m_state == State::idle || m_state == State::connecting;
  }
  // A message that waits for the channel is copied at once, once checked
  // (a copy of a container that holds itself would not end): the caller may
  // change its containers once this returns.
  Wire::Frame frame;
  try {
    frame = Wire::prepareFrame(message);
    if (mayBeHeld) frame = Wire::prepareFrame(message.copy());
  } catch (const Wire::Error& error) {
    failOnQueue(std::move(pending.onError),
                {ConnectionError::Kind::unencodable, QString::fromUtf8(error.what())});
    return;
  }

  std::shared_ptr<FrameSocket> socket;
  ErrorHandler onWriteError;
  bool starts = false;
  {
    std::unique_lock lock(m_mutex);
    if (m_state == State::invalidated) {
      // A start that failed before this message was sent is its reason too.
      const QString reason = m_startFailure.value_or(QStringLiteral("The connection is invalid."));
      lock.unlock();
      failOnQueue(std::move(pending.onError), {ConnectionError::Kind::invalidated, reason});
      return;
    }
    // A call is registered before its frame leaves, so that its reply
    // always finds it; a failed write ends the socket and `closed` fails it.
    if (requestId) {
      m_pending[*requestId] = std::move(pending);
    } else {
      onWriteError = std::move(pending.onError);
    }
    if (m_state == State::idle) {
      m_state = State::connecting;
      starts = true;
    }
    if (m_state == State::connecting) {
      // Only when interrupted since the look above; checked already.
      if (!mayBeHeld) frame = Wire::prepareFrame(message.copy());
      m_held.push_back({std::move(frame), requestId, std::move(onWriteError)});
    } else {
      socket = m_socket;
    }
  }
  if (starts) {
    m_queue->async([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->establish();
    });
  }
  if (!socket) return;

  bool written = false;
  {
    std::lock_guard write(m_writeMutex);
    written = socket->writeFrame(frame);
  }
  if (!written) {
    socket->shutdown();
    failOnQueue(std::move(onWriteError), {ConnectionError::Kind::interrupted,
                                          QStringLiteral("The peer went away before the message was sent.")});
  }
}

void Connection::establish() {
  {
    std::lock_guard lock(m_mutex);
    if (m_state != State::connecting) return;  // invalidated before it began
  }
  // The wait for the service is bounded by ServiceProcess; it holds no lock
  // of the connection, so senders only add to what is held.
  QString error;
  std::optional<ServiceProcess::Channel> channel = m_process->openChannel(&error);
  std::shared_ptr<FrameSocket> socket =
      channel ? std::make_shared<FrameSocket>(channel->descriptor) : nullptr;
  {
    std::lock_guard lock(m_mutex);
    // Invalidated meanwhile: the invalidation queued behind this fails
    // what waits, and the new socket closes with this scope.
    if (m_state != State::connecting) return;
    if (socket) {
      m_socket = socket;
      m_pid = channel->processIdentifier;
      ++m_generation;
      if (m_resumed) startReaderLocked();
    }
  }
  if (!socket) return establishFailed(error);

  // What was sent meanwhile goes out in order, and whatever is sent while it
  // does joins it; the connection is connected once nothing is left.
  for (;;) {
    std::vector<Held> held;
    {
      std::lock_guard lock(m_mutex);
      if (m_state != State::connecting) return;
      if (m_held.empty()) {
        m_state = State::connected;
        return;
      }
      held.swap(m_held);
    }
    for (Held& message : held) {
      bool written = false;
      {
        std::lock_guard write(m_writeMutex);
        written = socket->writeFrame(message.frame);
      }
      if (!written) {
        socket->shutdown();
        failOnQueue(std::move(message.onError),
                    {ConnectionError::Kind::interrupted,
                     QStringLiteral("The peer went away before the message was sent.")});
      }
    }
  }
}

// The invalidation handler runs first, then every message sent so far fails
// with the reason, in the order they were sent.
void Connection::establishFailed(const QString& error) {
  log().error("%{public}@", {platform::LogArgument(error)});
  std::map<std::uint64_t, Pending> pending;
  std::vector<Held> held;
  {
    std::lock_guard lock(m_mutex);
    m_state = State::invalidated;
    m_startFailure = error;
    pending = std::move(m_pending);
    held = std::move(m_held);
  }
  invalidateOnQueue(error);
  failAll(held, pending, {ConnectionError::Kind::invalidated, error});
}

void Connection::failAll(std::vector<Held>& held, std::map<std::uint64_t, Pending>& pending,
                         const ConnectionError& error) {
  for (Held& message : held) {
    ErrorHandler onError = std::move(message.onError);
    if (message.requestId) {
      auto call = pending.find(*message.requestId);
      if (call == pending.end()) continue;
      onError = std::move(call->second.onError);
      pending.erase(call);
    }
    if (onError) onError(error);
  }
  for (auto& [id, call] : pending) {
    if (call.onError) call.onError(error);
  }
}

void Connection::startReaderLocked() {
  // The reader of the previous socket has seen its end and is finishing; it
  // never takes the mutex.
  if (m_reader.joinable()) m_reader.join();
  m_reader = std::thread(&Connection::readLoop, this, m_socket, m_generation);
}

// Runs on the reader thread of one socket. It holds no reference to the
// connection (the destructor joins it) and hands everything to the queue.
void Connection::readLoop(std::shared_ptr<FrameSocket> socket, std::uint64_t generation) {
  QString reason;
  try {
    // Only a frame read as it arrives may be longer than one read whole.
    while (const std::optional<std::size_t> length = socket->readLength(Wire::kMaxArrivingFrameLength)) {
      if (readArriving(*socket, *length, generation)) continue;
      if (*length > Wire::kMaxFrameLength) throw Wire::Error("frame too long");
      post(generation, socket->readObjectOf(*length));
    }
    reason = QStringLiteral("the peer closed the connection");
  } catch (const Wire::Error& error) {
    reason = QStringLiteral("malformed frame: ") + QString::fromUtf8(error.what());
    socket->shutdown();
  }
  m_queue->async([weak = weak_from_this(), generation, reason] {
    if (auto self = weak.lock()) self->closed(generation, reason);
  });
}

void Connection::post(std::uint64_t generation, Object message) {
  m_queue->async([weak = weak_from_this(), generation, message = std::move(message)] {
    if (auto self = weak.lock()) self->deliver(generation, message);
  });
}

bool Connection::readArriving(FrameSocket& socket, std::size_t length, std::uint64_t generation) {
  std::shared_ptr<const Interface> interface;
  {
    std::lock_guard lock(m_readerMutex);
    interface = m_readerInterface;
  }
  QString selector;
  const Interface::ArrivingMethod* const method = interface ? interface->arrivingMethod(&selector) : nullptr;
  if (!method) return false;
  // Never destroyed: a reader thread may still be here while the process
  // runs its exit handlers.
  static const std::string& prefix = *new std::string(oneWayPrefix());
  static const std::string& key = *new std::string(selectorKey());
  WireStream stream(
      length, [&socket](char* out, std::size_t capacity) { return socket.receiveSome(out, capacity); },
      kArrivingWindow);
  // A reply or a call that waits for one arrives whole.
  if (!stream.startsWith(prefix)) {
    if (length > Wire::kMaxFrameLength) throw Wire::Error("frame too long");
    post(generation, Wire::decodePayload(stream.readRest()));
    return true;
  }
  stream.consume(prefix.size());
  std::function<void()> work = (*method)(stream);
  QByteArray sent;
  if (!stream.startsWith(key)) throw Wire::Error("a message without selector");
  stream.consume(key.size());
  if (!stream.readString(sent)) throw Wire::Error("a message without selector");
  stream.finish();
  // Arguments of the same shape for a selector the interface does not have
  // are dropped, as a message for an unknown selector is.
  if (sent != selector.toUtf8()) {
    log().error("dropped a message for the unknown selector %{public}@",
                {platform::LogArgument(QString::fromUtf8(sent))});
    work = {};
  }
  m_queue->async(
      [weak = weak_from_this(), generation, selector = QString::fromUtf8(sent), work = std::move(work)] {
        if (auto self = weak.lock()) self->deliverArrived(generation, selector, work);
      });
  return true;
}

void Connection::deliverArrived(std::uint64_t generation, const QString& selector,
                                const std::function<void()>& work) {
  {
    std::lock_guard lock(m_mutex);
    if (generation != m_generation || m_state != State::connected || !m_interface) return;
  }
  // The reader has said why it took nothing.
  if (!work) return;
  try {
    work();
  } catch (const std::exception& error) {
    log().error("%{public}@ failed: %{public}@",
                {platform::LogArgument(selector), platform::LogArgument(QString::fromUtf8(error.what()))});
  }
}

void Connection::deliver(std::uint64_t generation, const Object& message) {
  std::shared_ptr<const Interface> interface;
  {
    std::lock_guard lock(m_mutex);
    if (generation != m_generation || m_state != State::connected) return;
    interface = m_interface;
  }
  const auto violation = [&](const char* what) {
    {
      std::lock_guard lock(m_mutex);
      if (generation == m_generation && m_socket) m_socket->shutdown();
    }
    closed(generation, QStringLiteral("protocol violation: ") + QLatin1String(what));
  };
  if (!message.isDictionary()) return violation("a message that is not a dictionary");

  if (const std::optional<Object> replyId = message.dictionaryValue(kReply)) {
    const std::optional<Object> result = message.dictionaryValue(kResult);
    if (replyId->type() != Type::uint64 || !result) return violation("a malformed reply");
    std::optional<Pending> call = takePending(replyId->uint64Value());
    if (!call) return violation("a reply to no pending request");
    if (call->onReply) call->onReply(*result);
    return;
  }

  const std::optional<QString> selector = message.dictionaryString(kSelector);
  const std::optional<Object> arguments = message.dictionaryValue(kArguments);
  const std::optional<Object> requestId = message.dictionaryValue(kRequestId);
  if (!selector || !arguments) return violation("a message without selector or arguments");
  if (requestId && requestId->type() != Type::uint64) return violation("a malformed request id");

  const Interface::Method* method = interface ? interface->method(*selector) : nullptr;
  if (!method) {
    log().error("dropped a message for the unknown selector %{public}@", {platform::LogArgument(*selector)});
    return;
  }
  const Reply reply = requestId ? Reply(weak_from_this(), requestId->uint64Value()) : Reply();
  try {
    (*method)(*arguments, reply);
  } catch (const std::exception& error) {
    log().error("%{public}@ failed: %{public}@",
                {platform::LogArgument(*selector), platform::LogArgument(QString::fromUtf8(error.what()))});
  }
}

std::optional<Connection::Pending> Connection::takePending(std::uint64_t requestId) {
  std::lock_guard lock(m_mutex);
  auto it = m_pending.find(requestId);
  if (it == m_pending.end()) return std::nullopt;
  Pending call = std::move(it->second);
  m_pending.erase(it);
  return call;
}

void Connection::closed(std::uint64_t generation, const QString& reason) {
  std::map<std::uint64_t, Pending> pending;
  std::function<void()> handler;
  {
    std::lock_guard lock(m_mutex);
    if (generation != m_generation || m_state != State::connected) return;
    if (!m_process) {
      m_state = State::invalidated;
    } else {
      m_socket->shutdown();
      m_socket.reset();
      m_pid = 0;
      m_state = State::idle;
      pending = std::move(m_pending);
      handler = m_interruptionHandler;
    }
  }
  if (!m_process) return invalidateOnQueue(reason);

  log().debug("connection to %{public}@ interrupted: %{public}@",
              {platform::LogArgument(m_serviceName), platform::LogArgument(reason)});
  const ConnectionError error{
      ConnectionError::Kind::interrupted,
      QStringLiteral("The connection to service named %1 was interrupted.").arg(m_serviceName)};
  for (auto& [id, call] : pending) {
    if (call.onError) call.onError(error);
  }
  if (handler) handler();
}

void Connection::invalidateOnQueue(const QString& reason) {
  std::map<std::uint64_t, Pending> pending;
  std::vector<Held> held;
  std::function<void()> handler;
  {
    std::lock_guard lock(m_mutex);
    if (m_invalidationReported) return;
    m_invalidationReported = true;
    m_state = State::invalidated;
    if (m_socket) m_socket->shutdown();
    pending = std::move(m_pending);
    held = std::move(m_held);
    handler = std::move(m_invalidationHandler);
    m_invalidationHandler = {};
    m_interruptionHandler = {};
    m_interface.reset();
    std::lock_guard reader(m_readerMutex);
    m_readerInterface.reset();
  }
  log().debug("connection %{public}@ invalidated: %{public}@",
              {platform::LogArgument(m_queue->label()), platform::LogArgument(reason)});
  failAll(held, pending,
          {ConnectionError::Kind::invalidated,
           QStringLiteral("The connection %1 was invalidated.").arg(m_queue->label())});
  if (handler) handler();
}

}  // namespace xpc
