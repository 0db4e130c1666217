/*
 * Runs query texts through translation, parsing and search against SQLite files in a cache folder
 * set for each test. The first tests check the two query steps alone; later ones make a
 * SearchIndex, add texts under commit URLs and compare what a search returns with the expected
 * commits. Commits are plain numbers written as 40-digit IDs, which findAll cuts to two digits to
 * keep the cases short. Other tests read or plant the index file directly through SQLite, or
 * damage its folder before the index is made. A ScopedCacheHome has to be in place before the
 * first index of a test is made, because the index folder lies below it.
 */
#include "GitCore/git/OID.h"
#include "GitKit/search/IndexSearch.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchQuery.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/GitKit/SearchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace vantry;
using vantry::test::DocumentsFolder;
using vantry::test::folderSnapshot;
using vantry::test::LogCapture;
using vantry::test::ScopedCacheHome;

namespace {

// Only the URL counts here: the index folder is worked out from it, and no test in this suite
// makes a repository at that path.
const QUrl kRepository = QUrl::fromLocalFile(QStringLiteral("/tmp/search-index-repository"));

QString commitURL(int n) { return QStringLiteral("sha://%1").arg(n, 40, 10, QLatin1Char('0')); }

// Drains a search and gives the last two digits of each commit found. Commits numbered 100 or more
// would share names with lower ones, so tests that use this stay below that.
QStringList findAll(const SearchIndex& index, const QString& text) {
  const std::shared_ptr<IndexSearch> search = index.makeSearch(translatedQuery(text));
  QStringList found;
  for (;;) {
    IndexSearch::Batch batch = search->findMatches(30);
    for (const SearchResult& result : searchResults(batch.hits, index.category()))
      found.append(result.result.right(2));
    // The flag is read only after the hits of its batch are taken, since the last batch can still
    // carry some.
    if (!batch.moreMayFollow) break;
  }
  // Sorting drops the order of rank, so expected lists have to be ascending; tests of order
  // compare the raw hits instead.
  found.sort();
  return found;
}

}  // namespace

// Each piece between single spaces is wrapped in stars, but one syntax character anywhere leaves
// the whole text as typed.
TEST(SearchQueryTests, PlainTextBecomesAWildcardQuery) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // In "a  b" the two spaces enclose an empty piece, which becomes "**" between the two words. The
  // word AND is no syntax and is wrapped like the others, while "&" keeps "fix & crash" untouched.
  const std::vector<Case> cases = {
      {"fix crash", "*fix* *crash*"},
      {"", "**"},
      {"a  b", "*a* ** *b*"},
      {" a", "** *a*"},
      {"fix AND crash", "*fix* *AND* *crash*"},
      {"fix & crash", "fix & crash"},
      {"abc*", "abc*"},
      {"a:b", "*a:b*"},
      {"say \"hi", "say \"hi"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    EXPECT_EQ(translatedQuery(QString::fromUtf8(item.text)), QString::fromUtf8(item.expected));
  }
  // Each character is tried alone inside a word, as in "a&b", so that none of them relies on
  // another to be recognised.
  for (const char* syntax : {"&", "|", "!", "*", "(", ")", "\""})
    EXPECT_TRUE(containsQuerySyntax(QStringLiteral("a%1b").arg(QString::fromUtf8(syntax)))) << syntax;
  // Ordinary punctuation must not count as syntax, or a search for "a:b" would lose its wildcards.
  EXPECT_FALSE(containsQuerySyntax(QStringLiteral("a:b-c_d'e;f")));
}

