#pragma once

#include "platform/Operation.h"

#include <QString>

#include <functional>

namespace vantry {

// One read of an avatar, known by the description's `avatarIdentifier`, so
// that a later read of the same avatar can wait for it.
class AvatarLoadOperation final : public platform::Operation {
 public:
  AvatarLoadOperation(QString token, std::function<void()> block)
      : m_token(std::move(token)), m_block(std::move(block)) {}

  const QString& token() const { return m_token; }
  void main() override { m_block(); }

 private:
  QString m_token;
  std::function<void()> m_block;
};

}  // namespace vantry
