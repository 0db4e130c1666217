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
  // No request walks history or asks for merge bases, which a commit-graph
  // speeds; unread, it costs neither memory nor its checks at each opening,
  // and a service opens its repositories again after every rest.
  return RepositoryCache::repository(platform::fileUrl(path), false, false);
}

QString RequestRepository::describe(const std::exception& error) {
  if (const auto* libgit = dynamic_cast<const LibGitError*>(&error)) {
    if (libgit->message() && !libgit->message()->isEmpty()) return *libgit->message();
  }
  return QString::fromUtf8(error.what());
}

}  // namespace vantry