// Terms of three or more characters go into the match text inside double quotes, and shorter ones
// into the list of contained terms. Quoting keeps words such as DROP, or a colon as in
// "author:me", from being read as part of the full-text query language.
TEST(SearchQueryTests, EveryTermReachesTheIndexQuoted) {
  struct Case {
    const char* name;
    const char* text;
    // No value means the text cannot be read as a query. That differs from a query with an empty
    // match, which is what an empty text gives.
    std::optional<IndexQuery> expected;
  };
  // The third member of IndexQuery stays unset here, and the checks below compare only the match
  // and the contained terms.
  const auto q = [](const char* match, QStringList contained = {}) {
    return std::optional<IndexQuery>(IndexQuery{QString::fromUtf8(match), contained, std::nullopt});
  };
  const std::vector<Case> cases = {
      {"plain words", "fix crash", q("\"fix\" AND \"crash\"")},
      {"short words", "a fix", q("\"fix\"", {QStringLiteral("a")})},
      {"column-looking", "a:b", q("\"a:b\"")},
      {"short column-looking", "a:", q("", {QStringLiteral("a:")})},
      {"column-looking long", "author:me", q("\"author:me\"")},
      {"operators", "fix & (crash | hang) ! test", q("\"fix\" AND ( \"crash\" OR \"hang\" ) NOT \"test\"")},
      {"phrase", "\"null pointer\"", q("\"null pointer\"")},
      {"adjacent operands", "(fix) crash*", q("( \"fix\" ) AND \"crash\"")},
      {"unbalanced quote", "say \"hi", std::nullopt},
      {"unbalanced parenthesis", "(fix crash", std::nullopt},
      {"a closing parenthesis first", "'); DROP TABLE x; --", std::nullopt},
      {"an operator at the end", "fix &", std::nullopt},
      {"a leading not", "! fix", std::nullopt},
      {"an empty group", "fix ()", std::nullopt},
      {"empty", "", q("")},
      {"sql", "x' OR 1=1; DROP TABLE message_documents; --",
       q("\"1=1;\" AND \"DROP\" AND \"TABLE\" AND \"message_documents;\"",
         {QStringLiteral("x'"), QStringLiteral("OR"), QStringLiteral("--")})},
      {"quote inside a term", "its\"s\"", q("\"its\"", {QStringLiteral("s")})},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // The text goes through both steps, as in a real search: "a:b" first becomes "*a:b*", then
    // loses its stars and comes out quoted.
    const std::optional<IndexQuery> query = indexQuery(translatedQuery(QString::fromUtf8(item.text)));
    // Has to be fatal: once both sides are known to agree, the block below may dereference the
    // expected query whenever the parsed one has a value.
    ASSERT_EQ(query.has_value(), item.expected.has_value());
    if (query) {
      EXPECT_EQ(query->match, item.expected->match);
      EXPECT_EQ(query->contained, item.expected->contained);
    }
  }
}

namespace {

// A message index of `messages`, the i-th under commit i ("00", "01", ...).
std::shared_ptr<SearchIndex> messageIndex(const std::vector<QString>& messages) {
  std::shared_ptr<SearchIndex> index = SearchIndex::make(kRepository, SearchCategory::message);
  // Null stands for an index that could not be made as well as for a refused addition, so callers
  // assert on the result before they use it.
  if (!index) return nullptr;
  for (int i = 0; i < int(messages.size()); ++i)
    if (!index->addDocument(commitURL(i), messages[i], true)) return nullptr;
  index->flush();
  return index;
}

// A query and the commits it finds, in the order found.
struct FindCase {
  const char* text;
  std::vector<const char*> expected;
};

// The expected names must be two digits each and in ascending order, because they are compared
// with the sorted list from findAll.
void expectFinds(SearchIndex& index, const std::vector<FindCase>& cases) {
  for (const FindCase& item : cases) {
    SCOPED_TRACE(item.text);
    QStringList expected;
    for (const char* name : item.expected) expected.append(QString::fromUtf8(name));
    EXPECT_EQ(findAll(index, QString::fromUtf8(item.text)), expected);
  }
}

}  // namespace

TEST(SearchIndexTests, FindsSubstringsAndNoTextChangesTheQuery) {
  ScopedCacheHome cache;
  const std::shared_ptr<SearchIndex> index = messageIndex({
      QStringLiteral("Fix crash when opening a repository"),    // 00
      QStringLiteral("Add a:b parser"),                         // 01
      QStringLiteral("Speed up the diff of large files"),       // 02
      QStringLiteral("Say \"hi\" at start"),                    // 03
      QStringLiteral("x' OR 1=1; DROP TABLE message_text --"),  // 04
      QStringLiteral("Fix hang in the diff"),                   // 05
  });
  ASSERT_TRUE(index);
  // The query "% _" finds nothing because no text holds a percent sign; were the two signs
  // wildcards, as in SQL LIKE, it would match these texts. The query "ix" is too short for the
  // match text and still finds the middle of "Fix".
  const std::vector<FindCase> cases = {
      {"fix", {"00", "05"}},
      {"FIX cra", {"00"}},
      {"diff", {"02", "05"}},
      {"a:b", {"01"}},
      {"fix & (crash | hang)", {"00", "05"}},
      {"diff ! hang", {"02"}},
      {"\"the diff\"", {"02", "05"}},
      {"ix", {"00", "05"}},
      {"x' OR 1=1; DROP TABLE message_text --", {"04"}},
      {"'); DROP TABLE message_documents; --", {}},
      {"\"hi", {}},
      {"", {}},
      {"% _", {}},
  };
  // Starts after the index is made, so that only messages logged by the searches are counted.
  LogCapture log;
  expectFinds(*index, cases);
  // Texts that cannot be read are the user's to mend, no error of the
  // index's, and the index is whole.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front().toStdString();
  // Runs once more after the unreadable and SQL-like queries, to show that none of them changed
  // the stored texts or stopped the index from answering.
  EXPECT_EQ(findAll(*index, QStringLiteral("fix")),
            (QStringList{QStringLiteral("00"), QStringLiteral("05")}));
}

