/*
 * Gives an indexer one open repository and two indexes, one for messages and one for files. Both
 * are made once, at construction, so successive passes over the same host continue from what
 * earlier ones stored.
 */
#pragma once

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchIndexerHost.h"

#include <memory>

namespace vantry::bench {

// The search manager's part an indexer needs, over one repository, with the
// index in the caches folder of the run.
class SearchBenchHost final : public vantry::SearchIndexerHost {
 public:
  explicit SearchBenchHost(std::shared_ptr<vantry::Repository> repository)
      : m_repository(std::move(repository)) {
    // Reads the member because the parameter has already been moved from.
    m_messageIndex = vantry::SearchIndex::make(m_repository->url(), vantry::SearchCategory::message);
    m_fileIndex = vantry::SearchIndex::make(m_repository->url(), vantry::SearchCategory::file);
  }
  // No window stands behind this host; the repository comes from indexedRepository() instead.
  std::shared_ptr<vantry::RepositoryController> repositoryController() const override { return nullptr; }
  std::shared_ptr<vantry::Repository> indexedRepository() const override { return m_repository; }
  std::shared_ptr<vantry::SearchIndex> messageIndex() const override { return m_messageIndex; }
  std::shared_ptr<vantry::SearchIndex> fileIndex() const override { return m_fileIndex; }
  // SearchIndexReopen rewrites the state at this path before each timed pass.
  std::optional<QString> indexStateURL() const override {
    return *vantry::indexFolder(m_repository->url()) + QStringLiteral("/index-state");
  }
  // Nothing to notify here: the benchmarks wait on the indexer's passFinished() instead.
  void refreshSearches() override {}
  void indexStateSaved() override {}
  void indexStateSaveFailed() override {}

 private:
  std::shared_ptr<vantry::Repository> m_repository;
  std::shared_ptr<vantry::SearchIndex> m_messageIndex, m_fileIndex;
};

}  // namespace vantry::bench
