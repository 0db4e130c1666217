#pragma once

#include "GitKit/search/SearchCategory.h"
#include "GitKit/search/SearchQuery.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantry {

// The one SQLite connection to one index file ("skindex"), shared by every
// index of that file so that the file has one writer. Each category has a
// table of document URLs and an FTS5 trigram table of their texts, joined
// by row id. Each document keeps the time of its commit, by which hits of
// equal rank come newest first, and the commits that added it. Additions collect in a transaction that
// flush() commits.
//
// Thread-safe: every call takes the connection's lock. After close() every
// call fails quietly (nothing found, nothing added).
class IndexDatabase {
 public:
  // The open connection of `path`, or a new one; null when the file cannot
  // be opened as an index (for example when it is damaged), when it is no
  // regular file (a link, a pipe, a device, a folder), or when its path
  // holds a link.
  static std::shared_ptr<IndexDatabase> open(const QString& path);
  // Closes the connection of `path`, if one is open, for all its holders;
  // the next open() makes a new one, once no close of the file runs.
  static void close(const QString& path);
  // close(), then waits until no connection of `path` is closing on another
  // thread (its last holder gone there, or a close() running), so that the
  // file can be deleted: a close deletes the write-ahead log by its name,
  // which would be the log of a file made anew in its place.
  static void closeBeforeDeletion(const QString& path);

  ~IndexDatabase();
  IndexDatabase(const IndexDatabase&) = delete;
  IndexDatabase& operator=(const IndexDatabase&) = delete;

  const QString& path() const { return m_path; }

  // Makes the category's tables; false when the file refuses them.
  bool prepareCategory(SearchCategory category);
  // With `replace` false the addition is counted, with its time, and an
  // existing document keeps its text and takes the newer of the two times.
  // `time`: the commit's time, seconds since the epoch.
  bool addDocument(SearchCategory category, const QString& url, const QString& text, bool replace,
                   qint64 time = 0);
  struct Document {
    QString url;
    QString text;
    qint64 time = 0;
  };
  // addDocument() for each in order, under one lock; answers how many held.
  int addDocuments(SearchCategory category, const std::vector<Document>& documents, bool replace);
  bool containsDocument(SearchCategory category, const QString& url);
  // The URL of every document of the category, as UTF-8, in no particular
  // order: one read for a caller that would otherwise ask about many
  // documents one at a time.
  std::vector<QByteArray> documentURLs(SearchCategory category);
  bool removeDocument(SearchCategory category, const QString& url);
  // Takes back one addition of each document's URL with its time (the text
  // is not read): a document without additions left goes, one with some
  // takes the newest of their times; a document that was replaced has none.
  // Answers how many held.
  int removeAdditions(SearchCategory category, const std::vector<Document>& additions);
  // Every document of every prepared category, and the tips.
  bool removeAllDocuments();

  // Where walks of the history started, as the ids of their starting
  // points: `whole` for the walk that last reached its end, whose every
  // commit the indexes hold; the others for walks that started since and
  // may have added some of theirs. Written with the additions, so that a
  // flush makes both lasting at once.
  struct Tip {
    QString id;
    bool whole = false;
    friend bool operator==(const Tip&, const Tip&) = default;
  };
  std::vector<Tip> tips();
  // Adds the starts of a walk that begins, leaving the tips it already has.
  bool addStartedTips(const std::vector<QString>& ids);
  // The starts of a walk that reached its end, in place of every tip.
  bool replaceTips(const std::vector<QString>& ids);
  void flush();
  // A long run of additions: until endBulkWrite() the text tables write
  // their parts without merging them on the way (SQLite still merges a level
  // that grows past its crisis bound) and the connection keeps a larger,
  // still bounded, page cache, so that most pages are written once.
  // endBulkWrite() commits, merges as usual again for later additions, and
  // gives the cache's memory back. Searches find the same either way.
  void beginBulkWrite();
  void endBulkWrite();

  struct Hit {
    QString url;
    float score = 0;
  };
  // Up to `limit` hits from `offset`, best first; hits of equal rank, and
  // every hit of a query without one (a short term's containment, a
  // condition), newest first by their documents' time, then in the order
  // they were added. A query the index cannot parse, or an interrupted
  // one, gives none, with `failed` set for the first (and a log line).
  std::vector<Hit> search(SearchCategory category, const IndexQuery& query, int limit, int offset,
                          const std::atomic<bool>* interrupt, bool* failed);

 private:
  IndexDatabase(QString path, sqlite3* database);
  void closeLocked();
  bool execute(const char* sql);
  // How many parts of a level each text table merges into one as it writes.
  void setAutomerge(int parts);
  bool beginWrite();
  // Under the lock, within a write: the tips, marked as a whole pass's or not.
  bool insertTips(const std::vector<QString>& ids, bool whole);
  // Prepared on first use and kept until the connection closes; null when
  // it cannot be prepared (a category without its tables).
  sqlite3_stmt* keptStatement(const QByteArray& sql);
  bool addDocumentLocked(SearchCategory category, const Document& document, bool replace);
  bool addAddition(SearchCategory category, qint64 id, qint64 time);
  bool removeDocumentLocked(SearchCategory category, const QString& url);
  bool removeDocumentLocked(SearchCategory category, qint64 id);
  bool removeAdditionLocked(SearchCategory category, const Document& addition);

  const QString m_path;
  // Listed by open(): its destructor takes it off the list.
  bool m_listed = false;
  std::mutex m_mutex;
  sqlite3* m_database;
  bool m_inTransaction = false;
  bool m_inBulkWrite = false;
  std::map<QByteArray, sqlite3_stmt*> m_statements;
  std::vector<SearchCategory> m_categories;
};

}  // namespace vantry