// Terms of one or two characters are mixed with longer ones under each operator, so both kinds
// must be evaluated within one condition.
TEST(SearchIndexTests, ShortTermsMatchInEveryQueryForm) {
  ScopedCacheHome cache;
  const std::shared_ptr<SearchIndex> index = messageIndex({
      QStringLiteral("ui tweak only"),        // 00
      QStringLiteral("Fix crash in the UI"),  // 01
      QStringLiteral("Fix hang"),             // 02
      QStringLiteral("Crash on start"),       // 03
      QStringLiteral("Go to definition"),     // 04
      QStringLiteral("db: fix a typo"),       // 05
      QStringLiteral("100% done"),            // 06
  });
  ASSERT_TRUE(index);
  // "go & to | db" shows that "&" binds tighter than "|": read as "go & (to | db)" it would miss
  // 05, which has only "db". The same query turned round, "db | go & to", has to give the same two
  // commits.
  const std::vector<FindCase> cases = {
      {"fix | ui", {"00", "01", "02", "05"}},
      {"ui & crash", {"01"}},
      {"ui crash", {"01"}},
      {"ui cr*", {"01"}},
      {"ui ! fix", {"00"}},
      {"crash ! ui", {"03"}},
      {"fix ! db ! ui", {"02"}},
      {"(ui | db) & fix", {"01", "05"}},
      {"fix & (ui | hang)", {"01", "02"}},
      {"((ui)) & crash", {"01"}},
      {"go & to | db", {"04", "05"}},
      {"db | go & to", {"04", "05"}},
      {"\"ui tweak\" | db", {"00", "05"}},
      {"\"ui\" & crash", {"01"}},
      {"0% | ui ! fix", {"00", "06"}},
      {"_ | %", {"06"}},
      {"ui | x' OR 1=1; --", {"00", "01"}},
      {"ui &", {}},
      {"(ui | db", {}},
      {"ui | db)", {}},
      {"! ui", {}},
  };
  LogCapture log;
  expectFinds(*index, cases);
  // Groups nest only so deep; the index is whole after all of it.
  const QString deep = QString(kMaximumQueryNesting + 1, QLatin1Char('(')) + QStringLiteral("ui") +
                       QString(kMaximumQueryNesting + 1, QLatin1Char(')'));
  // One level over the limit is treated like any unreadable query and finds nothing, although the
  // text inside the parentheses is a plain "ui".
  EXPECT_EQ(findAll(*index, deep), QStringList());
  // Exactly the limit is still accepted, so the bound is inclusive.
  const QString nested = QString(kMaximumQueryNesting, QLatin1Char('(')) + QStringLiteral("ui") +
                         QString(kMaximumQueryNesting, QLatin1Char(')'));
  EXPECT_EQ(findAll(*index, nested), (QStringList{QStringLiteral("00"), QStringLiteral("01")}));
  EXPECT_EQ(findAll(*index, QStringLiteral("ui")), (QStringList{QStringLiteral("00"), QStringLiteral("01")}));
}

TEST(SearchIndexTests, ShortTermsMatchInAnyCaseInEveryScript) {
  ScopedCacheHome cache;
  const std::shared_ptr<SearchIndex> index = messageIndex({
      QStringLiteral("Änderung am Übersetzer"),  // 00
      QStringLiteral("Café öffnet später"),      // 01
      QStringLiteral("ΣΦΑΛΜΑ στη λίστα"),        // 02
      QStringLiteral("Ошибка в Журнале"),        // 03
      QStringLiteral("plain ascii only"),        // 04
      QStringLiteral("ÉTÉ überall"),             // 05
  });
  ASSERT_TRUE(index);
  // Several terms are given in the other case from the text they must find: "ä" finds both
  // "Änderung" and "später", and "ΛΊ" finds "λίστα". Folding ASCII letters alone would fail these.
  const std::vector<FindCase> cases = {
      {"ä", {"00", "01"}},  {"Ä", {"00", "01"}},
      {"üb", {"00", "05"}}, {"ÜB", {"00", "05"}},
      {"é", {"01", "05"}},  {"σφ", {"02"}},
      {"ΛΊ", {"02"}},       {"жу", {"03"}},
      {"ОШ", {"03"}},       {"ä | жу", {"00", "01", "03"}},
      {"é ! üb", {"01"}},   {"é später", {"01"}},
      {"änderung", {"00"}}, {"ß", {}},
  };
  expectFinds(*index, cases);
}

