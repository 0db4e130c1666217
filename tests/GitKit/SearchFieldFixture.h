#pragma once

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "GitKit/search/SearchOwner.h"
#include "GitKit/search/SearchProgress.h"
#include "GitKit/search/SearchResultsPublisher.h"
#include "tests/GitCore/RepositoryControllerFixture.h"
#include "tests/GitKit/SearchFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace vantry::test {

// A search client of the test's own over a real search manager: it stores
// what the field gives it, as a repository document would.
class TestSearchClient final : public SearchClient {
 public:
  bool allowsSearchMenu() const override { return allowsMenu; }
  std::optional<platform::AttributedString> historyQuery() const override { return query; }
  void setHistoryQuery(std::optional<platform::AttributedString> newQuery) override {
    query = std::move(newQuery);
  }
  std::optional<SelectedSourceItem> selectedSourceItem() const override { return sourceItem; }
  void setSelectedSourceItem(std::optional<SelectedSourceItem> item) override {
    sourceItem = std::move(item);
  }
  std::shared_ptr<SearchResultsPublisher> searcher() const override { return search; }
  std::optional<QUrl> repositoryURL() const override { return url; }
  std::shared_ptr<SearchProgress> searchProgress() const override { return progress; }
  bool isFilteringCommits() const override { return filtering; }
  std::shared_ptr<void> notificationObject() override { return token; }

  bool allowsMenu = true;
  std::optional<platform::AttributedString> query;
  std::optional<SelectedSourceItem> sourceItem;
  std::shared_ptr<SearchResultsPublisher> search;
  std::optional<QUrl> url;
  std::shared_ptr<SearchProgress> progress;
  bool filtering = false;
  std::shared_ptr<int> token = std::make_shared<int>(0);
};

// The window that hosts the field, as the repository window does.
class TestSearchWindow final : public QWidget, public SearchOwner {
 public:
  TestSearchWindow() : field(new SearchField(this)), list(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field);
    layout->addWidget(list, 1);
    list->setFocusPolicy(Qt::StrongFocus);
    resize(520, 360);
  }

  QPointer<SearchMenuWindow> searchMenuWindow() const override { return menu; }
  void setSearchMenuWindow(QPointer<SearchMenuWindow> window) override { menu = std::move(window); }
  SearchField* focusedSearchField() const override {
    return isAncestorOf(QApplication::focusWidget()) ? qobject_cast<SearchField*>(QApplication::focusWidget())
                                                     : nullptr;
  }
  bool isTypingThrough() const override { return typingThrough; }
  void setTypingThrough(bool flag) override { typingThrough = flag; }
  std::optional<DiffContext> repositoryDiffContext() const override { return diffContext; }
  // As the repository window does: the field takes the focus and the key.
  void interpretKeyEvent(const QKeyEvent& event) override {
    interpretedWhileTypingThrough.push_back(typingThrough);
    field->setFocus();
    QKeyEvent copy(QEvent::KeyPress, event.key(), event.modifiers(), event.text());
    QCoreApplication::sendEvent(field, &copy);
  }

  SearchField* field;
  QWidget* list;
  QPointer<SearchMenuWindow> menu;
  bool typingThrough = false;
  std::optional<DiffContext> diffContext = DiffContext::commit;
  std::vector<bool> interpretedWhileTypingThrough;
};

// A repository with a few commits, its search manager indexing under the
// test's own caches folder, and a client holding one search.
class SearchFieldRepository {
 public:
  SearchFieldRepository() {
    parser = repo.commitFile(QStringLiteral("src/parser.c"), QStringLiteral("int parse;"),
                             QStringLiteral("Add the parser"));
    readme = repo.commitFile(QStringLiteral("docs/readme.md"), QStringLiteral("# Read me"),
                             QStringLiteral("Write the \"read me\" file"));
    crash = repo.commitFile(QStringLiteral("src/parser.c"), QStringLiteral("int parse = 0;"),
                            QStringLiteral("Fix a crash when reading"));
    opened.emplace(repo);
    manager = SearchManager::make(opened->controller);
    // The stored index opens on the pool.
    if (manager) OpenedRepository::waitFor([&] { return !manager->isOpening(); });
    client->search = manager ? manager->makeSearcherOwner() : nullptr;
    client->url = repo.url();
    // The indexer finds the two files the commits added; the test puts them
    // in at once, with two names no commit added, so that the menu has rows
    // before the first pass ends.
    if (manager && manager->fileIndex()) {
      for (const QString& path : {QStringLiteral("src/parser.c"), QStringLiteral("docs/readme.md"),
                                  QStringLiteral("docs/reading-list.md"), QStringLiteral("src/reader.c")}) {
        manager->fileIndex()->addDocument(QStringLiteral("file:///") + path,
                                          path.section(QLatin1Char('/'), -1), true);
      }
      manager->fileIndex()->flush();
    }
  }

  // Waits until the indexer has put every commit into the message index.
  bool waitUntilIndexed() {
    return OpenedRepository::waitFor([&] {
      return manager && manager->messageIndex() &&
             manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromUnsafeRawValue(crash)));
    });
  }

  ScopedCacheHome cacheHome;
  GitRepo repo;
  QString parser, readme, crash;
  std::optional<OpenedRepository> opened;
  std::shared_ptr<SearchManager> manager;
  std::shared_ptr<TestSearchClient> client = std::make_shared<TestSearchClient>();
};

}  // namespace vantry::test
