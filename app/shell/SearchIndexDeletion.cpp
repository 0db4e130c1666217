/*
 * Removes the search engine's whole index folder from disk, has open repositories rebuild their
 * indexes, and tells the user what went. The order matters: the folder is measured before it is
 * removed, the rebuilds are requested only after that, and the alert comes last because its text
 * depends on both the measured size and whether a rebuild is pending.
 */
#include "app/shell/SearchIndexDeletion.h"

#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchManager.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "app/documents/DocumentController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace vantry::app {

namespace {

platform::ui::Alert deletionAlert(const SearchIndexesSize& deleted, bool reindexing) {
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::informational;
  // Both values must be zero for this text; leftover bytes without an index still count as
  // something deleted.
  if (deleted.indexes == 0 && deleted.bytes == 0) {
    alert.messageText =
        platform::ui::L("search-indexes.deleted.none", "There were no search indexes to delete.");
  } else {
    alert.messageText = platform::ui::L("search-indexes.deleted.title", "Search Indexes Deleted");
    const QString freed = QLocale().formattedDataSize(deleted.bytes);
    alert.informativeText =
        deleted.indexes == 1
            ? platform::ui::L("search-indexes.deleted.one", "1 search index was deleted, freeing %1.")
                  .arg(freed)
            : platform::ui::L("search-indexes.deleted.many", "%1 search indexes were deleted, freeing %2.")
                  .arg(deleted.indexes)
                  .arg(freed);
  }
  if (reindexing) {
    const QString again =
        platform::ui::L("search-indexes.deleted.reindexing", "Open repositories index their history again.");
    // With nothing deleted, informativeText is still empty, so the sentence stands alone, without
    // a leading space.
    alert.informativeText = alert.informativeText.isEmpty() ? again : alert.informativeText + u' ' + again;
  }
  return alert;
}

}  // namespace

SearchIndexesSize deleteSearchIndexes(const DocumentController& documents) {
  SearchIndexesSize deleted;
  // Only the folder the search engine names, and never what a link there
  // points to: a link in its place goes, its target stays.
  if (const std::optional<QString> root = searchIndexRootDirectory()) {
    const QFileInfo folder(*root);
    if (folder.isSymLink()) {
      QFile::remove(*root);
    } else if (folder.isAbsolute() && folder.isDir()) {
      // Measured first, since after the removal nothing is left to count.
      deleted = measureSearchIndexes(*root);
      QDir(*root).removeRecursively();
    }
  }
  bool reindexing = false;
  for (const auto& document : documents.documents()) {
    // Documents of other kinds give null from the cast and are skipped.
    auto* repository = dynamic_cast<Keel2BaseRepoDocument*>(document.get());
    if (!repository) continue;
    if (const std::shared_ptr<SearchManager>& search = repository->searchManager()) {
      search->rebuildIndex();
      // One pending rebuild is enough for the alert to mention reindexing.
      reindexing = reindexing || search->isRebuildPending();
    }
  }
  platform::ui::AlertPresenter::current().present(deletionAlert(deleted, reindexing), nullptr, [](int) {});
  return deleted;
}

}  // namespace vantry::app
