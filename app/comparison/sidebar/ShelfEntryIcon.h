#pragma once

#include "app/shelf/ShelfEntry.h"

#include <QIcon>

namespace vantry::app {

// The icon of an entry: a plain text document for a clipping; for a file,
// the icon of its type as the file itself shows it, or as its name suggests
// when the file is gone, or a generic document. Never null.
QIcon shelfEntryIcon(const ShelfEntry& entry);

}  // namespace vantry::app
