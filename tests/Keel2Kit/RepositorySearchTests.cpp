#include "GitCore/history/CommitListFacade.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/historyview/list/CommitListRows.h"
#include "GitKit/search/FileSearchMenuItem.h"
#include "GitKit/search/IndexState.h"
#include "GitKit/search/SearchFieldModel.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchProgress.h"
#include "GitKit/search/SearchResultsPublisher.h"
#include "platform/NotificationCenter.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Three commits by two authors, indexed under the test's own caches folder.
class RepositorySearchTest : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("src/parser.c"), "int parse;\n");
    parser = commitAs(S("Add the parser"), S("Ada Lovelace <ada@example.com>"));
    write(S("docs/readme.md"), "# Read me\n");
    thanks = commitAs(S("Thank Ada for the review"), S("Grace Hopper <grace@example.com>"));
    write(S("src/parser.c"), "int parse = 0;\n");
    crash = commitAs(S("Fix a crash when parsing"), S("Grace Hopper <grace@example.com>"));
  }

  // A commit of whatever the work tree holds, none needed: a message alone
  // makes a commit, as the searches here only read messages.
  QString commitAs(const QString& message, const QString& author) const {
    git({S("add"), S("-A")});
    // None before the first commit.
    int noHead = 0;
    const QString before = git({S("rev-parse"), S("--verify"), S("-q"), S("HEAD")}, &noHead);
    git({S("commit"), S("-q"), S("--allow-empty"), S("--author=") + author, S("-m"), message});
    const QString made = git({S("rev-parse"), S("HEAD")});
    EXPECT_NE(made, before) << "no commit was made for " << message.toStdString();
    return made;
  }
  std::shared_ptr<SearchClient> client() const { return std::static_pointer_cast<SearchClient>(document); }
  // Waits until the indexer has put every commit into the message index.
  bool waitUntilIndexed() const {
    const std::shared_ptr<SearchManager> manager = document->searchManager();
    return pumpMainUntil(
        [&] {
          return manager && manager->messageIndex() &&
                 manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromRawValue(parser)));
        },
        30s);
  }
  // In no particular order: hits of equal relevance may come either way.
  QStringList foundCommits() const {
    QStringList shas;
    for (const Commit& commit : document->commitList()->searchResultsCommitList()->commits())
      shas.append(commit.oid().rawValue());
    shas.sort();
    return shas;
  }

  test::ScopedCacheHome cacheHome;
  QString parser, thanks, crash;
};

}  // namespace

// Before its set-up the document has no search to offer; after it, its
// search field may show the results menu and the history reads its
// searcher's results.
TEST_F(RepositorySearchTest, TheDocumentAnswersAsTheSearchClientOfItsField) {
  {
    test::ShellDocument unopened;
    EXPECT_TRUE(unopened.allowsSearchMenu());
    EXPECT_EQ(unopened.searcher(), nullptr);
    EXPECT_EQ(unopened.searchProgress(), nullptr);
    EXPECT_FALSE(unopened.isFilteringCommits());
  }
  openDocument();
  const std::shared_ptr<SearchClient> search = client();
  EXPECT_TRUE(search->allowsSearchMenu());
  ASSERT_NE(search->searcher(), nullptr);
  ASSERT_NE(search->searchProgress(), nullptr);
  EXPECT_EQ(search->repositoryURL(), document->repositoryURL());
  EXPECT_EQ(search->notificationObject(), document->sharedChangesetContext()->notificationObject());
  EXPECT_FALSE(search->isFilteringCommits());

  // What the field stores goes to the document's own selection state.
  search->setHistoryQuery(platform::AttributedString(S("fix")));
  ASSERT_TRUE(document->historyQuery().has_value());
  EXPECT_EQ(document->historyQuery()->string(), S("fix"));
  EXPECT_TRUE(document->hasHistoryQuery());
  search->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{}));
  ASSERT_TRUE(document->selectedSourceItem().has_value());
  EXPECT_TRUE(document->selectedSourceItem()->isSearch());
  EXPECT_EQ(search->selectedSourceItem(), document->selectedSourceItem());
}

// Text typed into the field finds commits by their messages and by
// revision; an author's name finds only the commits whose message holds it,
// since messages are what the index holds.
TEST_F(RepositorySearchTest, TypedTextRestrictsTheHistoryToTheFoundCommits) {
  openDocument();
  ASSERT_TRUE(waitUntilIndexed());
  SearchFieldModel field;
  field.attach(client());
  int progressPosts = 0;
  const platform::Subscription progress = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kSearchProgressDidChange, document->notificationObject().get(),
      [&](const platform::Notification&) { ++progressPosts; });

  struct Case {
    const char* name;
    QString text;
    QStringList found;
  };
  const std::vector<Case> cases = {
      {"a word of a message", S("crash"), {crash}},
      {"a part of a word", S("pars"), {parser, crash}},
      {"an abbreviated commit id", parser.left(8), {parser}},
      {"an author's name", S("Ada"), {thanks}},
      {"an author's surname only in the signature", S("Hopper"), {}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.found.sort();
    progressPosts = 0;
    ASSERT_TRUE(field.replaceCharacters({0, field.text().length()}, c.text));
    ASSERT_TRUE(document->selectedSourceItem().has_value());
    EXPECT_TRUE(document->selectedSourceItem()->isSearch());
    ASSERT_TRUE(document->historyQuery().has_value());
    EXPECT_EQ(document->historyQuery()->string(), c.text);
    // The list follows the results as they arrive, and the document says
    // each time that the search's progress may have changed.
    EXPECT_TRUE(pumpMainUntil(
        [&] { return !document->searchProgress()->isSearching() && foundCommits() == c.found; }, 30s))
        << foundCommits().join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(progressPosts, 0);
  }
}

