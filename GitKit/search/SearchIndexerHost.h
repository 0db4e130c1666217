#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class RepositoryController;
class RevWalk;
class SearchIndex;

// What the indexer needs of its owner (the search manager); called on the
// main thread.
class SearchIndexerHost {
 public:
  virtual ~SearchIndexerHost() = default;
  virtual std::shared_ptr<RepositoryController> repositoryController() const = 0;
  virtual std::shared_ptr<RevWalk> revWalk() = 0;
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
