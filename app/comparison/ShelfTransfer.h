#pragma once

#include "app/comparison/ShelfEntry.h"

#include <QList>

class QMimeData;

namespace vantry::app {

class ComparisonDocument;

// What a drop or a paste offers as shelf entries: its local files, or when
// it offers none, its plain text as a clipping. A link to anything but a
// local file is never taken as a file (nor fetched).
QList<ShelfEntry> shelfEntries(const QMimeData& data);
// The files on this machine that `data` names, in its order.
QList<QUrl> localFileUrls(const QMimeData& data);
bool offersShelfEntries(const QMimeData& data);

enum class ComparisonSide { a, b };

// Adds what `data` offers to the document's shelf. With a side, the first
// entry becomes that side's; files are then all added to the shelf, whose
// empty side they may fill; a clipping put on a side changes nothing else.
// The shelf's reaction runs once all of it is in place. False when nothing
// was offered.
bool addShelfEntries(const QMimeData& data, std::optional<ComparisonSide> side, ComparisonDocument& document);

}  // namespace vantry::app
