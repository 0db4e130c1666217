#include "app/shell/SearchIndexDeletion.h"

#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchManager.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "app/documents/DocumentController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantry::app {

void deleteSearchIndexes(const DocumentController& documents) {
  // Only the folder the search engine names, and never what a link there
  // points to: a link in its place goes, its target stays.
  if (const std::optional<QString> root = searchIndexRootDirectory()) {
    const QFileInfo folder(*root);
    if (folder.isSymLink())
      QFile::remove(*root);
    else if (folder.isAbsolute() && folder.isDir())
      QDir(*root).removeRecursively();
  }
  for (const auto& document : documents.documents()) {
    auto* repository = dynamic_cast<Keel2BaseRepoDocument*>(document.get());
    if (!repository) continue;
    if (const std::shared_ptr<SearchManager>& search = repository->searchManager()) search->rebuildIndex();
  }
}

}  // namespace vantry::app
