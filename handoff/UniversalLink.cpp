/*
 * Builds and reads the https links that name a merge, a history or a diff, and answers which
 * repository or file a URL is about. The first path component of a link is its kind and the rest
 * is a path: the file for merge and history, whose repository travels in the "repo" item, but the
 * repository itself for diff. Links are built through one query encoder with one validity check,
 * and queries are read back by one parser. The request functions at the end also accept session
 * folders and look for their metadata files before they consider links.
 */
#include "handoff/UniversalLink.h"

#include "handoff/DiffToolMetaData.h"
#include "handoff/HistoryMetaData.h"
#include "handoff/MergeToolMetaData.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

const QString kScheme = QStringLiteral("https");

QString host() { return QString::fromLatin1(kUniversalLinkHost); }

// Everything but the unreserved characters and "/" is escaped, so that "&",
// "=", "#", "+" and "%" in a name or value survive the round trip.
QByteArray encodeQueryPart(const QString& text) { return QUrl::toPercentEncoding(text, "/"); }

QString encodeQuery(const std::vector<UrlQueryItem>& items) {
  QByteArray query;
  for (const UrlQueryItem& item : items) {
    if (!query.isEmpty()) query += '&';
    query += encodeQueryPart(item.name);
    // An item without a value is written without "=", so that reading can tell an absent value
    // from an empty one.
    if (item.value) query += '=' + encodeQueryPart(*item.value);
  }
  return QString::fromLatin1(query);
}

