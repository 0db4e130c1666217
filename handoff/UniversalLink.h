#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace vantry {

class HistoryMetaData;
class MergeToolMetaData;

// Links by which diff, merge and history requests travel between the
// processes: https URLs on the universal-link host whose path is "/", the
// kind, "/" and the carried path, with the kind's query items.
//
// Schemes and hosts are compared as URLs define them, without regard to
// case (QUrl keeps them in lower case).

inline constexpr char kUniversalLinkHost[] = "vantry.quendar.com";

struct UniversalLinkComponents {
  QUrl file;
  QUrl repository;
};

struct DiffLinkComponents {
  QUrl repository;
  std::optional<QString> revspecA;
  std::optional<QString> revspecB;
  QStringList paths;
  // The command line put "--" after the revisions: the paths are paths
  // whatever they name. Without it the words are told apart as git does.
  bool separated = false;
};

// Scheme, host and path "/" + kind + "/" + path; no query.
QUrl universalLinkComponents(const QString& kind, const QString& path);

std::optional<QUrl> universalLink(const QString& kind, const QString& path, const QUrl& repository);
std::optional<QUrl> universalLink(const QString& kind, const QString& path, const QString& repositoryPath);
std::optional<QUrl> mergeLink(const QString& path, const QUrl& repository);
std::optional<QUrl> mergeLink(const QString& path, const QString& repositoryPath);
std::optional<QUrl> historyLink(const QString& path, const QUrl& repository);
std::optional<QUrl> historyLink(const QString& path, const QString& repositoryPath);

// "revspecA" and "revspecB" always (bare when absent), then "path_0", ...,
// then a bare "separated" when `separated`.
std::optional<QUrl> diffLink(const QString& repository, const std::optional<QString>& revspecA,
                             const std::optional<QString>& revspecB, const QStringList& paths,
                             bool separated = false);

std::optional<QUrl> universalLink(const MergeToolMetaData& metadata);
std::optional<QUrl> universalLink(const HistoryMetaData& metadata);
// A link of `kind` for a metadata record's `repo` and file.
std::optional<QUrl> universalLinkForMetadata(const QString& kind, const QString& repo, const QString& file);

// The merge link of the folder's ".vantry-mergetool", or `folder` itself
// when that cannot be read.
QUrl mergeLinkForSessionFolder(const QUrl& folder);

bool isUniversalLink(const QUrl& url);
bool isUniversalLink(const QUrl& url, const QString& kind);
bool isMergeLink(const QUrl& url);
bool isDiffLink(const QUrl& url);
bool isHistoryLink(const QUrl& url);

// "/" followed by the path components after the kind.
QString universalLinkPath(const QUrl& url);

std::optional<UniversalLinkComponents> parseUniversalLink(const QUrl& url, const QString& kind);
std::optional<UniversalLinkComponents> mergeLinkComponents(const QUrl& url);
std::optional<UniversalLinkComponents> historyLinkComponents(const QUrl& url);
std::optional<DiffLinkComponents> diffLinkComponents(const QUrl& url);

// The repository a request (session folder, link or repository URL) is
// about; absent only for a merge or history link without a repository.
std::optional<QUrl> repositoryURLForRequest(const QUrl& url);
// The URL with which the document for a request is opened.
QUrl documentRepositoryURL(const QUrl& url);

// The query items of a URL in order, decoded; a bare name has no value.
struct UrlQueryItem {
  QString name;
  std::optional<QString> value;
};
std::optional<std::vector<UrlQueryItem>> urlQueryItems(const QUrl& url);

}  // namespace vantry
