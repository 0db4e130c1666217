#include "GitKit/search/IndexDatabase.h"

#include "GitKit/search/SpreadTrigramTokenizer.h"
#include "Utilities/Logging.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>

#include <sqlite3.h>
#include <sys/stat.h>

namespace vantry {

namespace {

// A connection stays listed until it is closed, also while close() closes
// it and once its last holder has gone and it closes on that holder's
// thread: its close deletes the write-ahead log by its name, so that a file
// made anew in its place meanwhile would lose its log.
struct Registered {
  std::weak_ptr<IndexDatabase> database;
  const IndexDatabase* listed = nullptr;
  bool closing = false;
};
std::mutex s_registryMutex;
std::map<QString, Registered>& registry() {
  // Never destroyed, nor is the condition: a connection's last holder may be
  // work on the pool that outlives main().
  static auto* const databases = new std::map<QString, Registered>;
  return *databases;
}
// Signalled when a listed connection is closed.
std::condition_variable& closedCondition() {
  static auto* const condition = new std::condition_variable;
  return *condition;
}

// Under the registry's lock: until no listed connection of `path` is
// closing.
void waitWhileClosing(std::unique_lock<std::mutex>& lock, const QString& path) {
  closedCondition().wait(lock, [&] {
    const auto it = registry().find(path);
    return it == registry().end() || (!it->second.closing && !it->second.database.expired());
  });
}

// Takes the connection off the list once it is closed.
void unlist(const QString& path, const IndexDatabase* database) {
  {
    std::lock_guard lock(s_registryMutex);
    if (const auto it = registry().find(path); it != registry().end() && it->second.listed == database)
      registry().erase(it);
  }
  closedCondition().notify_all();
}

// The flag of the search running on this thread, read by the progress
// handler: a cancelled search stops inside a long statement, and work of
// other threads on the same connection is never interrupted.
thread_local const std::atomic<bool>* t_interrupt = nullptr;

int progressHandler(void*) { return t_interrupt && t_interrupt->load() ? 1 : 0; }

// SQLite's own defaults: the text tables merge their parts four at a time,
// and the page cache holds 2 MB.
constexpr int kAutomerge = 4;
constexpr char kCacheSize[] = "PRAGMA cache_size=-2000";
// During a long run of additions.
constexpr int kBulkAutomerge = 0;
constexpr char kBulkCacheSize[] = "PRAGMA cache_size=-16384";
// The pages of a new file, eight times SQLite's default: a first pass spent
// a seventh of its time on the b-tree and log work of the many small pages
// its text tables filled. Their leaves keep SQLite's size, several to a
// page, so that a search reads no more of them than before. A file made
// with other pages keeps them and reads the same.
constexpr char kPageSize[] = "PRAGMA page_size=32768";

// Table names come from the category enumeration only, never from input.
QByteArray documentsTable(SearchCategory category) {
  return (rawValue(category) + QStringLiteral("_documents")).toUtf8();
}
QByteArray textTable(SearchCategory category) {
  return (rawValue(category) + QStringLiteral("_text")).toUtf8();
}
// A row for each commit that added a document kept with `replace` false.
QByteArray additionsTable(SearchCategory category) {
  return (rawValue(category) + QStringLiteral("_additions")).toUtf8();
}
QByteArray timeIndex(SearchCategory category) {
  return (rawValue(category) + QStringLiteral("_documents_time")).toUtf8();
}

struct Statement {
  // Prepared for this one use.
  Statement(sqlite3* database, const QByteArray& sql) : owned(true) {
    if (database) sqlite3_prepare_v2(database, sql.constData(), int(sql.size()), &statement, nullptr);
  }
  // One of the connection's kept statements, reset when done with, so that
  // no read stays open between calls.
  explicit Statement(sqlite3_stmt* kept) : statement(kept), owned(false) {}
  ~Statement() {
    if (owned) {
      sqlite3_finalize(statement);
    } else if (statement) {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // The bytes stay with the statement until it is done with, so that SQLite
  // reads them in place instead of copying each text once more.
  void bind(int index, const QString& text) {
    bound.push_back(text.toUtf8());
    sqlite3_bind_text(statement, index, bound.back().constData(), int(bound.back().size()), SQLITE_STATIC);
  }
  void bind(int index, qint64 value) { sqlite3_bind_int64(statement, index, value); }
  explicit operator bool() const { return statement != nullptr; }
  sqlite3_stmt* statement = nullptr;
  const bool owned;
  std::vector<QByteArray> bound;
};

// SQLite's LIKE and lower() fold ASCII letters only: a short term outside
// ASCII ("ä", "éa", "Σ") would match its own case alone. The text is folded
// here as the term was folded by the caller, in every script alike.
constexpr char kContainsFunction[] = "vantry_folded_contains";

void foldedContains(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const auto* term = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
  if (!text || !term) {
    sqlite3_result_int(context, 0);
    return;
  }
  const QString folded = QString::fromUtf8(text, sqlite3_value_bytes(values[0])).toCaseFolded();
  sqlite3_result_int(context,
                     folded.contains(QString::fromUtf8(term, sqlite3_value_bytes(values[1]))) ? 1 : 0);
}

// The condition that `column` holds `term` in any case; the term is bound.
QByteArray containsSQL(const QByteArray& column, const QByteArray& placeholder) {
  return QByteArray(kContainsFunction) + "(" + column + ", " + placeholder + ")";
}

// The SQL of a condition on `text`, the category's text table: fixed words
// and placeholders only; the texts to bind go to `parameters` in order.
QByteArray conditionSQL(const IndexCondition& condition, const QByteArray& text, QStringList& parameters) {
  using Kind = IndexCondition::Kind;
  const auto placeholder = [&](const QString& value) {
    parameters.append(value);
    return "?" + QByteArray::number(parameters.size());
  };
  switch (condition.kind) {
    case Kind::matches:
      return text + ".rowid IN (SELECT rowid FROM " + text + " WHERE " + text + " MATCH " +
             placeholder(condition.text) + ")";
    case Kind::contains:
      return containsSQL(text + ".text", placeholder(condition.text.toCaseFolded()));
    case Kind::all:
    case Kind::any:
    case Kind::firstButNoOther:
      break;
  }
  const QByteArray joiner = condition.kind == Kind::all   ? " AND "
                            : condition.kind == Kind::any ? " OR "
                                                          : " AND NOT ";
  QList<QByteArray> operands;
  for (const IndexCondition& operand : condition.operands)
    operands.append(conditionSQL(operand, text, parameters));
  return "(" + operands.join(joiner) + ")";
}

}  // namespace

std::shared_ptr<IndexDatabase> IndexDatabase::open(const QString& path) {
  std::unique_lock lock(s_registryMutex);
  auto& databases = registry();
  waitWhileClosing(lock, path);
  if (auto it = databases.find(path); it != databases.end()) {
    if (auto database = it->second.database.lock()) return database;
  }
  // A regular file or none, to be made: SQLite would wait for ever on a
  // pipe and read a device. NOFOLLOW refuses a link anywhere in the path,
  // so that neither the file nor the journals SQLite names after the path
  // it resolves land outside the index folder.
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) == 0 ? !S_ISREG(status.st_mode) : errno != ENOENT)
    return nullptr;
  sqlite3* handle = nullptr;
  const int opened = sqlite3_open_v2(
      path.toUtf8().constData(), &handle,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (opened != SQLITE_OK) {
    sqlite3_close(handle);
    return nullptr;
  }
  std::shared_ptr<IndexDatabase> database(new IndexDatabase(path, handle));
  // Before the first read: a connection of the file that is still closing
  // on another thread (its last holder gone, its checkpoint running) makes
  // the file busy for a moment, and a busy file is no damaged one.
  sqlite3_busy_timeout(handle, 2000);
  if (sqlite3_create_function_v2(handle, kContainsFunction, 2,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                 foldedContains, nullptr, nullptr, nullptr) != SQLITE_OK ||
      !SpreadTrigramTokenizer::install(handle))
    return nullptr;
  // Reading the schema is the first read of the file: a damaged file fails here.
  // The page size holds only for a file that has none yet, so it comes
  // before the log, which gives the file its first page.
  if (!database->execute(kPageSize) || !database->execute("PRAGMA journal_mode=WAL") ||
      !database->execute("PRAGMA synchronous=NORMAL") ||
      !database->execute("SELECT count(*) FROM sqlite_schema") ||
      !database->execute("CREATE TABLE IF NOT EXISTS walk_tips(id TEXT PRIMARY KEY, whole INTEGER NOT NULL)"))
    return nullptr;
  sqlite3_progress_handler(handle, 1000, progressHandler, nullptr);
  databases[path] = {database, database.get()};
  database->m_listed = true;
  return database;
}

void IndexDatabase::close(const QString& path) {
  std::shared_ptr<IndexDatabase> database;
  {
    std::lock_guard lock(s_registryMutex);
    auto& databases = registry();
    if (auto it = databases.find(path); it != databases.end() && !it->second.closing) {
      database = it->second.database.lock();
      it->second.closing = database != nullptr;
    }
  }
  if (!database) return;
  {
    std::lock_guard lock(database->m_mutex);
    database->closeLocked();
  }
  unlist(path, database.get());
}

void IndexDatabase::closeBeforeDeletion(const QString& path) {
  close(path);
  std::unique_lock lock(s_registryMutex);
  waitWhileClosing(lock, path);
}

IndexDatabase::IndexDatabase(QString path, sqlite3* database)
    : m_path(std::move(path)), m_database(database) {}

IndexDatabase::~IndexDatabase() {
  {
    std::lock_guard lock(m_mutex);
    closeLocked();
  }
  // One that open() made and gave up was never listed, and goes while
  // open() holds the registry's lock.
  if (m_listed) unlist(m_path, this);
}

void IndexDatabase::closeLocked() {
  if (!m_database) return;
  for (const auto& [sql, statement] : m_statements) sqlite3_finalize(statement);
  m_statements.clear();
  if (m_inTransaction) sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr);
  m_inTransaction = false;
  sqlite3_close_v2(m_database);
  m_database = nullptr;
}

bool IndexDatabase::execute(const char* sql) {
  return m_database && sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool IndexDatabase::beginWrite() {
  if (m_inTransaction) return true;
  m_inTransaction = execute("BEGIN IMMEDIATE");
  return m_inTransaction;
}

bool IndexDatabase::prepareCategory(SearchCategory category) {
  std::lock_guard lock(m_mutex);
  const QByteArray documents = "CREATE TABLE IF NOT EXISTS " + documentsTable(category) +
                               "(id INTEGER PRIMARY KEY, url TEXT NOT NULL UNIQUE, time INTEGER NOT NULL)";
  const QByteArray additions = "CREATE TABLE IF NOT EXISTS " + additionsTable(category) +
                               "(document INTEGER NOT NULL, time INTEGER NOT NULL)";
  const QByteArray additionsIndex = "CREATE INDEX IF NOT EXISTS " + additionsTable(category) +
                                    "_document ON " + additionsTable(category) + "(document)";
  // A table made with SQLite's trigram tokenizer by an earlier version
  // stays as it is: both find the same.
  const QByteArray text = "CREATE VIRTUAL TABLE IF NOT EXISTS " + textTable(category) +
                          " USING fts5(text, tokenize='" + SpreadTrigramTokenizer::kName + "')";
  // In the order hits without a rank are listed, so that a search reads the
  // newest documents first and stops at its limit. A documents table made
  // before the time was kept has no such column: the file cannot be used.
  const QByteArray times = "CREATE INDEX IF NOT EXISTS " + timeIndex(category) + " ON " +
                           documentsTable(category) + "(time DESC, id)";
  if (!execute(documents.constData()) || !execute(text.constData()) || !execute(times.constData()) ||
      !execute(additions.constData()) || !execute(additionsIndex.constData()))
    return false;
  if (std::find(m_categories.begin(), m_categories.end(), category) == m_categories.end())
    m_categories.push_back(category);
  return true;
}

sqlite3_stmt* IndexDatabase::keptStatement(const QByteArray& sql) {
  if (!m_database) return nullptr;
  auto it = m_statements.find(sql);
  if (it != m_statements.end()) return it->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(m_database, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  m_statements.emplace(sql, statement);
  return statement;
}

bool IndexDatabase::addDocumentLocked(SearchCategory category, const Document& document, bool replace) {
  // Most documents a pass adds are new: the insert that finds the URL taken
  // does nothing, and only then is the document looked up, which spares a
  // long pass one search of the URLs for each of them.
  Statement insert(keptStatement("INSERT INTO " + documentsTable(category) +
                                 "(url, time) VALUES (?1, ?2) ON CONFLICT(url) DO NOTHING"));
  if (!insert) return false;
  insert.bind(1, document.url);
  insert.bind(2, document.time);
  if (sqlite3_step(insert.statement) != SQLITE_DONE) return false;
  if (sqlite3_changes(m_database) > 0) {
    Statement insertText(
        keptStatement("INSERT INTO " + textTable(category) + "(rowid, text) VALUES (?1, ?2)"));
    if (!insertText) return false;
    const qint64 inserted = sqlite3_last_insert_rowid(m_database);
    insertText.bind(1, inserted);
    insertText.bind(2, document.text);
    return sqlite3_step(insertText.statement) == SQLITE_DONE &&
           (replace || addAddition(category, inserted, document.time));
  }
  Statement find(keptStatement("SELECT id FROM " + documentsTable(category) + " WHERE url = ?1"));
  if (!find) return false;
  find.bind(1, document.url);
  if (sqlite3_step(find.statement) != SQLITE_ROW) return false;
  const qint64 id = sqlite3_column_int64(find.statement, 0);
  if (!replace) {
    // One more commit adds it; the newest of them gives its time, as the
    // first met of a walk that goes newest first.
    Statement time(
        keptStatement("UPDATE " + documentsTable(category) + " SET time = max(time, ?1) WHERE id = ?2"));
    if (!time) return false;
    time.bind(1, document.time);
    time.bind(2, id);
    return sqlite3_step(time.statement) == SQLITE_DONE && addAddition(category, id, document.time);
  }
  Statement update(keptStatement("UPDATE " + textTable(category) + " SET text = ?1 WHERE rowid = ?2"));
  Statement updateTime(keptStatement("UPDATE " + documentsTable(category) + " SET time = ?1 WHERE id = ?2"));
  if (!update || !updateTime) return false;
  update.bind(1, document.text);
  update.bind(2, id);
  updateTime.bind(1, document.time);
  updateTime.bind(2, id);
  return sqlite3_step(update.statement) == SQLITE_DONE && sqlite3_step(updateTime.statement) == SQLITE_DONE;
}

bool IndexDatabase::addAddition(SearchCategory category, qint64 id, qint64 time) {
  Statement insert(
      keptStatement("INSERT INTO " + additionsTable(category) + "(document, time) VALUES (?1, ?2)"));
  if (!insert) return false;
  insert.bind(1, id);
  insert.bind(2, time);
  return sqlite3_step(insert.statement) == SQLITE_DONE;
}

bool IndexDatabase::addDocument(SearchCategory category, const QString& url, const QString& text,
                                bool replace, qint64 time) {
  std::lock_guard lock(m_mutex);
  if (!m_database || !beginWrite()) return false;
  return addDocumentLocked(category, {url, text, time}, replace);
}

int IndexDatabase::addDocuments(SearchCategory category, const std::vector<Document>& documents,
                                bool replace) {
  std::lock_guard lock(m_mutex);
  if (!m_database || !beginWrite()) return 0;
  int added = 0;
  for (const Document& document : documents)
    if (addDocumentLocked(category, document, replace)) ++added;
  return added;
}

bool IndexDatabase::containsDocument(SearchCategory category, const QString& url) {
  std::lock_guard lock(m_mutex);
  Statement find(keptStatement("SELECT 1 FROM " + documentsTable(category) + " WHERE url = ?1"));
  if (!find) return false;
  find.bind(1, url);
  return sqlite3_step(find.statement) == SQLITE_ROW;
}

std::vector<QByteArray> IndexDatabase::documentURLs(SearchCategory category) {
  std::lock_guard lock(m_mutex);
  Statement all(m_database, "SELECT url FROM " + documentsTable(category));
  std::vector<QByteArray> urls;
  if (!all) return urls;
  while (sqlite3_step(all.statement) == SQLITE_ROW) {
    const auto* url = reinterpret_cast<const char*>(sqlite3_column_text(all.statement, 0));
    urls.emplace_back(url ? url : "", sqlite3_column_bytes(all.statement, 0));
  }
  return urls;
}

bool IndexDatabase::removeDocument(SearchCategory category, const QString& url) {
  std::lock_guard lock(m_mutex);
  if (!m_database || !beginWrite()) return false;
  return removeDocumentLocked(category, url);
}

int IndexDatabase::removeAdditions(SearchCategory category, const std::vector<Document>& additions) {
  std::lock_guard lock(m_mutex);
  if (!m_database || !beginWrite()) return 0;
  int removed = 0;
  for (const Document& addition : additions)
    if (removeAdditionLocked(category, addition)) ++removed;
  return removed;
}

bool IndexDatabase::removeDocumentLocked(SearchCategory category, const QString& url) {
  Statement find(keptStatement("SELECT id FROM " + documentsTable(category) + " WHERE url = ?1"));
  if (!find) return false;
  find.bind(1, url);
  if (sqlite3_step(find.statement) != SQLITE_ROW) return true;
  return removeDocumentLocked(category, sqlite3_column_int64(find.statement, 0));
}

bool IndexDatabase::removeDocumentLocked(SearchCategory category, qint64 id) {
  Statement removeText(keptStatement("DELETE FROM " + textTable(category) + " WHERE rowid = ?1"));
  Statement removeDocument(keptStatement("DELETE FROM " + documentsTable(category) + " WHERE id = ?1"));
  Statement removeAdditions(
      keptStatement("DELETE FROM " + additionsTable(category) + " WHERE document = ?1"));
  if (!removeText || !removeDocument || !removeAdditions) return false;
  removeText.bind(1, id);
  removeDocument.bind(1, id);
  removeAdditions.bind(1, id);
  return sqlite3_step(removeText.statement) == SQLITE_DONE &&
         sqlite3_step(removeDocument.statement) == SQLITE_DONE &&
         sqlite3_step(removeAdditions.statement) == SQLITE_DONE;
}

bool IndexDatabase::removeAdditionLocked(SearchCategory category, const Document& addition) {
  Statement find(keptStatement("SELECT id FROM " + documentsTable(category) + " WHERE url = ?1"));
  if (!find) return false;
  find.bind(1, addition.url);
  if (sqlite3_step(find.statement) != SQLITE_ROW) return true;
  const qint64 id = sqlite3_column_int64(find.statement, 0);
  const QByteArray additions = additionsTable(category);
  Statement remove(keptStatement("DELETE FROM " + additions + " WHERE rowid = (SELECT rowid FROM " +
                                 additions + " WHERE document = ?1 AND time = ?2 LIMIT 1)"));
  // The time the remaining additions give, as a walk of them alone would.
  Statement newest(keptStatement("SELECT max(time) FROM " + additions + " WHERE document = ?1"));
  if (!remove || !newest) return false;
  remove.bind(1, id);
  remove.bind(2, addition.time);
  if (sqlite3_step(remove.statement) != SQLITE_DONE) return false;
  newest.bind(1, id);
  if (sqlite3_step(newest.statement) != SQLITE_ROW) return false;
  if (sqlite3_column_type(newest.statement, 0) == SQLITE_NULL) return removeDocumentLocked(category, id);
  Statement time(keptStatement("UPDATE " + documentsTable(category) + " SET time = ?1 WHERE id = ?2"));
  if (!time) return false;
  time.bind(1, sqlite3_column_int64(newest.statement, 0));
  time.bind(2, id);
  return sqlite3_step(time.statement) == SQLITE_DONE;
}

bool IndexDatabase::removeAllDocuments() {
  std::lock_guard lock(m_mutex);
  if (!m_database || !beginWrite()) return false;
  bool removed = execute("DELETE FROM walk_tips");
  for (SearchCategory category : m_categories) {
    removed = execute(("DELETE FROM " + additionsTable(category)).constData()) && removed;
    removed = execute(("DELETE FROM " + textTable(category)).constData()) && removed;
    removed = execute(("DELETE FROM " + documentsTable(category)).constData()) && removed;
  }
  return removed;
}

std::vector<IndexDatabase::Tip> IndexDatabase::tips() {
  std::lock_guard lock(m_mutex);
  std::vector<Tip> tips;
  Statement all(keptStatement("SELECT id, whole FROM walk_tips"));
  if (!all) return tips;
  while (sqlite3_step(all.statement) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(all.statement, 0));
    tips.push_back({QString::fromUtf8(id ? id : ""), sqlite3_column_int(all.statement, 1) != 0});
  }
  return tips;
}

bool IndexDatabase::addStartedTips(const std::vector<QString>& ids) {
  std::lock_guard lock(m_mutex);
  return m_database && beginWrite() && insertTips(ids, false);
}

bool IndexDatabase::replaceTips(const std::vector<QString>& ids) {
  std::lock_guard lock(m_mutex);
  return m_database && beginWrite() && execute("DELETE FROM walk_tips") && insertTips(ids, true);
}

bool IndexDatabase::insertTips(const std::vector<QString>& ids, bool whole) {
  Statement insert(keptStatement("INSERT OR IGNORE INTO walk_tips(id, whole) VALUES (?1, ?2)"));
  if (!insert) return false;
  for (const QString& id : ids) {
    insert.bind(1, id);
    insert.bind(2, qint64(whole ? 1 : 0));
    if (sqlite3_step(insert.statement) != SQLITE_DONE) return false;
    sqlite3_reset(insert.statement);
  }
  return true;
}

void IndexDatabase::flush() {
  std::lock_guard lock(m_mutex);
  if (!m_inTransaction) return;
  execute("COMMIT");
  m_inTransaction = false;
}

void IndexDatabase::beginBulkWrite() {
  std::lock_guard lock(m_mutex);
  if (m_inBulkWrite || !m_database || !beginWrite()) return;
  m_inBulkWrite = true;
  // Merging as the parts come in rewrote every term several times over and
  // took a third of a large first pass; the crisis bound still keeps the
  // parts a search reads few.
  setAutomerge(kBulkAutomerge);
  // Pages a long transaction changes stay in the cache instead of going to
  // the write-ahead log and being read back for the next change.
  execute(kBulkCacheSize);
}

void IndexDatabase::endBulkWrite() {
  std::lock_guard lock(m_mutex);
  if (!m_inBulkWrite) return;
  m_inBulkWrite = false;
  if (!m_database) return;
  if (beginWrite()) setAutomerge(kAutomerge);
  if (m_inTransaction) execute("COMMIT");
  m_inTransaction = false;
  execute(kCacheSize);
  sqlite3_db_release_memory(m_database);
}

void IndexDatabase::setAutomerge(int parts) {
  for (SearchCategory category : m_categories) {
    const QByteArray text = textTable(category);
    const QByteArray sql =
        "INSERT INTO " + text + "(" + text + ", rank) VALUES('automerge', " + QByteArray::number(parts) + ")";
    execute(sql.constData());
  }
}

std::vector<IndexDatabase::Hit> IndexDatabase::search(SearchCategory category, const IndexQuery& query,
                                                      int limit, int offset,
                                                      const std::atomic<bool>* interrupt, bool* failed) {
  if (failed) *failed = false;
  if (query.isEmpty()) return {};
  // Only placeholders are added for the parts of the query: the texts are
  // all bound. A condition and a short term have no rank of their own: the
  // documents are read newest first from their time index, and the search
  // stops at its limit instead of sorting every hit for each batch.
  const QByteArray text = textTable(category);
  const bool ranked = !query.match.isEmpty() && !query.condition;
  const QByteArray documents = documentsTable(category) + " d";
  QByteArray sql = "SELECT d.url, " + QByteArray(ranked ? "-bm25(" + text + ")" : "0.0") + " FROM " +
                   (ranked ? text + " JOIN " + documents : documents + " CROSS JOIN " + text) +
                   " ON d.id = " + text + ".rowid WHERE ";
  QStringList parameters;
  QList<QByteArray> conditions;
  if (query.condition) conditions.append(conditionSQL(*query.condition, text, parameters));
  if (!query.match.isEmpty()) {
    parameters.append(query.match);
    conditions.append(text + " MATCH ?" + QByteArray::number(parameters.size()));
  }
  for (const QString& term : query.contained) {
    parameters.append(term.toCaseFolded());
    conditions.append(containsSQL(text + ".text", "?" + QByteArray::number(parameters.size())));
  }
  sql += conditions.join(" AND ");
  // The commit's time decides, as it does in the history; the order of
  // addition, which is the walk's within a pass, breaks its ties.
  sql += " ORDER BY " + QByteArray(ranked ? "bm25(" + text + "), " : "") + "d.time DESC, d.id";
  const qsizetype limitParameter = parameters.size() + 1;
  sql +=
      " LIMIT ?" + QByteArray::number(limitParameter) + " OFFSET ?" + QByteArray::number(limitParameter + 1);

  std::lock_guard lock(m_mutex);
  if (!m_database) return {};
  Statement statement(m_database, sql);
  if (!statement) {
    if (failed) *failed = true;
    logError(nullptr, "commit search could not prepare its query: %@",
             QString::fromUtf8(sqlite3_errmsg(m_database)));
    return {};
  }
  for (qsizetype i = 0; i < parameters.size(); ++i) statement.bind(int(i + 1), parameters[i]);
  statement.bind(int(limitParameter), qint64(limit));
  statement.bind(int(limitParameter + 1), qint64(offset));

  const std::atomic<bool>* previous = t_interrupt;
  t_interrupt = interrupt;
  std::vector<Hit> hits;
  int step;
  while ((step = sqlite3_step(statement.statement)) == SQLITE_ROW) {
    const auto* url = reinterpret_cast<const char*>(sqlite3_column_text(statement.statement, 0));
    hits.push_back({QString::fromUtf8(url ? url : ""), float(sqlite3_column_double(statement.statement, 1))});
  }
  t_interrupt = previous;
  if (step == SQLITE_INTERRUPT) return {};
  if (step != SQLITE_DONE) {
    if (failed) *failed = true;
    logError(nullptr, "commit search could not run its query: %@",
             QString::fromUtf8(sqlite3_errmsg(m_database)));
    return {};
  }
  return hits;
}

}  // namespace vantry
