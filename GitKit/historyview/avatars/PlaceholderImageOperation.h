#pragma once

#include "GitCore/git/AvatarInfo.h"
#include "platform/Operation.h"

#include <QImage>

#include <functional>
#include <memory>

namespace vantry {

// Draws the initials placeholder of one description, unless the table of
// named images has it already, and hands it to `handler` on the main thread.
class PlaceholderImageOperation final : public platform::Operation {
 public:
  using Handler = std::function<void(const QImage&, const std::shared_ptr<const AvatarInfo>&)>;

  explicit PlaceholderImageOperation(std::shared_ptr<const AvatarInfo> info) : m_info(std::move(info)) {}

  const std::shared_ptr<const AvatarInfo>& info() const { return m_info; }
  // Set before the operation is queued.
  void setHandler(Handler handler) { m_handler = std::move(handler); }

  void main() override;

 private:
  std::shared_ptr<const AvatarInfo> m_info;
  Handler m_handler;
};

}  // namespace vantry
