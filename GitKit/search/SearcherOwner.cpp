/*
 * Gives followers publishers that outlast any single searcher. setSearcher announces each
 * replacement through m_published, and switchingPublisher moves every subscription to the new
 * searcher's publisher, so followers need not subscribe again. The direct calls, isSearching and
 * search, go to the current searcher. The searching state and the failure have a fallback value
 * for when there is no message fetcher to follow.
 */
#include "GitKit/search/SearcherOwner.h"

#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/Searcher.h"

#include <optional>
#include <utility>

namespace vantry {

namespace {

// Subscribes to the inner publisher of the current searcher, dropping the
// previous searcher's subscription when it changes. Without a searcher, or
// for one that has no inner publisher, `fallback` (when given) is sent.
template <class T>
platform::Publisher<T> switchingPublisher(platform::Publisher<std::weak_ptr<Searcher>> searchers,
                                          std::optional<platform::Publisher<T>> (*inner)(const Searcher&),
                                          std::optional<T> fallback = std::nullopt) {
  return platform::Publisher<T>(
      [searchers, inner, fallback](typename platform::Publisher<T>::Callback callback) {
        // Shared by the outer callback, which replaces the inner subscription, and the cancel
        // closure, which ends it.
        auto current = std::make_shared<platform::Subscription>();
        auto outer = std::make_shared<platform::Subscription>(
            searchers.subscribe([current, callback, inner, fallback](const std::weak_ptr<Searcher>& weak) {
              // Ended before the new subscription starts, so that a value from the old searcher
              // cannot follow one from the new.
              current->cancel();
              *current = platform::Subscription();
              const std::shared_ptr<Searcher> searcher = weak.lock();
              std::optional<platform::Publisher<T>> publisher = searcher ? inner(*searcher) : std::nullopt;
              if (publisher)
                *current = publisher->subscribe(callback);
              else if (fallback)
                callback(*fallback);
            }));
        return platform::Subscription([current, outer] {
          // The outer subscription goes first; otherwise a change of searcher could still start an
          // inner one after the cancel.
          outer->cancel();
          current->cancel();
        });
      });
}

}  // namespace

void SearcherOwner::setSearcher(std::shared_ptr<Searcher> searcher) {
  // The searcher replaced goes once its followers follow the new one.
  const std::shared_ptr<Searcher> replaced = std::exchange(m_searcher, std::move(searcher));
  // Sent after m_searcher is set, so a follower that calls isSearching() from its callback asks
  // the new searcher.
  m_published.send(m_searcher);
}

platform::Publisher<QList<OID>> SearcherOwner::commitResultsPublisher() const {
  // No fallback: without a searcher no list is sent, not even an empty one.
  return switchingPublisher<QList<OID>>(m_published.publisher(), [](const Searcher& searcher) {
    return std::optional(searcher.resultsPublisher());
  });
}

platform::Publisher<QStringList> SearcherOwner::fileResultsPublisher() const {
  return switchingPublisher<QStringList>(m_published.publisher(), [](const Searcher& searcher) {
    return std::optional(searcher.fileResultsPublisher());
  });
}

platform::Publisher<bool> SearcherOwner::searchingPublisher() const {
  return switchingPublisher<bool>(
      m_published.publisher(),
      [](const Searcher& searcher) -> std::optional<platform::Publisher<bool>> {
        // A lookup-only searcher counts as not searching, even while its revision lookup runs;
        // isSearching() answers the same.
        if (!searcher.messageFetcher()) return std::nullopt;
        return searcher.messageFetcher()->searching().publisher();
      },
      false);
}

platform::Publisher<std::optional<SearchFailure>> SearcherOwner::failurePublisher() const {
  // The fallback at the end is a present outer optional around an empty inner one, which sends "no
  // failure". A plain nullopt would mean no fallback, and an old failure would stay with the
  // followers.
  return switchingPublisher<std::optional<SearchFailure>>(
      m_published.publisher(),
      [](const Searcher& searcher) -> std::optional<platform::Publisher<std::optional<SearchFailure>>> {
        if (!searcher.messageFetcher()) return std::nullopt;
        return searcher.messageFetcher()->failure().publisher();
      },
      std::optional<std::optional<SearchFailure>>(std::in_place));
}

bool SearcherOwner::isSearching() const {
  return m_searcher && m_searcher->messageFetcher() && m_searcher->messageFetcher()->isSearching();
}

void SearcherOwner::search(const QString& text) {
  // Not forced, so the fetchers may pass over an unchanged text. Without a searcher the text is
  // dropped, not kept for a later one.
  if (m_searcher) m_searcher->search(text, false);
}

}  // namespace vantry