std::optional<QUrl> withQuery(QUrl url, const std::vector<UrlQueryItem>& items) {
  // The query is already escaped, so StrictMode can take it as it stands.
  url.setQuery(encodeQuery(items), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

// When a name occurs twice the first item wins, as in diffLinkComponents().
const UrlQueryItem* firstItem(const std::vector<UrlQueryItem>& items, const QString& name) {
  for (const UrlQueryItem& item : items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// The index of a "path_" item below `limit`: the name is "path_" and the
// index written as QString::number writes it (no sign, no leading zero).
std::optional<size_t> pathItemIndex(const QString& name, size_t limit) {
  const QLatin1String prefix("path_");
  if (!name.startsWith(prefix)) return std::nullopt;
  const QStringView digits = QStringView(name).mid(prefix.size());
  // Eighteen digits stay below 10^18, so the sum below cannot overflow a 64-bit size_t. "path_12"
  // gives 12, while "path_" and "path_01" are refused here and "path_+1" in the loop.
  if (digits.isEmpty() || digits.size() > 18 || (digits.size() > 1 && digits.front() == QLatin1Char('0'))) {
    return std::nullopt;
  }
  size_t index = 0;
  for (const QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    index = index * 10 + size_t(c.unicode() - '0');
  }
  // The caller uses the index on a vector of `limit` slots, so this check keeps it in range.
  if (index >= limit) return std::nullopt;
  return index;
}

// A lone "/" is kept, so the root does not turn into an empty path.
QString withoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

QUrl resolvedFileUrl(const QString& path) {
  // canonicalFilePath() is empty for a path that does not exist; the path is then used as given.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return platform::fileUrl(canonical.isEmpty() ? path : canonical);
}

// Links resolved in the folders only: a file to merge that is a link is
// merged as itself, never as its target.
QUrl folderResolvedFileUrl(const QString& path) {
  const QFileInfo file(path);
  // With /a a link to /b, "/a/x" becomes "/b/x", even when x is itself a link.
  const QString folder = QFileInfo(file.path()).canonicalFilePath();
  if (folder.isEmpty()) return platform::fileUrl(path);
  return platform::fileUrl(QDir(folder).filePath(file.fileName()));
}

QString folderFile(const QUrl& url, const char* name) {
  return url.path(QUrl::FullyDecoded) + QLatin1Char('/') + QLatin1String(name);
}

// A missing file and one that cannot be decoded both give an absent result, so callers treat the
// URL as no session folder of this type and go on.
template <class Metadata>
std::optional<Metadata> readMetadata(const QUrl& url, const char* fileName) {
  if (!QFileInfo(folderFile(url, fileName)).isFile()) return std::nullopt;
  return Metadata::tryLoad(url);
}

}  // namespace

std::optional<std::vector<UrlQueryItem>> urlQueryItems(const QUrl& url) {
  // A URL that ends in a bare "?" does have a query, an empty one, and gives an empty list rather
  // than an absent one.
  if (!url.isValid() || !url.hasQuery()) return std::nullopt;
  std::vector<UrlQueryItem> items;
  const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
  // Splitting comes before decoding: decoded first, a "%26" inside a value would become "&" and
  // cut the item in two.
  for (const QByteArray& part : query.split('&')) {
    if (part.isEmpty()) continue;
    // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
    const qsizetype equals = part.indexOf('=');
    UrlQueryItem item;
    item.name = QUrl::fromPercentEncoding(equals < 0 ? part : part.left(equals));
    if (equals >= 0) item.value = QUrl::fromPercentEncoding(part.mid(equals + 1));
    items.push_back(std::move(item));
  }
  return items;
}

QUrl universalLinkComponents(const QString& kind, const QString& path) {
  QUrl url;
  url.setScheme(kScheme);
  url.setHost(host());
  // DecodedMode takes the path literally, so a "%" in a file name stays a "%". An absolute path
  // leaves a double slash, as in "/merge//work/a.txt", which universalLinkPath() drops again.
  url.setPath(QLatin1Char('/') + kind + QLatin1Char('/') + path, QUrl::DecodedMode);
  return url;
}

std::optional<QUrl> universalLink(const QString& kind, const QString& path, const QUrl& repository) {
  return universalLink(kind, path, withoutTrailingSlash(repository.path(QUrl::FullyDecoded)));
}

// The path is written as given; the overload taking a URL strips trailing slashes first.
std::optional<QUrl> universalLink(const QString& kind, const QString& path, const QString& repositoryPath) {
  return withQuery(universalLinkComponents(kind, path), {{QStringLiteral("repo"), repositoryPath}});
}

std::optional<QUrl> mergeLink(const QString& path, const QUrl& repository) {
  return universalLink(QStringLiteral("merge"), path, repository);
}
std::optional<QUrl> mergeLink(const QString& path, const QString& repositoryPath) {
  return universalLink(QStringLiteral("merge"), path, repositoryPath);
}
std::optional<QUrl> historyLink(const QString& path, const QUrl& repository) {
  return universalLink(QStringLiteral("history"), path, repository);
}
std::optional<QUrl> historyLink(const QString& path, const QString& repositoryPath) {
  return universalLink(QStringLiteral("history"), path, repositoryPath);
}

std::optional<QUrl> diffLink(const QString& repository, const std::optional<QString>& revspecA,
                             const std::optional<QString>& revspecB, const QStringList& paths,
                             bool separated) {
  // Both revspec items are written even when absent. Revision "HEAD" for A, none for B, one path
  // "a.txt" and `separated` give "revspecA=HEAD&revspecB&path_0=a.txt&separated".
  std::vector<UrlQueryItem> items{{QStringLiteral("revspecA"), revspecA},
                                  {QStringLiteral("revspecB"), revspecB}};
  // The numbers must run from 0 without a gap, because the reader stops at the first one missing.
  for (qsizetype i = 0; i < paths.size(); ++i) {
    items.push_back({QStringLiteral("path_") + QString::number(i), paths[i]});
  }
  if (separated) items.push_back({QStringLiteral("separated"), std::nullopt});
  return withQuery(universalLinkComponents(QStringLiteral("diff"), repository), items);
}

std::optional<QUrl> universalLinkForMetadata(const QString& kind, const QString& repo, const QString& file) {
  // A relative repository is resolved against the current folder of this process: in /work/tool,
  // "../app/" becomes "/work/app". The file is passed on unchanged.
  const QString repository = withoutTrailingSlash(QDir::cleanPath(QDir::current().absoluteFilePath(repo)));
  return universalLink(kind, file, repository);
}

std::optional<QUrl> universalLink(const MergeToolMetaData& metadata) {
  return universalLinkForMetadata(QStringLiteral("merge"), metadata.repo(), metadata.fileToMerge());
}

std::optional<QUrl> universalLink(const HistoryMetaData& metadata) {
  return universalLinkForMetadata(QStringLiteral("history"), metadata.repo(), metadata.historyFile());
}

// The folder itself is the answer whenever no link can be made, so the caller always has a URL to
// use.
QUrl mergeLinkForSessionFolder(const QUrl& folder) {
  const auto metadata = readMetadata<MergeToolMetaData>(folder, ".vantry-mergetool");
  if (!metadata) return folder;
  return universalLink(*metadata).value_or(folder);
}

bool isUniversalLink(const QUrl& url) { return url.scheme() == kScheme && url.host() == host(); }

bool isUniversalLink(const QUrl& url, const QString& kind) {
  if (!isUniversalLink(url)) return false;
  const QStringList components = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // The whole component must match: "/merger/a" is not a merge link.
  return !components.isEmpty() && components.first() == kind;
}

bool isMergeLink(const QUrl& url) { return isUniversalLink(url, QStringLiteral("merge")); }
bool isDiffLink(const QUrl& url) { return isUniversalLink(url, QStringLiteral("diff")); }
bool isHistoryLink(const QUrl& url) { return isUniversalLink(url, QStringLiteral("history")); }

// "/merge//work/a.txt" and "/merge/work/a.txt" both give "/work/a.txt", and a link with nothing
// after its kind gives "/".
QString universalLinkPath(const QUrl& url) {
  QStringList components = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (!components.isEmpty()) components.removeFirst();
  return QLatin1Char('/') + components.join(QLatin1Char('/'));
}

std::optional<UniversalLinkComponents> parseUniversalLink(const QUrl& url, const QString& kind) {
  if (!isUniversalLink(url, kind)) return std::nullopt;
  const auto items = urlQueryItems(url);
  if (!items) return std::nullopt;
  const UrlQueryItem* repo = firstItem(*items, QStringLiteral("repo"));
  // "repo" without "=" has no value and counts as missing.
  if (!repo || !repo->value) return std::nullopt;
  return UniversalLinkComponents{platform::fileUrl(universalLinkPath(url)), platform::fileUrl(*repo->value)};
}

std::optional<UniversalLinkComponents> mergeLinkComponents(const QUrl& url) {
  return parseUniversalLink(url, QStringLiteral("merge"));
}

std::optional<UniversalLinkComponents> historyLinkComponents(const QUrl& url) {
  return parseUniversalLink(url, QStringLiteral("history"));
}

std::optional<DiffLinkComponents> diffLinkComponents(const QUrl& url) {
  if (!isDiffLink(url)) return std::nullopt;
  DiffLinkComponents result{platform::fileUrl(universalLinkPath(url)), std::nullopt, std::nullopt, {}};
  const auto items = urlQueryItems(url);
  // A diff link without a query is still valid: it names a repository with no revisions and no
  // paths.
  if (!items) return result;
  // One pass over the items, keeping the first of each name, so that a link
  // with many paths is read in linear time. The numbering stops at the first
  // gap, so no index beyond the number of items can be reached.
  const UrlQueryItem* revspecA = nullptr;
  const UrlQueryItem* revspecB = nullptr;
  std::vector<const UrlQueryItem*> paths(items->size(), nullptr);
  for (const UrlQueryItem& item : *items) {
    if (item.name == QLatin1String("revspecA")) {
      if (!revspecA) revspecA = &item;
    } else if (item.name == QLatin1String("revspecB")) {
      if (!revspecB) revspecB = &item;
    } else if (item.name == QLatin1String("separated")) {
      result.separated = true;
    } else if (const auto index = pathItemIndex(item.name, paths.size())) {
      if (!paths[*index]) paths[*index] = &item;
    }
  }
  // A revspec written without "=" ends up absent, the same as one that is not in the link.
  if (revspecA) result.revspecA = revspecA->value;
  if (revspecB) result.revspecB = revspecB->value;
  // The slots put the paths in numeric order whatever their order in the link. Given just path_1,
  // path_0 and path_3 there are three slots, so path_3 is ignored and the result is path 0, then
  // path 1.
  for (const UrlQueryItem* item : paths) {
    if (!item) break;
    // A path item without a value becomes an empty string, so the later paths keep their
    // positions.
    result.paths.append(item->value.value_or(QString()));
  }
  return result;
}

// The first matching case answers, and a URL that matches none is returned unchanged as the
// repository. The result is absent only for a merge or history link without a usable "repo" item.
std::optional<QUrl> repositoryURLForRequest(const QUrl& url) {
  if (const auto difftool = readMetadata<DiffToolMetaData>(url, ".vantry-difftool")) {
    return resolvedFileUrl(difftool->repo());
  }
  if (const auto mergetool = readMetadata<MergeToolMetaData>(url, ".vantry-mergetool")) {
    return resolvedFileUrl(mergetool->repo());
  }
  if (isDiffLink(url)) return platform::fileUrl(universalLinkPath(url));
  if (isMergeLink(url)) {
    const auto components = mergeLinkComponents(url);
    // Returning here keeps an incomplete link from reaching the last line and being taken for a
    // repository.
    if (!components) return std::nullopt;
    return components->repository;
  }
  if (isHistoryLink(url)) {
    const auto components = historyLinkComponents(url);
    if (!components) return std::nullopt;
    return components->repository;
  }
  if (url.scheme().compare(QLatin1String("repo"), Qt::CaseInsensitive) == 0) {
    return platform::fileUrl(url.path(QUrl::FullyDecoded));
  }
  return url;
}

// For a merge session, and for merge and history links, the answer is the file rather than the
// repository. A difftool session folder has no case here and comes out as its own path through the
// last line.
QUrl documentRepositoryURL(const QUrl& url) {
  if (const auto mergetool = readMetadata<MergeToolMetaData>(url, ".vantry-mergetool")) {
    return folderResolvedFileUrl(mergetool->fileToMerge());
  }
  if (isMergeLink(url) || isHistoryLink(url)) {
    // Without a usable "repo" item the link names no document; its carried
    // path is still the file it is about.
    return platform::fileUrl(universalLinkPath(url));
  }
  if (isDiffLink(url)) return platform::fileUrl(universalLinkPath(url));
  return platform::fileUrl(url.path(QUrl::FullyDecoded));
}

}  // namespace vantry