// A term too short for the index's trigrams matches in any case in every
// script, as a longer one does; each search, with results or none, ends the
// field's progress and the history's loading bar and replaces the results
// before it.
TEST_F(RepositorySearchTest, ShortTermsMatchInAnyCaseAndEverySearchEnds) {
  const QString german = commitAs(S("Änderung der Übersicht"), S("Ada Lovelace <ada@example.com>"));
  const QString french = commitAs(S("Résumé à jour"), S("Ada Lovelace <ada@example.com>"));
  const QString greek = commitAs(S("ΔΙΟΡΘΩΣΗ σφάλματος"), S("Ada Lovelace <ada@example.com>"));
  const QString russian = commitAs(S("Исправить Журнал"), S("Ada Lovelace <ada@example.com>"));
  openDocument();
  const std::shared_ptr<SearchManager> manager = document->searchManager();
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        if (!manager || !manager->messageIndex()) return false;
        for (const QString& sha : {parser, thanks, crash, german, french, greek, russian})
          if (!manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromRawValue(sha))))
            return false;
        return true;
      },
      30s));
  SearchFieldModel field;
  field.attach(client());
  const CommitListRows rows(document->sharedChangesetContext().get(), nullptr);

  struct Case {
    const char* text;
    QStringList found;
  };
  // Each case follows one with other results, so that stale rows would show.
  const std::vector<Case> cases = {
      {"crash", {crash}},        {"ä", {german}},   {"Ü", {german}},        {"üb", {german}},
      {"é", {french}},           {"À", {french}},   {"änderung", {german}}, {"σφ", {greek}},
      {"δι", {greek}},           {"жу", {russian}}, {"ИС", {russian}},      {"ß", {}},
      {"pars", {parser, crash}}, {"zq", {}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.text);
    c.found.sort();
    ASSERT_TRUE(field.replaceCharacters({0, field.text().length()}, S(c.text)));
    EXPECT_TRUE(pumpMainUntil(
        [&] {
          return !document->searchProgress()->isSearching() && !rows.isSearchRunning() &&
                 foundCommits() == c.found && document->commitList()->count() == int(c.found.size());
        },
        30s))
        << foundCommits().join(QLatin1Char(' ')).toStdString();
  }
}

// A field placed in the window before the document was set up has no
// search to follow yet; once the document has one, the next edit lists the
// matching files from it.
TEST_F(RepositorySearchTest, AFieldPlacedBeforeTheSetUpListsTheFilesOfTheSearchMadeLater) {
  document = std::make_shared<test::ShellDocument>();
  QStringList listed;
  SearchFieldModel field(
      SearchFieldModel::Hooks{[&](const SearchMenuItems& rows) {
                                listed.clear();
                                for (const auto& row : rows)
                                  if (const auto* file = dynamic_cast<const FileSearchMenuItem*>(row.get()))
                                    listed.append(file->relativePath());
                              },
                              {},
                              {}});
  field.attach(client());
  ASSERT_EQ(document->searcher(), nullptr);

  const QUrl url = QUrl::fromLocalFile(root);
  document->setFileUrl(url);
  document->read(url, S("com.quendar.vantry.repo"));
  ASSERT_TRUE(pumpMainUntil([&] { return document->searcher() != nullptr; }, 30s));
  ASSERT_TRUE(waitUntilIndexed());
  ASSERT_TRUE(field.replaceCharacters({0, 0}, S("readme")));
  EXPECT_TRUE(pumpMainUntil([&] { return listed == QStringList{S("docs/readme.md")}; }, 30s))
      << listed.join(QLatin1Char(' ')).toStdString();
}

// The launch after the one that built the index opens it as it was left:
// the user's text finds the commits at once, and the window hears that the
// search is over, as its spinners only redraw when told. No pass adds
// anything then, so the search itself must say so.
TEST_F(RepositorySearchTest, ASearchInTheNextLaunchFindsTheIndexedCommitsAndEnds) {
  openDocument();
  ASSERT_TRUE(waitUntilIndexed());
  const QString statePath = *document->searchManager()->indexStateURL();
  ASSERT_TRUE(pumpMainUntil([&] { return loadIndexState(statePath).youngestCommit.has_value(); }, 30s));
  document->close();
  document.reset();

  for (const QString& text : {S("crash"), S("review")}) {
    SCOPED_TRACE(text.toStdString());
    openDocument();
    std::optional<bool> toldSearching;
    platform::Subscription progress = platform::NotificationCenter::defaultCenter().addObserver(
        changesetNotifications::kSearchProgressDidChange, document->notificationObject().get(),
        [&](const platform::Notification&) { toldSearching = document->searchProgress()->isSearching(); });
    SearchFieldModel field;
    field.attach(client());
    ASSERT_TRUE(field.replaceCharacters({0, 0}, text));
    const QStringList expected{text == S("crash") ? crash : thanks};
    EXPECT_TRUE(pumpMainUntil([&] { return toldSearching == false && foundCommits() == expected; }, 30s))
        << foundCommits().join(QLatin1Char(' ')).toStdString();
    progress.cancel();
    document->close();
    document.reset();
  }
}
