#pragma once

#include "GitKit/search/IndexState.h"
#include "platform/CancellationToken.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class SearchIndexerHost;

// Keeps one repository's message index filled with its commits, and, with
// a finder of added files, its file index with the names of the files each
// commit added. A pass walks the history reachable from HEAD, branches,
// remote-tracking branches and tags, newest first, and adds every commit
// that the message index does not hold yet. The index keeps where the
// last pass that reached its end started (its tips): later passes leave
// out their ancestry, so that a refresh reads only what was added since,
// and first take out what the tips reached and the references no longer
// reach (a deleted or rewritten branch), so that the indexes hold what a
// new one would; when a tip is gone from the repository the indexes are
// built anew. While HEAD, the branches and the tags stand where they stood
// for that pass, a pass reads them and walks nothing. A pass starts at
// creation and on every programmatic refresh of the repository, unless the
// host holds passes then; a new pass cancels the running one.
//
// Made, refreshed and destroyed on the main thread; passes run on the
// shared pool, one at a time, each writing to the indexes on a queue of its
// own while it walks. A pass that walks reads the history through a
// repository of its own, opened as it starts and freed as it ends, so that
// the commits and trees it read leave the process with it and the
// repository shared with the windows keeps none of them.
class SearchIndexer : public std::enable_shared_from_this<SearchIndexer> {
 public:
  using StateWriter = std::function<void(const IndexState&, const std::optional<QString>&)>;

  // Loads the state from the host's state file, subscribes to refreshes and
  // starts the first pass. `writeState` is how every new state is stored;
  // without `findsAddedFiles` no file name is indexed.
  static std::shared_ptr<SearchIndexer> make(const std::weak_ptr<SearchIndexerHost>& host,
                                             StateWriter writeState = writeIndexState,
                                             bool findsAddedFiles = false);
  // Cancels the running pass and waits until it has stopped.
  ~SearchIndexer();
  SearchIndexer(const SearchIndexer&) = delete;
  SearchIndexer& operator=(const SearchIndexer&) = delete;

  IndexState indexState() const;
  void refreshIndex();

  // The number of commits a pass added, on the main thread, after every
  // pass that reached its end (its indexes flushed, its state saved).
  platform::Publisher<int> passFinished() const { return m_passFinished.publisher(); }

  // Shared with the running pass, which outlives neither it nor the host.
  struct Shared;

 private:
  SearchIndexer(const std::weak_ptr<SearchIndexerHost>& host, StateWriter writeState, bool findsAddedFiles);

  std::weak_ptr<SearchIndexerHost> m_host;
  const bool m_findsAddedFiles;
  std::shared_ptr<Shared> m_shared;
  std::optional<platform::Subscription> m_refreshes;
  std::optional<platform::CancellationToken> m_pass;
  platform::Signal<int> m_passFinished;
};

}  // namespace vantry
