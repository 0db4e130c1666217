#pragma once

#include "platform/xpc/Connection.h"
#include "platform/xpc/Object.h"

#include <QString>

#include <memory>
#include <utility>

namespace xpc {

// The sending side of a remote interface: a subclass implements `Protocol`'s
// operations, each as one one-way message through `send`. The connection is
// held weakly, so a proxy kept by its caller never keeps the connection
// alive, and a call made after the connection is gone sends nothing.
// `onError` runs on the connection's queue when a message cannot be
// delivered.
template <class Protocol>
class RemoteProxy : public Protocol {
 public:
  RemoteProxy(std::weak_ptr<Connection> connection, Connection::ErrorHandler onError)
      : m_connection(std::move(connection)), m_onError(std::move(onError)) {}

 protected:
  // Whether the connection still exists; callers skip building arguments
  // that would not be sent.
  bool isConnected() const { return !m_connection.expired(); }

  void send(const QString& selector, const Object& arguments) const {
    if (const auto connection = m_connection.lock()) connection->send(selector, arguments, m_onError);
  }

 private:
  std::weak_ptr<Connection> m_connection;
  Connection::ErrorHandler m_onError;
};

}  // namespace xpc
