#pragma once

#include "GitCore/git/AvatarInfo.h"

#include <QImage>

#include <functional>
#include <optional>

namespace vantry {

// Initials placeholders for callers without an image view.
class AvatarPlaceholderGenerator {
 public:
  using Completion = std::function<void(const std::optional<QImage>&, const AnyAvatarInfo&)>;

  static AvatarPlaceholderGenerator& shared();

  // Calls `completion` with the known image at once; for initials not drawn
  // yet, first without an image and later, on the main thread, with it; for
  // a description without initials once, without an image.
  void placeholderImage(const AnyAvatarInfo& info, Completion completion);

 private:
  AvatarPlaceholderGenerator() = default;
};

}  // namespace vantry
