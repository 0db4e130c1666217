/*
 * Sorts a batch in one pass that keeps the order of the input within each list.
 */
#include "app/shell/OpenBatch.h"

#include "app/documents/DocumentController.h"
#include "handoff/UniversalLink.h"

namespace vantry::app {

OpenBatch OpenBatch::sort(const QList<QUrl>& urls) {
  OpenBatch batch;
  for (const QUrl& url : urls) {
    if (isUniversalLink(url)) {
      batch.universalLinks.append(url);
      continue;
    }
    // Plain files go into both lists, so `rest` stays complete.
    if (DocumentController::isPlainFile(url)) batch.plainFiles.append(url);
    batch.rest.append(url);
  }
  return batch;
}

}  // namespace vantry::app
