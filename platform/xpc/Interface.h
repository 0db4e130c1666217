#pragma once

#include "platform/xpc/Object.h"
#include "platform/xpc/Reply.h"

#include <QString>

#include <functional>
#include <map>

namespace xpc {

class WireStream;

// The methods an object exports on a connection, by selector name
// ("requestTokensFor:requesterId:requestId:lexerName:filename:"). A method
// runs on the connection's queue with the message's arguments and the
// reply of the call (an empty reply for a one-way message).
class Interface {
 public:
  using Method = std::function<void(const Object& arguments, const Reply& reply)>;
  // Reads the arguments of a one-way message, exactly one value, as their
  // bytes arrive, on the connection's reader thread, into a form of its
  // own, and answers the work of the method, which then runs on the
  // connection's queue; none for arguments it does not take (which it
  // skips). Throws Wire::Error for bytes that break the wire form.
  using ArrivingMethod = std::function<std::function<void()>(WireStream& arguments)>;

  void addMethod(const QString& selector, Method method) { m_methods[selector] = std::move(method); }
  const Method* method(const QString& selector) const {
    const auto it = m_methods.find(selector);
    return it == m_methods.end() ? nullptr : &it->second;
  }

  // Reads the one-way messages of `selector` as they arrive, so that a
  // large message is never held whole; `method` still takes the ones that
  // come in another form. The arguments precede the selector on the wire,
  // so only an interface whose one method this is reads them so: with
  // other methods, messages arrive whole.
  void setArrivingMethod(const QString& selector, ArrivingMethod reader, Method method) {
    addMethod(selector, std::move(method));
    m_arrivingSelector = selector;
    m_arriving = std::move(reader);
  }
  // The arriving method and its selector, when it is the interface's one
  // method; else none.
  const ArrivingMethod* arrivingMethod(QString* selector) const {
    if (!m_arriving || m_methods.size() != 1) return nullptr;
    *selector = m_arrivingSelector;
    return &m_arriving;
  }

 private:
  std::map<QString, Method> m_methods;
  QString m_arrivingSelector;
  ArrivingMethod m_arriving;
};

}  // namespace xpc
