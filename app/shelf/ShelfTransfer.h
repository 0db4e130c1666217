#pragma once

#include "app/shelf/ShelfEntry.h"

#include <QList>

#include <optional>

class QMimeData;

namespace vantry::app {

// What a drop or a paste offers as shelf entries: its local files, or when
// it offers none, its plain text as a clipping. A link to anything but a
// local file is never taken as a file (nor fetched).
QList<ShelfEntry> shelfEntries(const QMimeData& data);
// The files on this machine that `data` names, in its order.
QList<QUrl> localFileUrls(const QMimeData& data);
bool offersShelfEntries(const QMimeData& data);

enum class ComparisonSide { a, b };

}  // namespace vantry::app
