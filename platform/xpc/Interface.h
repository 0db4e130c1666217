#pragma once

#include "platform/xpc/Object.h"
#include "platform/xpc/Reply.h"

#include <QString>

#include <functional>
#include <map>

namespace xpc {

// The methods an object exports on a connection, by selector name
// ("requestTokensFor:requesterId:requestId:lexerName:filename:"). A method
// runs on the connection's queue with the message's arguments and the
// reply of the call (an empty reply for a one-way message).
class Interface {
 public:
  using Method = std::function<void(const Object& arguments, const Reply& reply)>;

  void addMethod(const QString& selector, Method method) { m_methods[selector] = std::move(method); }
  const Method* method(const QString& selector) const {
    const auto it = m_methods.find(selector);
    return it == m_methods.end() ? nullptr : &it->second;
  }

 private:
  std::map<QString, Method> m_methods;
};

}  // namespace xpc
