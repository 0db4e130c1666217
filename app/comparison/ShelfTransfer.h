#pragma once

#include "app/comparison/ShelfEntry.h"

#include <QList>

class QMimeData;

namespace vantry::app {

class ComparisonDocument;

// What a drop or a paste offers as shelf entries: its local files, or when
// it offers none, its plain text as a clipping. Links to anything but a
// local file are never taken (nor fetched).
QList<ShelfEntry> shelfEntries(const QMimeData& data);
bool offersShelfEntries(const QMimeData& data);

enum class ComparisonSide { a, b };

// Adds what `data` offers to the document's shelf. With a side, the first
// entry becomes that side's; every file is added to the shelf, a clipping
// only with a side or when it is all there is. The shelf's reaction runs
// once all of it is in place. False when nothing was offered.
bool addShelfEntries(const QMimeData& data, std::optional<ComparisonSide> side, ComparisonDocument& document);

}  // namespace vantry::app
