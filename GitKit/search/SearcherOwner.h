#pragma once

#include "GitKit/search/SearchResultsPublisher.h"

#include <QString>

#include <memory>

namespace vantry {

class Searcher;

// What a search client keeps: the current searcher, which the search
// manager replaces when the index is rebuilt, under publishers whose
// subscribers stay subscribed across the replacement (and hear only the
// current searcher). Main thread only.
class SearcherOwner final : public SearchResultsPublisher {
 public:
  SearcherOwner() = default;

  const std::shared_ptr<Searcher>& searcher() const { return m_searcher; }
  void setSearcher(std::shared_ptr<Searcher> searcher);
  // The query kept while the owner has no searcher (manager's use).
  const QString& query() const { return m_query; }
  void setQuery(const QString& query) { m_query = query; }

  platform::Publisher<QList<OID>> commitResultsPublisher() const override;
  platform::Publisher<QStringList> fileResultsPublisher() const override;
  bool isSearching() const override;
  platform::Publisher<bool> searchingPublisher() const override;
  platform::Publisher<std::optional<SearchFailure>> failurePublisher() const override;
  // Without a searcher it does nothing.
  void search(const QString& text) override;

 private:
  std::shared_ptr<Searcher> m_searcher;
  // Weak, so that a subscriber never keeps a replaced searcher alive.
  platform::Published<std::weak_ptr<Searcher>> m_published;
  QString m_query;
};

}  // namespace vantry