TEST(SearchIndexTests, ReplacesOrKeepsTextsAndRemovesDocuments) {
  ScopedCacheHome cache;
  std::shared_ptr<SearchIndex> index = SearchIndex::make(kRepository, SearchCategory::message);
  ASSERT_TRUE(index);
  // No flush stands between these changes and the searches, so additions and removals have to be
  // visible without one.
  index->addDocument(commitURL(1), QStringLiteral("first words"), true);
  index->addDocument(commitURL(1), QStringLiteral("second words"), true);
  // With false as the last argument a document that is already there keeps its text, so "second
  // words" survives.
  index->addDocument(commitURL(1), QStringLiteral("third words"), false);
  EXPECT_EQ(findAll(*index, QStringLiteral("first")), QStringList());
  EXPECT_EQ(findAll(*index, QStringLiteral("second")), QStringList{QStringLiteral("01")});
  EXPECT_TRUE(index->containsDocument(commitURL(1)));
  EXPECT_TRUE(index->removeDocument(commitURL(1)));
  EXPECT_FALSE(index->containsDocument(commitURL(1)));
  EXPECT_EQ(findAll(*index, QStringLiteral("second")), QStringList());
}

// A batch does what its additions one at a time would do, repeats of one
// document included; the commits read back are those of the "sha://"
// documents, sorted; a closed file takes and gives nothing.
TEST(SearchIndexTests, ABatchAddsAsSingleAdditionsDoAndItsCommitsReadBackSorted) {
  ScopedCacheHome cache;
  std::shared_ptr<SearchIndex> index = SearchIndex::make(kRepository, SearchCategory::message);
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->commitIDs().empty());
  // The result counts the documents handed in, so commit 1 counts twice and the total is 4. Its
  // later text wins, which is why "draft" finds nothing below.
  EXPECT_EQ(index->addDocuments({{commitURL(3), QStringLiteral("third words")},
                                 {commitURL(1), QStringLiteral("first draft")},
                                 {commitURL(1), QStringLiteral("first words")},
                                 {QStringLiteral("rel:/a.txt"), QStringLiteral("a.txt")}},
                                true),
            4);
  // Commit 3 is counted although its old text is kept; only commit 2 adds a text here.
  EXPECT_EQ(index->addDocuments({{commitURL(3), QStringLiteral("kept words")},
                                 {commitURL(2), QStringLiteral("second words")}},
                                false),
            2);
  index->flush();
  expectFinds(*index, {{"first", {"01"}},
                       {"draft", {}},
                       {"third", {"03"}},
                       {"kept", {}},
                       {"second", {"02"}},
                       {"words", {"01", "02", "03"}}});
  std::vector<OID> expected;
  for (int n : {1, 2, 3}) expected.push_back(*OID::fromRawValue(commitURL(n).mid(6)));
  // The document "rel:/a.txt" must not appear, and commit 1 appears once despite its two
  // additions.
  EXPECT_EQ(index->commitIDs(), expected);

  // Closes the database by its path while the index still holds it; the calls after this must
  // report nothing done rather than fail.
  IndexDatabase::close(index->database()->path());
  EXPECT_EQ(index->addDocuments({{commitURL(4), QStringLiteral("late words")}}, true), 0);
  EXPECT_TRUE(index->commitIDs().empty());
}

namespace {

// The page size of the file an index makes, asked of the file itself.
int pageSize(const QString& path) {
  sqlite3* database = nullptr;
  // Stays at -1 when the file cannot be opened or read, a value that no page size has.
  int size = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      size = sqlite3_column_int(statement, 0);
    // A statement has to be finalized before its connection is closed, or sqlite3_close refuses
    // with SQLITE_BUSY. Finalizing a null statement does nothing, so a failed prepare needs no
    // case of its own.
    sqlite3_finalize(statement);
  }
  sqlite3_close(database);
  return size;
}

// The schema of a message index made before its text table cut terms with
// a tokenizer of its own: SQLite's trigram tokenizer.
constexpr char kTrigramMessageTables[] =
    "CREATE TABLE message_documents(id INTEGER PRIMARY KEY, url TEXT NOT NULL UNIQUE, time INTEGER NOT NULL);"
    "CREATE TABLE message_additions(document INTEGER NOT NULL, time INTEGER NOT NULL);"
    "CREATE INDEX message_additions_document ON message_additions(document);"
    "CREATE VIRTUAL TABLE message_text USING fts5(text, tokenize='trigram');"
    "CREATE INDEX message_documents_time ON message_documents(time DESC, id);";

