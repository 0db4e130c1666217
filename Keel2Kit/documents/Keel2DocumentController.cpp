#include "Keel2Kit/documents/Keel2DocumentController.h"

#include "GitKit/document/RepositoryDocument.h"
#include "platform/DispatchQueue.h"

#include <QFileInfo>

#include <algorithm>

namespace vantry {

QString Keel2DocumentController::typeForContents(const QUrl& url) const {
  if (url.isLocalFile()) {
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir()) {
      if (QFileInfo::exists(path + QLatin1Char('/') + kDifftoolMarker)) return kDifftoolTypeName;
      if (QFileInfo::exists(path + QLatin1Char('/') + kMergetoolMarker)) return kMergeTypeName;
    }
  }
  return platform::ui::DocumentController::typeForContents(url);
}

void Keel2DocumentController::addDocument(std::shared_ptr<platform::ui::Document> document) {
  platform::ui::Document* added = document.get();
  const bool wasOpen =
      std::ranges::any_of(documents(), [&](const auto& held) { return held.get() == added; });
  // A repository document opens its repository before it joins the list and
  // before its windows are made; one that cannot is shown its error and
  // closed, and never joins.
  if (auto* repositoryDocument = qobject_cast<RepositoryDocument*>(added); repositoryDocument && !wasOpen) {
    try {
      const QUrl url = repositoryDocument->fileUrl();
      repositoryDocument->openRepositoryIfNeeded(url.isEmpty() ? std::nullopt : std::optional(url), false,
                                                 false);
    } catch (...) {
      repositoryDocument->presentError(std::current_exception());
      platform::DispatchQueue::main().async([document] { document->close(); });
      return;
    }
  }
  platform::ui::DocumentController::addDocument(std::move(document));
  if (!wasOpen) Q_EMIT didOpenDocument(added);
}

void Keel2DocumentController::removeDocument(platform::ui::Document* document) {
  const std::size_t before = documents().size();
  platform::ui::DocumentController::removeDocument(document);
  if (documents().size() < before && documents().empty()) Q_EMIT allDocumentsDidClose();
}

bool isRepoSchemeUrl(const QUrl& url) {
  return url.scheme().compare(QLatin1String("repo"), Qt::CaseInsensitive) == 0;
}

}  // namespace vantry
