/*
 * Ties one search category to an index database: most members pass their call on with the category
 * filled in, while flushing and bulk writing carry none and so address the database as a whole.
 * Opening deletes unusable files and tries once more before giving up. The functions at the end
 * build the document URLs, and commitIDs() and searchResults() take them apart again, so the two
 * sides have to change together.
 */
#include "GitKit/search/SearchIndex.h"

#include "GitCore/git/Commit.h"
#include "GitKit/search/AddedFileFinder.h"
#include "GitKit/search/IndexSearch.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "Utilities/Logging.h"

#include <algorithm>
#include <string_view>

namespace vantry {

namespace {

// Null stands for both failures, a file that does not open and a category that cannot be prepared.
// In the second case the reference taken here is dropped on return, before make() deletes the
// files.
std::shared_ptr<IndexDatabase> openCategory(const QString& path, SearchCategory category) {
  std::shared_ptr<IndexDatabase> database = IndexDatabase::open(path);
  if (!database || !database->prepareCategory(category)) return nullptr;
  return database;
}

}  // namespace

std::shared_ptr<SearchIndex> SearchIndex::make(const QUrl& repositoryURL, SearchCategory category) {
  const std::optional<QString> folder = preparedIndexFolder(repositoryURL);
  if (!folder) return nullptr;
  const QString path = indexDatabasePath(*folder);
  std::shared_ptr<IndexDatabase> database = openCategory(path, category);
  if (!database) {
    // The other categories of the file go with it, and so does the state:
    // the indexer starts again from an empty index. A link or a pipe in the
    // file's place goes as itself; a folder there stays, and so does the
    // fault.
    IndexDatabase::closeBeforeDeletion(path);
    // Keeps the folder itself, which the second attempt needs to create its file in.
    removeIndexFiles(*folder);
    database = openCategory(path, category);
    if (!database) {
      logError(nullptr, "commit search goes on without an index: %@ cannot be used", path);
      return nullptr;
    }
    logError(nullptr, "the search index %@ could not be used and was made anew", path);
  }
  // The constructor is private, out of reach of std::make_shared.
  return std::shared_ptr<SearchIndex>(new SearchIndex(std::move(database), category));
}

SearchIndex::SearchIndex(std::shared_ptr<IndexDatabase> database, SearchCategory category)
    : m_database(std::move(database)), m_category(category) {}

bool SearchIndex::addDocument(const QString& url, const QString& text, bool replace, qint64 time) {
  return m_database->addDocument(m_category, url, text, replace, time);
}

int SearchIndex::addDocuments(const std::vector<IndexDatabase::Document>& documents, bool replace) {
  return m_database->addDocuments(m_category, documents, replace);
}

bool SearchIndex::containsDocument(const QString& url) const {
  return m_database->containsDocument(m_category, url);
}

std::vector<OID> SearchIndex::commitIDs() const {
  std::vector<OID> ids;
  constexpr std::string_view scheme = "sha://";
  for (const QByteArray& url : m_database->documentURLs(m_category)) {
    const std::string_view text(url.constData(), size_t(url.size()));
    if (!text.starts_with(scheme)) continue;
    // An id that does not parse is skipped like a foreign scheme, so one odd row does not spoil
    // the list.
    if (std::optional<OID> oid = OID::fromHex(text.substr(scheme.size()))) ids.push_back(*oid);
  }
  // The indexer's pass looks commits up in this list by binary search, which needs the order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool SearchIndex::removeDocument(const QString& url) { return m_database->removeDocument(m_category, url); }

int SearchIndex::removeAdditions(const std::vector<IndexDatabase::Document>& additions) {
  return m_database->removeAdditions(m_category, additions);
}

void SearchIndex::flush() { m_database->flush(); }

void SearchIndex::beginBulkWrite() { m_database->beginBulkWrite(); }

void SearchIndex::endBulkWrite() { m_database->endBulkWrite(); }

std::shared_ptr<IndexSearch> SearchIndex::makeSearch(const QString& translatedQuery) const {
  // The search takes its own share of the database, so it can outlive this object.
  return std::make_shared<IndexSearch>(m_database, m_category, indexQuery(translatedQuery));
}

QString searchDocumentURL(const OID& oid) { return QStringLiteral("sha://") + oid.rawValue(); }

QString searchDocumentURL(const Commit& commit) { return searchDocumentURL(commit.oid()); }

QString fileDocumentURL(const SearchFileRep& file) {
  // The folder keeps its slashes; a name is one path segment.
  const QByteArray parent = QUrl::toPercentEncoding(file.parent, "/");
  // With no exception for the slash here, one in a name would become %2F. Encoding also keeps a #
  // from starting a fragment: parent "/src" and name "a#b.txt" give "rel:/src/a%23b.txt", which
  // searchResults() reads back as "src/a#b.txt".
  const QByteArray name = QUrl::toPercentEncoding(file.name);
  return QStringLiteral("rel:") + QString::fromLatin1(parent) + QLatin1Char('/') + QString::fromLatin1(name);
}

std::vector<SearchResult> searchResults(const std::vector<IndexDatabase::Hit>& hits,
                                        SearchCategory category) {
  std::vector<SearchResult> results;
  results.reserve(hits.size());
  for (const IndexDatabase::Hit& hit : hits) {
    if (category == SearchCategory::message) {
      // Read by hand: QUrl takes a host of decimal digits for an IPv4 address.
      const qsizetype start = hit.url.indexOf(QStringLiteral("://"));
      if (start < 0) continue;
      const QString host = hit.url.mid(start + 3).section(QLatin1Char('/'), 0, 0);
      if (host.isEmpty()) continue;
      results.push_back({host.toLower(), hit.score});
    } else {
      const QString path = QUrl(hit.url).path();
      // An empty path or a lone slash names no file. A message URL ends here too, having no path
      // after its id, so the category has to be the one the hits came from.
      if (path.size() < 2) continue;
      results.push_back({path.mid(1), hit.score});
    }
  }
  return results;
}

}  // namespace vantry
