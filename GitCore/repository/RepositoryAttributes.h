#pragma once

#include <QString>

#include <optional>

namespace vantry {

class Repository;

// Whether the working-tree file at `path` is binary, so that its conflict
// cannot be merged as text. A set "diff" attribute means text and an unset
// one binary; otherwise a "working-tree-encoding" attribute or a UTF-16 or
// UTF-32 byte-order mark means text, and a NUL byte in the first 8000 bytes
// means binary. A file that cannot be read, or a path leading outside the
// working tree, counts as text.
bool isBinary(const Repository& repository, const QString& path);

}  // namespace vantry
