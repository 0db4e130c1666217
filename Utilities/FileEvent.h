#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantry {

// One change reported by the file-system watcher.
class FileEvent {
 public:
  FileEvent(std::optional<QString> path, std::uint32_t flag, std::uint64_t id)
      : eventPath(std::move(path)), eventFlag(flag), eventId(id) {}

  std::optional<QString> eventPath;
  std::optional<std::uint32_t> eventFlag;  // platform::FileEventFlag bits
  std::optional<std::uint64_t> eventId;
};

}  // namespace vantry
