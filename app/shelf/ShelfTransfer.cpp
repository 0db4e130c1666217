#include "app/shelf/ShelfTransfer.h"

#include <QMimeData>

namespace vantry::app {

QList<QUrl> localFileUrls(const QMimeData& data) {
  QList<QUrl> files;
  // A file URL with a host names another machine's file.
  for (const QUrl& url : data.urls())
    if (url.isLocalFile() && url.host().isEmpty() && !url.toLocalFile().isEmpty()) files.append(url);
  return files;
}

QList<ShelfEntry> shelfEntries(const QMimeData& data) {
  QList<ShelfEntry> entries;
  for (const QUrl& url : localFileUrls(data)) entries.append(ShelfEntry::file(url));
  // Links to anything else are left alone: only the plain text that came
  // with them, when there is one, is taken, as a clipping.
  if (entries.isEmpty() && data.hasFormat(QStringLiteral("text/plain")))
    entries.append(ShelfEntry::clipping(data.text()));
  return entries;
}

bool offersShelfEntries(const QMimeData& data) { return !shelfEntries(data).isEmpty(); }

}  // namespace vantry::app
