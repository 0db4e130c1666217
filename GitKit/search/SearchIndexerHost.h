#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;
class RepositoryController;
class SearchIndex;

// What the indexer needs of its owner (the search manager); called on the
// main thread.
class SearchIndexerHost {
 public:
  virtual ~SearchIndexerHost() = default;
  virtual std::shared_ptr<RepositoryController> repositoryController() const = 0;
  // The repository whose history is indexed, shared with its windows: a
  // pass reads its references, and walks through a repository of its own
  // opened at the same place.
  virtual std::shared_ptr<Repository> indexedRepository() const = 0;
  virtual std::shared_ptr<SearchIndex> messageIndex() const = 0;
  virtual std::shared_ptr<SearchIndex> fileIndex() const = 0;
  virtual std::optional<QString> indexStateURL() const = 0;
  // While true a refresh starts no pass: the owner refreshes the indexer
  // once it lets passes run.
  virtual bool holdsPasses() const { return false; }
  // A pass added commits and flushed both indexes.
  virtual void refreshSearches() = 0;
  virtual void indexStateSaved() = 0;
  virtual void indexStateSaveFailed() = 0;
};

}  // namespace vantry
