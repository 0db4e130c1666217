#pragma once

#include "GitKit/search/IndexDatabase.h"
#include "GitKit/search/SearchCategory.h"
#include "GitKit/search/SearchResult.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Commit;
class IndexSearch;
class OID;
struct SearchFileRep;

// One category's index in the repository's index file
// (<index folder>/skindex). Shared by the manager, the indexer and the
// fetchers; used from their threads at once (the database serialises).
class SearchIndex {
 public:
  // Opens the category's index, creating folder, file and tables as needed
  // (preparedIndexFolder(): never through a link). When the file cannot be
  // used (damaged, or no regular file) it, its companions and
  // "index-state" beside it are deleted, a folder in the place of one of
  // them excepted, and the index is made once more; one log line says so.
  // Null, with one log line, when that fails too; null without an index
  // folder.
  static std::shared_ptr<SearchIndex> make(const QUrl& repositoryURL, SearchCategory category);

  SearchCategory category() const { return m_category; }
  const std::shared_ptr<IndexDatabase>& database() const { return m_database; }

  bool addDocument(const QString& url, const QString& text, bool replace, qint64 time = 0);
  int addDocuments(const std::vector<IndexDatabase::Document>& documents, bool replace);
  bool containsDocument(const QString& url) const;
  // The commits whose documents ("sha://" and the id) the index holds,
  // sorted, read at once.
  std::vector<OID> commitIDs() const;
  bool removeDocument(const QString& url);
  // IndexDatabase::removeAdditions() in the category.
  int removeAdditions(const std::vector<IndexDatabase::Document>& additions);
  void flush();
  // IndexDatabase::beginBulkWrite() and endBulkWrite() of the index's file.
  void beginBulkWrite();
  void endBulkWrite();
  // A search for a translated query (SearchQuery.h); one that cannot be
  // read finds nothing.
  std::shared_ptr<IndexSearch> makeSearch(const QString& translatedQuery) const;

 private:
  SearchIndex(std::shared_ptr<IndexDatabase> database, SearchCategory category);

  std::shared_ptr<IndexDatabase> m_database;
  SearchCategory m_category;
};

// "sha://" and the commit id: the document of a commit in the message index.
QString searchDocumentURL(const OID& oid);
QString searchDocumentURL(const Commit& commit);
// "rel:" and the entry's folder and name, each percent-encoded as a path:
// the document of an added file in the file index, whose URL path is the
// repository-relative path after a slash.
QString fileDocumentURL(const SearchFileRep& file);

// Hits as results of `category`: the URL's host (a commit id) for messages,
// its path without the leading slash otherwise; hits that give none are
// left out. The order stays.
std::vector<SearchResult> searchResults(const std::vector<IndexDatabase::Hit>& hits, SearchCategory category);

}  // namespace vantry
