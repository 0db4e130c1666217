#pragma once

#include "GitCore/git/OID.h"
#include "platform/CancellationToken.h"
#include "platform/Published.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantry {

class Fetcher;
class MessageFetcher;
class Repository;
class SearchIndex;

// One search of commits: the user's text goes to the message and file
// fetchers and is looked up as a revision (an id, a branch, HEAD~2, ...).
// The merged list names the looked-up commit first, then the commits whose
// messages match, each commit once.
//
// Made, used and destroyed on the main thread; the revision lookup runs on
// the shared pool, and only the newest one is published.
class Searcher : public std::enable_shared_from_this<Searcher> {
 public:
  // Null when either index is missing.
  static std::shared_ptr<Searcher> make(const std::shared_ptr<SearchIndex>& messageIndex,
                                        const std::shared_ptr<SearchIndex>& fileIndex,
                                        std::shared_ptr<Repository> repository);
  // A searcher without an index (no caches folder, search turned off):
  // only the revision lookup answers.
  static std::shared_ptr<Searcher> makeRevisionLookupOnly(std::shared_ptr<Repository> repository);
  ~Searcher();
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  const QString& query() const { return m_query; }
  const std::shared_ptr<Repository>& repository() const { return m_repository; }
  // Null for a lookup-only searcher.
  const std::shared_ptr<MessageFetcher>& messageFetcher() const { return m_messageFetcher; }
  const std::shared_ptr<Fetcher>& fileFetcher() const { return m_fileFetcher; }
  const platform::Published<std::optional<OID>>& shaLookupResult() const { return m_shaLookupResult; }

  // `force` makes the fetchers search again for an unchanged text.
  void search(const QString& text, bool force);

  // The whole merged list each time the lookup or the message results change.
  platform::Publisher<QList<OID>> resultsPublisher() const;
  // The matching repository-relative paths.
  platform::Publisher<QStringList> fileResultsPublisher() const;

 private:
  Searcher(std::shared_ptr<Repository> repository, std::shared_ptr<MessageFetcher> messageFetcher,
           std::shared_ptr<Fetcher> fileFetcher);
  void lookUp(const QString& text);

  QString m_query;
  const std::shared_ptr<Repository> m_repository;
  const std::shared_ptr<MessageFetcher> m_messageFetcher;
  const std::shared_ptr<Fetcher> m_fileFetcher;
  platform::Published<std::optional<OID>> m_shaLookupResult{std::nullopt};
  // Stands in for the results of a lookup-only searcher.
  platform::Published<QStringList> m_noResults;
  std::optional<platform::CancellationToken> m_lookup;
};

}  // namespace vantry
