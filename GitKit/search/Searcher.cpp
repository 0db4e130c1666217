/*
 * Sends one text three ways: to a revision lookup on the pool, to the message fetcher and to the
 * file fetcher. The lookup's commit comes back through the main queue into m_shaLookupResult, and
 * resultsPublisher joins it with the message results for each subscriber. File results are passed
 * on as they are. Each new text cancels the lookup before it, and a searcher without fetchers
 * publishes m_noResults in their place.
 */
#include "GitKit/search/Searcher.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitKit/search/MessageFetcher.h"
#include "GitKit/search/SearchIndex.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"

#include <set>

namespace vantry {

namespace {

// Keeps the order of the message results: lookup A with messages B, A, C gives A, B, C.
QList<OID> merged(const std::optional<OID>& lookup, const QStringList& messageResults) {
  QList<OID> ids;
  std::set<OID> seen;
  if (lookup) {
    ids.append(*lookup);
    seen.insert(*lookup);
  }
  for (const QString& text : messageResults) {
    // A text that is no id can only come from a damaged index.
    const std::optional<OID> oid = OID::fromUnsafeRawValue(text);
    // The insertion reports false for an id already listed, which drops repeats as well as the
    // looked-up commit.
    if (oid && seen.insert(*oid).second) ids.append(*oid);
  }
  return ids;
}

}  // namespace

std::shared_ptr<Searcher> Searcher::make(const std::shared_ptr<SearchIndex>& messageIndex,
                                         const std::shared_ptr<SearchIndex>& fileIndex,
                                         std::shared_ptr<Repository> repository) {
  std::shared_ptr<MessageFetcher> messageFetcher = MessageFetcher::make(messageIndex);
  std::shared_ptr<Fetcher> fileFetcher = Fetcher::make(fileIndex, SearchCategory::file);
  if (!messageFetcher || !fileFetcher || !repository) return nullptr;
  return std::shared_ptr<Searcher>(
      new Searcher(std::move(repository), std::move(messageFetcher), std::move(fileFetcher)));
}

std::shared_ptr<Searcher> Searcher::makeRevisionLookupOnly(std::shared_ptr<Repository> repository) {
  if (!repository) return nullptr;
  return std::shared_ptr<Searcher>(new Searcher(std::move(repository), nullptr, nullptr));
}

Searcher::Searcher(std::shared_ptr<Repository> repository, std::shared_ptr<MessageFetcher> messageFetcher,
                   std::shared_ptr<Fetcher> fileFetcher)
    : m_repository(std::move(repository)),
      m_messageFetcher(std::move(messageFetcher)),
      m_fileFetcher(std::move(fileFetcher)) {}

// A lookup or fetch may still be under way; its results have no one left to go to.
Searcher::~Searcher() {
  if (m_lookup) m_lookup->cancel();
  if (m_messageFetcher) m_messageFetcher->cancel();
  if (m_fileFetcher) m_fileFetcher->cancel();
}

void Searcher::search(const QString& text, bool force) {
  m_query = text;
  lookUp(text);
  if (m_messageFetcher) m_messageFetcher->fetch(text, force);
  if (m_fileFetcher) m_fileFetcher->fetch(text, force);
}

void Searcher::lookUp(const QString& text) {
  if (m_lookup) m_lookup->cancel();
  m_lookup.reset();
  // The last text's commit is not this text's: withdrawn at once.
  m_shaLookupResult.send(std::nullopt);
  if (text.trimmed().isEmpty()) return;
  const platform::CancellationToken token;
  // This copy is what the next lookUp() or the destructor cancels, while the task checks its own.
  m_lookup = token;
  // libgit2 waits for the repository's lock, which other work may hold: the
  // lookup never runs on the main thread.
  platform::runOnPool(token, [repository = m_repository, text, token, weak = weak_from_this()] {
    std::optional<OID> found;
    try {
      // Most texts typed name no revision: that is no fault to log.
      if (std::optional<Commit> commit = repository->commitNamedBy(text)) found = commit->oid();
    } catch (const std::exception&) {
      // The commit it names could not be read (logged): no lookup result.
    }
    // Nothing found needs no message: the empty result was already sent when the lookup began.
    if (!found || token.isCancelled()) return;
    platform::DispatchQueue::main().async([weak, token, found] {
      // Checked again because a newer text may have arrived while this block waited in the queue.
      // Cancelling happens on this same thread, so it cannot come between the check and the send.
      if (token.isCancelled()) return;
      if (auto searcher = weak.lock()) searcher->m_shaLookupResult.send(found);
    });
  });
}

platform::Publisher<QList<OID>> Searcher::resultsPublisher() const {
  platform::Publisher<std::optional<OID>> lookups = m_shaLookupResult.publisher();
  platform::Publisher<QStringList> messages =
      m_messageFetcher ? m_messageFetcher->results().publisher() : m_noResults.publisher();
  return platform::Publisher<QList<OID>>(
      [lookups, messages](platform::Publisher<QList<OID>>::Callback callback) {
        struct Latest {
          // The outer optional says whether the lookup has reported yet, the inner one whether it
          // found a commit.
          std::optional<std::optional<OID>> lookup;
          std::optional<QStringList> messages;
        };
        auto latest = std::make_shared<Latest>();
        auto send = [latest, callback] {
          // Holds back until both sources have reported, so that no subscriber gets a list built
          // from one of them alone.
          if (latest->lookup && latest->messages) callback(merged(*latest->lookup, *latest->messages));
        };
        // Owned by the cancel closure below, which keeps both subscriptions for as long as the
        // joined one.
        auto subscriptions = std::make_shared<std::pair<platform::Subscription, platform::Subscription>>();
        subscriptions->first = lookups.subscribe([latest, send](const std::optional<OID>& lookup) {
          latest->lookup = lookup;
          send();
        });
        subscriptions->second = messages.subscribe([latest, send](const QStringList& list) {
          latest->messages = list;
          send();
        });
        return platform::Subscription([subscriptions] {
          subscriptions->first.cancel();
          subscriptions->second.cancel();
        });
      });
}

platform::Publisher<QStringList> Searcher::fileResultsPublisher() const {
  return m_fileFetcher ? m_fileFetcher->results().publisher() : m_noResults.publisher();
}

}  // namespace vantry
