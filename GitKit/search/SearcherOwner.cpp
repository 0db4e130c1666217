#include "GitKit/search/SearcherOwner.h"

#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/Searcher.h"

namespace vantry {

namespace {

// Subscribes to the inner publisher of the current searcher, dropping the
// previous searcher's subscription when it changes.
template <class T>
platform::Publisher<T> switchingPublisher(platform::Publisher<std::weak_ptr<Searcher>> searchers,
                                          platform::Publisher<T> (*inner)(const Searcher&)) {
  return platform::Publisher<T>([searchers, inner](typename platform::Publisher<T>::Callback callback) {
    auto current = std::make_shared<platform::Subscription>();
    auto outer = std::make_shared<platform::Subscription>(
        searchers.subscribe([current, callback, inner](const std::weak_ptr<Searcher>& weak) {
          current->cancel();
          if (auto searcher = weak.lock())
            *current = inner(*searcher).subscribe(callback);
          else
            *current = platform::Subscription();
        }));
    return platform::Subscription([current, outer] {
      outer->cancel();
      current->cancel();
    });
  });
}

}  // namespace

void SearcherOwner::setSearcher(std::shared_ptr<Searcher> searcher) {
  m_searcher = std::move(searcher);
  m_published.send(m_searcher);
}

platform::Publisher<QList<OID>> SearcherOwner::commitResultsPublisher() const {
  return switchingPublisher<QList<OID>>(m_published.publisher(),
                                        [](const Searcher& searcher) { return searcher.resultsPublisher(); });
}

platform::Publisher<QStringList> SearcherOwner::fileResultsPublisher() const {
  return switchingPublisher<QStringList>(
      m_published.publisher(), [](const Searcher& searcher) { return searcher.fileResultsPublisher(); });
}

bool SearcherOwner::isSearching() const {
  return m_searcher && m_searcher->messageFetcher() && m_searcher->messageFetcher()->isSearching();
}

void SearcherOwner::search(const QString& text) {
  if (m_searcher) m_searcher->search(text, false);
}

}  // namespace vantry
