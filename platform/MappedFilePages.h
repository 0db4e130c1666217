#pragma once

#include <QString>

namespace platform {

// Drops the resident pages of every read-only map this process holds of
// the file at `path`. Only for files nobody writes: a page read again comes
// back from the page cache, unchanged. Nothing happens when the file or
// the process's map list cannot be read.
void releaseMappedFilePages(const QString& path);

}  // namespace platform
