#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/GrowingCommitRowItemList.h"
#include "GitCore/history/SourcedCommitList.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchProgress.h"
#include "GitKit/search/SearchResultsPublisher.h"
#include "Keel2Kit/documents/ChangesetComparison.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "Utilities/Logging.h"

#include <QApplication>
#include <QPointer>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vantry {

Keel2BaseRepoDocument::Keel2BaseRepoDocument() {
  add(kOpenDiffToolInNewTabCommand, [this](const platform::ui::Command&) { openDiffToolInNewTab(); });
  // A repository window has nothing to save.
  const auto disabled = [](const platform::ui::Command&, platform::ui::CommandItemState& state) {
    state.enabled = false;
  };
  add(
      kSaveDocumentCommand, [](const platform::ui::Command&) {}, disabled);
  add(
      kSaveDocumentAsCommand, [](const platform::ui::Command&) {}, disabled);
}

Keel2BaseRepoDocument::~Keel2BaseRepoDocument() = default;

QString Keel2BaseRepoDocument::frameAutosaveName() const {
  // The dynamic class, not the one that last declared Q_OBJECT: a subclass
  // need not be a meta-object class of its own to keep its own frame.
  const char* mangled = typeid(*this).name();
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
  return name.section(QStringLiteral("::"), -1);
}

void Keel2BaseRepoDocument::setUp() {
  Keel2BaseDocument::setUp();
  // Without a caches folder the manager keeps no index and finds commits
  // by revision only.
  if (!m_searchManager) {
    SearchManager::Options options;
    options.holdsIndexing = true;
    m_searchManager = SearchManager::make(repositoryController(), options);
    releaseIndexingAfterHistoryWalk();
  }
  attachSearcher();
  if (!m_searchProgress) {
    const auto self = std::dynamic_pointer_cast<SearchClient>(shared_from_this());
    m_searchProgress = std::make_shared<DocumentSearchProgress>(self);
  }
}

void Keel2BaseRepoDocument::releaseIndexingAfterHistoryWalk() {
  if (!m_searchManager) return;
  const std::shared_ptr<CommitListFacade> list = commitList();
  if (!list || !list->commitList()) {
    m_searchManager->releaseIndexing();
    return;
  }
  const QPointer<Keel2BaseRepoDocument> self(this);
  const auto release = [self] {
    if (!self || !self->m_searchManager) return;
    self->m_searchManager->releaseIndexing();
    // Dropped later: a subscription is not cancelled from its own delivery.
    QMetaObject::invokeMethod(
        self.data(),
        [self] {
          if (!self) return;
          self->m_historyListListener.reset();
          self->m_historyCountListener.reset();
          self->m_historyRowsListener.reset();
        },
        Qt::QueuedConnection);
  };
  // A window that shows another list (a file's history) walks no whole
  // history: nothing to wait for.
  const std::weak_ptr<CommitListProtocol> sourced =
      std::static_pointer_cast<CommitListProtocol>(list->commitList());
  m_historyListListener = list->currentCommitListPublisher().subscribe(
      [sourced, release](const std::shared_ptr<CommitListProtocol>& current) {
        if (current && current != sourced.lock()) release();
      });
  // The rows of the latest walk, which a new source or a reload replaces.
  m_historyRowsListener = list->commitList()->commitRowItemsPublisher().subscribe(
      [self, release](const std::shared_ptr<GrowingCommitRowItemList>& rows) {
        if (!self || !rows) return;
        const std::weak_ptr<GrowingCommitRowItemList> weakRows = rows;
        self->m_historyCountListener =
            rows->numberOfAvailableItemsPublisher().subscribe([weakRows, release](int) {
              const std::shared_ptr<GrowingCommitRowItemList> current = weakRows.lock();
              if (current && !current->isLoading()) release();
            });
      });
}

void Keel2BaseRepoDocument::attachSearcher() {
  m_searchingListener.reset();
  m_failureListener.reset();
  m_searchFailure.reset();
  m_searcher = m_searchManager ? m_searchManager->makeSearcherOwner() : nullptr;
  if (!m_searcher) return;
  // The history's search results follow the searcher for as long as the
  // commit list lives; the owner keeps its subscribers across rebuilds.
  if (const std::shared_ptr<CommitListFacade> list = commitList()) {
    list->setSearchResultOIDs(m_searcher->commitResultsPublisher());
  }
  // Every end of a search is told, a stopped or replaced one's too, so that
  // no spinner or loading bar runs on after it.
  const QPointer<Keel2BaseRepoDocument> self(this);
  m_searchingListener = m_searcher->searchingPublisher().subscribe([self](bool) {
    if (self) self->postSearchProgressDidChange();
  });
  // A failure is told with the end of its search, where the spinner was.
  m_failureListener =
      m_searcher->failurePublisher().subscribe([self](const std::optional<SearchFailure>& failure) {
        if (!self || self->m_searchFailure == failure) return;
        self->m_searchFailure = failure;
        self->postSearchProgressDidChange();
      });
}

std::optional<QString> Keel2BaseRepoDocument::textSearchFailure() const {
  if (!m_searchFailure) return std::nullopt;
  return searchFailureMessage(*m_searchFailure);
}

bool Keel2BaseRepoDocument::isFilteringCommits() const {
  const std::shared_ptr<CommitListFacade> list = commitList();
  return list && list->isFiltering();
}

bool Keel2BaseRepoDocument::isTextSearchRunning() const { return m_searcher && m_searcher->isSearching(); }

std::optional<QString> Keel2BaseRepoDocument::tabbingIdentifier() const {
  const std::optional<QUrl> url = repositoryURL();
  if (!url) return std::nullopt;
  return url->toString(QUrl::FullyEncoded);
}

void Keel2BaseRepoDocument::makeWindowControllers() {
  const auto& factory = Keel2WindowFactories::shared().repository;
  if (!factory) {
    logError(nullptr, "repository: no repository window is registered; %{public, redact.paths}@ is not shown",
             displayName());
    return;
  }
  addRepositoryWindowController(factory(frameAutosaveName(), tabbingIdentifier()));
}

void Keel2BaseRepoDocument::openDiffToolInNewTab() {
  const std::optional<Changeset> first = firstChangeset();
  const std::optional<Changeset> second = secondChangeset();
  if (!first || !second) {
    QApplication::beep();
    Q_EMIT beeped();
    return;
  }
  const QStringList paths = selectedRelativePaths().value(DiffContext::commit);
  const std::optional<QString> path = paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.front());
  openChangesetComparison(repositoryURL(), first, second, path, {});
}

}  // namespace vantry
