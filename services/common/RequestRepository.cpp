#include "services/common/RequestRepository.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryCache.h"
#include "platform/FileUrl.h"

#include <QUrl>

namespace vantry {

std::shared_ptr<Repository> RequestRepository::open(const QString& repositoryPath, bool asDirectory) {
  QString path = repositoryPath;
  if (asDirectory && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return RepositoryCache::repository(platform::fileUrl(path), false);
}

QString RequestRepository::describe(const std::exception& error) {
  if (const auto* libgit = dynamic_cast<const LibGitError*>(&error)) {
    if (libgit->message() && !libgit->message()->isEmpty()) return *libgit->message();
  }
  return QString::fromUtf8(error.what());
}

}  // namespace vantry