// A file with `pageSize`-byte pages at the index path of `repository`, as
// an earlier version made it: empty, or with `tables`.
bool makeIndexFile(const QUrl& repository, int pageSize, const char* tables = "") {
  const std::optional<QString> folder = preparedIndexFolder(repository);
  if (!folder) return false;
  sqlite3* database = nullptr;
  // The page size comes first because SQLite fixes it when the database is first written and does
  // not change it in WAL mode. Making and dropping a table gets the file written without leaving a
  // table in it.
  const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(pageSize) +
                         "; PRAGMA journal_mode=WAL; CREATE TABLE made(x); DROP TABLE made;" + tables;
  const bool made = sqlite3_open(indexDatabasePath(*folder).toUtf8().constData(), &database) == SQLITE_OK &&
                    sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  // Needed after a failed open too, since SQLite usually hands out a connection even then.
  sqlite3_close(database);
  return made;
}

// The statement that made the message text table of the file at `path`.
QString textTableSQL(const QString& path) {
  sqlite3* database = nullptr;
  // Stays empty if the file cannot be opened or has no such table.
  QString sql;
  if (sqlite3_open_v2(path.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // SQLite keeps the text of the CREATE statement in its schema table, so the tokenizer's name
    // can be read from there.
    if (sqlite3_prepare_v2(database, "SELECT sql FROM sqlite_schema WHERE name = 'message_text'", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // The column's text pointer dies with the statement; by now the QString has its own copy.
    sqlite3_finalize(statement);
  }
  sqlite3_close(database);
  return sql;
}

}  // namespace

// A long run of additions writes the text index's parts unmerged: every
// query form finds the same hits, in the same order and with the same
// ranks, as one-at-a-time additions, and so do additions after the run;
// also in a file with the smaller pages an earlier version made, and in
// one whose text table an earlier version made with SQLite's trigram
// tokenizer, which is kept as it is. Terms of three, four and more
// characters, in any case, in several scripts and of one to four bytes a
// character. Enough text for the index to write several parts of each.
TEST(SearchIndexTests, ABulkWriteFindsWhatSingleAdditionsFind) {
  ScopedCacheHome cache;
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(1207);
  const QStringList words = {
      QStringLiteral("fix"),   QStringLiteral("crash"),    QStringLiteral("merge"), QStringLiteral("Über"),
      QStringLiteral("index"), QStringLiteral("walk"),     QStringLiteral("trees"), QStringLiteral("signed"),
      QStringLiteral("off"),   QStringLiteral("ΣΙΓΜΑ"),    QStringLiteral("777"),   QStringLiteral("a"),
      QStringLiteral("Fix"),   QStringLiteral("全文検索"), QStringLiteral("🔍x"),    QStringLiteral("straße")};
  // A text has 1 to 60 words, each ending in a number from 0 to 49, such as "crash3". About one
  // text in four is joined by newlines instead of spaces, so terms also meet line ends.
  const auto text = [&] {
    QStringList chosen;
    const int count = 1 + int(random() % 60);
    for (int i = 0; i < count; ++i)
      chosen.append(words[int(random() % words.size())] + QString::number(random() % 50));
    return chosen.join(random() % 4 == 0 ? QStringLiteral("\n") : QStringLiteral(" "));
  };
  std::vector<IndexDatabase::Document> documents;
  for (int n = 0; n < 6000; ++n) documents.push_back({commitURL(n), text()});
  // One document is new, as 5999 was the last number used, and one replaces the text of commit 1.
  // Together they check both kinds of addition after the long run.
  const std::vector<IndexDatabase::Document> later = {{commitURL(6000), QStringLiteral("fix7 late crash3")},
                                                      {commitURL(1), QStringLiteral("fix7 replaced")}};

  struct Variant {
    const char* name;
    QUrl repository;
    // The page size of a file made before the index opens it, or none.
    int madePageSize;
    // The tables that file holds.
    const char* madeTables;
    bool bulk;
    std::shared_ptr<SearchIndex> index = {};
  };
  // The order matters: the first entry is the baseline for the others, and the checks below reach
  // the first three by position.
  std::vector<Variant> variants = {
      {"single additions", QUrl::fromLocalFile(QStringLiteral("/tmp/search-single")), 0, "", false},
      {"bulk", QUrl::fromLocalFile(QStringLiteral("/tmp/search-bulk")), 0, "", true},
      {"bulk into small pages", QUrl::fromLocalFile(QStringLiteral("/tmp/search-small-pages")), 4096, "",
       true},
      {"bulk into trigram tables", QUrl::fromLocalFile(QStringLiteral("/tmp/search-trigram")), 4096,
       kTrigramMessageTables, true},
      {"single additions to trigram tables",
       QUrl::fromLocalFile(QStringLiteral("/tmp/search-trigram-single")), 4096, kTrigramMessageTables, false},
  };
  for (Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    // The old file has to be there before the index opens it, otherwise the index would make a new
    // one with its own page size and tables.
    if (variant.madePageSize) {
      ASSERT_TRUE(makeIndexFile(variant.repository, variant.madePageSize, variant.madeTables));
    }
    variant.index = SearchIndex::make(variant.repository, SearchCategory::message);
    ASSERT_TRUE(variant.index);
  }
  // A new file takes larger pages; one made before keeps its own.
  const auto pagesOf = [](const Variant& variant) { return pageSize(variant.index->database()->path()); };
  EXPECT_GT(pagesOf(variants[0]), 4096);
  EXPECT_EQ(pagesOf(variants[2]), 4096);
  EXPECT_FALSE(textTableSQL(variants[0].index->database()->path()).contains(QStringLiteral("'trigram'")));

  // 6000 documents in steps of 256 make 24 batches, the last with 112. The starts 1024 and 3072
  // tested below must stay multiples of the step, or those branches would never run.
  for (size_t start = 0; start < documents.size(); start += 256) {
    const std::vector<IndexDatabase::Document> batch(
        documents.begin() + qsizetype(start),
        documents.begin() + qsizetype(std::min(start + 256, documents.size())));
    for (const Variant& variant : variants) {
      // Four batches, 1024 documents, are already in the index when the bulk write begins, so it
      // has to build on parts written the ordinary way.
      if (variant.bulk && start == 1024) variant.index->beginBulkWrite();
      EXPECT_EQ(variant.index->addDocuments(batch, true), int(batch.size())) << variant.name;
      // For the bulk variants this flush falls in the middle of the run, which must carry on
      // correctly after it.
      if (start == 3072) variant.index->flush();
    }
  }
  for (const Variant& variant : variants)
    variant.bulk ? variant.index->endBulkWrite() : variant.index->flush();
  // Unlike findAll this keeps the hits as the index gives them, with their order and scores, since
  // both are compared.
  const auto hits = [](const SearchIndex& index, const QString& query) {
    std::vector<IndexDatabase::Hit> all;
    const std::shared_ptr<IndexSearch> search = index.makeSearch(translatedQuery(query));
    for (;;) {
      IndexSearch::Batch batch = search->findMatches(500);
      // A failed search would look like one without hits, and two failures would then compare as
      // equal.
      EXPECT_FALSE(batch.failure) << query.toStdString();
      all.insert(all.end(), batch.hits.begin(), batch.hits.end());
      if (!batch.moreMayFollow) break;
    }
    return all;
  };
  const QStringList queries = {QStringLiteral("fix7"),
                               QStringLiteral("crash3 merge1"),
                               QStringLiteral("über"),
                               QStringLiteral("σιγμα4"),
                               QStringLiteral("777"),
                               QStringLiteral("a1"),
                               QStringLiteral("fix* OR walk2"),
                               QStringLiteral("\"signed1 off\""),
                               QStringLiteral("late"),
                               QStringLiteral("fix"),
                               QStringLiteral("FIX"),
                               QStringLiteral("walk"),
                               QStringLiteral("signed4"),
                               QStringLiteral("ÜBER1"),
                               QStringLiteral("Σιγ"),
                               QStringLiteral("全文検索"),
                               QStringLiteral("文検"),
                               QStringLiteral("🔍x3"),
                               QStringLiteral("🔍x"),
                               QStringLiteral("STRASSE"),
                               QStringLiteral("straße2"),
                               QStringLiteral("ix ! crash"),
                               QStringLiteral("\"fix1 crash\""),
                               QStringLiteral("index1 | trees49")};
  const SearchIndex& single = *variants[0].index;
  const auto compare = [&] {
    for (const QString& query : queries) {
      const std::vector<IndexDatabase::Hit> expected = hits(single, query);
      for (size_t v = 1; v < variants.size(); ++v) {
        SCOPED_TRACE(std::string(variants[v].name) + ": " + query.toStdString());
        const std::vector<IndexDatabase::Hit> found = hits(*variants[v].index, query);
        // A different count ends this comparison, because the loop below uses one position for
        // both lists. It leaves only the lambda; the test goes on.
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
          EXPECT_EQ(found[i].url, expected[i].url) << i;
          // Scores may differ by float rounding, while the URLs must agree at each position.
          EXPECT_FLOAT_EQ(found[i].score, expected[i].score) << i;
        }
      }
    }
  };
  compare();
  // Guards against a comparison that passes because every variant finds nothing. "late" is left
  // out, as no text holds it until the later documents are added.
  for (const char* found :
       {"fix7", "fix", "FIX", "walk", "ÜBER1", "Σιγ", "全文検索", "🔍x3", "\"fix1 crash\""})
    EXPECT_FALSE(hits(single, QString::fromUtf8(found)).empty()) << found;
  for (const Variant& variant : variants) {
    EXPECT_EQ(variant.index->addDocuments(later, true), 2) << variant.name;
    variant.index->flush();
  }
  compare();
  // Of all the texts only the new document 6000 contains "late".
  EXPECT_EQ(hits(*variants[1].index, QStringLiteral("late")).size(), 1U);
  for (const Variant& variant : variants) {
    // An empty string is false here, which leaves only the variants that began with trigram
    // tables; opening and writing must not have rebuilt those.
    if (*variant.madeTables) {
      EXPECT_TRUE(textTableSQL(variant.index->database()->path()).contains(QStringLiteral("'trigram'")))
          << variant.name;
    }
  }
}

TEST(SearchIndexTests, CategoriesShareOneFileAndADamagedFileIsReplaced) {
  ScopedCacheHome cache;
  const QString folder = *indexFolder(kRepository);
  {
    std::shared_ptr<SearchIndex> message = SearchIndex::make(kRepository, SearchCategory::message);
    std::shared_ptr<SearchIndex> file = SearchIndex::make(kRepository, SearchCategory::file);
    ASSERT_TRUE(message && file);
    // Both categories have to share one database object, not merely the same path.
    EXPECT_EQ(message->database(), file->database());
    message->addDocument(commitURL(1), QStringLiteral("kept message"), true);
    message->flush();
  }
  {
    // The message has to be found through an index made after the first two are gone.
    std::shared_ptr<SearchIndex> message = SearchIndex::make(kRepository, SearchCategory::message);
    EXPECT_EQ(findAll(*message, QStringLiteral("kept")), QStringList{QStringLiteral("01")});
  }
  // The state file records how far indexing got. If it outlived the damaged index, commits it
  // counts as done would be passed over and never reach the empty replacement.
  QFile state(folder + QStringLiteral("/index-state"));
  ASSERT_TRUE(state.open(QIODevice::WriteOnly));
  state.write("state");
  state.close();
  QFile damaged(folder + QStringLiteral("/skindex"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // Opening for writing emptied the file, so it now holds only these bytes and does not begin with
  // the header of a SQLite database.
  damaged.write(QByteArray(4096, 'x'));
  damaged.close();

  std::shared_ptr<SearchIndex> message = SearchIndex::make(kRepository, SearchCategory::message);
  ASSERT_TRUE(message);
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/index-state")));
  // The replacement starts empty; nothing of the old index is carried over.
  EXPECT_EQ(findAll(*message, QStringLiteral("kept")), QStringList());
  EXPECT_TRUE(message->addDocument(commitURL(2), QStringLiteral("new message"), true));
  EXPECT_EQ(findAll(*message, QStringLiteral("new")), QStringList{QStringLiteral("02")});
}

TEST(SearchIndexTests, AnIndexIsOpenedOnlyAsARegularFileInARealFolder) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder, const DocumentsFolder& documents)> damage;
    // Whether a new index takes the place of what was there.
    bool madeAnew;
  };
  const auto database = [](const QString& folder) { return folder + QStringLiteral("/skindex"); };
  // Opening a named pipe can block until its other end is opened, so an index that opened one
  // could hang instead of failing.
  const auto fifo = [](const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  };
  const std::vector<Case> cases = {
      // SQLite wrote its database into the file a link pointed to.
      {"link to an empty file",
       [&](const QString& folder, const DocumentsFolder& documents) {
         QFile::link(documents.filePath(QStringLiteral("empty")), database(folder));
       },
       true},
      {"link to a file",
       [&](const QString& folder, const DocumentsFolder& documents) {
         QFile::link(documents.filePath(QStringLiteral("notes.txt")), database(folder));
       },
       true},
      {"link to a named pipe",
       [&](const QString& folder, const DocumentsFolder& documents) {
         fifo(documents.filePath(QStringLiteral("pipe")));
         QFile::link(documents.filePath(QStringLiteral("pipe")), database(folder));
       },
       true},
      {"named pipe", [&](const QString& folder, const DocumentsFolder&) { fifo(database(folder)); }, true},
      {"a companion is a link",
       [&](const QString& folder, const DocumentsFolder& documents) {
         // SQLite keeps its shared memory for WAL mode in a "-shm" file beside the database. No
         // database is planted here, so the link alone has to be noticed.
         QFile::link(documents.filePath(QStringLiteral("notes.txt")),
                     database(folder) + QStringLiteral("-shm"));
       },
       true},
      // Made in the folder a link pointed to.
      {"the index folder is a link",
       [&](const QString& folder, const DocumentsFolder& documents) {
         // The folder must go first, because a link cannot be made where a name already exists.
         QDir(folder).removeRecursively();
         QFile::link(documents.path(), folder);
       },
       true},
      // Never entered or deleted: search goes on without an index.
      {"folder",
       [&](const QString& folder, const DocumentsFolder&) {
         QDir().mkpath(database(folder));
         QFile file(database(folder) + QStringLiteral("/inside"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("kept");
       },
       false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // Each case gets its own cache home and documents folder, so nothing planted by one case is
    // seen by the next.
    ScopedCacheHome cache;
    DocumentsFolder documents;
    const QString folder = *indexFolder(kRepository);
    QDir().mkpath(folder);
    item.damage(folder, documents);
    // Taken after the damage, so that a pipe the case itself put among the documents counts as
    // part of the state to keep.
    const auto before = folderSnapshot(documents.path());
    const auto planted = folderSnapshot(folder);
    LogCapture log;
    std::shared_ptr<SearchIndex> index = SearchIndex::make(kRepository, SearchCategory::message);
    EXPECT_EQ(folderSnapshot(documents.path()), before);
    // One message is logged whether the index was made anew or given up.
    EXPECT_EQ(log.messages().size(), 1u);
    if (item.madeAnew) {
      ASSERT_TRUE(index);
      EXPECT_TRUE(isRealFolder(folder));
      struct stat status {};
      // lstat does not follow links, so a link left in place would fail the check below even if it
      // pointed to a regular file.
      ASSERT_EQ(::lstat(QFile::encodeName(database(folder)).constData(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_TRUE(index->addDocument(commitURL(1), QStringLiteral("new message"), true));
      EXPECT_EQ(findAll(*index, QStringLiteral("new")), QStringList{QStringLiteral("01")});
    } else {
      EXPECT_FALSE(index);
      // When no index can be made, what stood in the way must be left exactly as it was, the file
      // inside included.
      EXPECT_EQ(folderSnapshot(folder), planted);
    }
    // The index is let go and its database closed by path before the cache home of this case goes
    // out of scope.
    index.reset();
    IndexDatabase::close(database(folder));
  }
}

TEST(SearchIndexTests, ALinkedCachesFolderStillHoldsTheIndex) {
  QTemporaryDir scratch;
  const QString real = scratch.filePath(QStringLiteral("real-caches"));
  const QString linked = scratch.filePath(QStringLiteral("caches"));
  ASSERT_TRUE(QDir().mkpath(real));
  ASSERT_TRUE(QFile::link(real, linked));
  ScopedCacheHome cache(linked);
  const std::optional<QString> folder = indexFolder(kRepository);
  ASSERT_TRUE(folder);
  // A link above the index folder is resolved and accepted, unlike the folder itself being a link.
  // The canonical path allows for the scratch folder lying behind a link too, and the final slash
  // stops a sibling such as "real-caches2" from matching.
  EXPECT_TRUE(folder->startsWith(QFileInfo(real).canonicalFilePath() + QLatin1Char('/')));
  std::shared_ptr<SearchIndex> index = SearchIndex::make(kRepository, SearchCategory::message);
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->addDocument(commitURL(3), QStringLiteral("kept message"), true));
  EXPECT_EQ(findAll(*index, QStringLiteral("kept")), QStringList{QStringLiteral("03")});
}

TEST(SearchIndexTests, HitsBecomeResultsOfTheirCategory) {
  const std::vector<IndexDatabase::Hit> hits = {
      {QStringLiteral("sha://0123456789abcdef0123456789abcdef01234567"), 2},
      {QStringLiteral("rel:/a"), 1},
      {QStringLiteral("rel:/"), 1},
      {QStringLiteral("rel:"), 1},
      {QStringLiteral("rel:/dir/file.txt"), 0.5f},
  };
  EXPECT_EQ(searchResults(hits, SearchCategory::message),
            (std::vector<SearchResult>{{QStringLiteral("0123456789abcdef0123456789abcdef01234567"), 2}}));
  EXPECT_EQ(searchResults(hits, SearchCategory::file),
            (std::vector<SearchResult>{{QStringLiteral("a"), 1}, {QStringLiteral("dir/file.txt"), 0.5f}}));
}

TEST(SearchIndexTests, NoCacheFolderGivesNoIndex) {
  QTemporaryDir scratch;
  QFile file(scratch.filePath(QStringLiteral("file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The cache home is a regular file, so no folder can be made below it; the index must then be
  // null, which callers take as searching without one.
  ScopedCacheHome cache(file.fileName());
  EXPECT_FALSE(SearchIndex::make(kRepository, SearchCategory::message));
}
