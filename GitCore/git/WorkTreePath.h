#pragma once

#include <QString>

#include <optional>

namespace vantry {

class Repository;

// The absolute location of `path` (relative to the working tree of
// `repository`), or none when it would lie outside that tree: an absolute
// path, a ".." component, a ".git" component, or a folder on the way that
// resolves (through a symbolic link) outside the tree. The last component
// itself may be a symbolic link; it is not followed.
std::optional<QString> workTreeLocation(const Repository& repository, const QString& path);

}  // namespace vantry
