#include "GitKit/search/SearchIndexer.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/repository/RefreshCenter.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "GitCore/repository/Source.h"
#include "GitKit/search/AddedFileFinder.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexerHost.h"
#include "Utilities/Logging.h"
#include "platform/Allocator.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"

#include <QCryptographicHash>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace vantry {

namespace {

// Commits a pass asks the index about one at a time before it reads all
// the index holds at once: a refresh that meets a new commit or two is
// spared reading the whole history's ids.
constexpr int kQuestionsBeforeReading = 64;
// Messages and names go to the index this many at a time, under one lock.
constexpr size_t kBatch = 256;
// Batches handed to the index that a pass lets wait before it waits itself:
// enough for the pass to go on while the index merges its parts, which
// stops its writing for a tenth of a second or more at a time. With four
// the pass spent an eighth of its time waiting; more than eight, which
// hold some 2 MB of messages, made it no faster.
constexpr int kBatchesWaiting = 8;
// Batches of commits the walk lets wait for the comparison of their trees,
// which is slower than the walk: a few keep the comparison from running dry
// and what a pass holds small.
constexpr int kCommitBatchesWaiting = 4;
// A pass that has met this many commits writes the rest as a long run
// (IndexDatabase::beginBulkWrite()): a first pass, or one after much was
// added, but not the refresh after a commit or two.
constexpr int kCommitsBeforeBulkWrite = 1024;
// Additions are made visible to searches this often during a long pass;
// every flush commits a transaction and starts a new part of the text index,
// which later additions have to merge with.
constexpr int kFlushInterval = 20000;
// Trees a pass keeps for the next commits; a long first pass would
// otherwise keep every tree it read until its end. A pass compares each
// commit with its first parent, which the walk mostly gives next, so the
// trees of the last few commits are all it reads again. The entries bound
// it: a large project's folder trees hold thousands of them each.
constexpr size_t kTreeCacheCountLimit = 4096;
constexpr std::uint64_t kTreeCacheEntryLimit = 65536;

}  // namespace

struct SearchIndexer::Shared {
  Shared(StateWriter writer, IndexState loaded) : writeState(std::move(writer)), state(std::move(loaded)) {}

  IndexState currentState() {
    std::lock_guard lock(stateMutex);
    return state;
  }

  // Stores the state and writes it at once; writes run one at a time and
  // always write the state stored last. Answers whether the write held.
  bool store(const IndexState& newState, const std::optional<QString>& path) {
    {
      std::lock_guard lock(stateMutex);
      state = newState;
    }
    std::lock_guard save(saveMutex);
    try {
      writeState(currentState(), path);
      return true;
    } catch (const std::exception&) {
      // Logged by the writer; the host decides what follows.
      return false;
    }
  }

  const StateWriter writeState;
  std::mutex stateMutex;
  IndexState state;
  std::mutex saveMutex;
  // Held by the pass that runs: a new pass waits for the cancelled one.
  std::mutex passMutex;
};

namespace {

struct PassInput {
  // Shared with the windows: only its references are read.
  std::shared_ptr<Repository> repository;
  std::shared_ptr<SearchIndex> messageIndex;
  std::shared_ptr<SearchIndex> fileIndex;
  std::optional<QString> statePath;
  bool findsAddedFiles = false;
};

// What a pass reads the history through, its own alone: libgit2 keeps
// every commit and tree read in its repository's object cache, which would
// otherwise hold a first pass's reading for as long as the windows keep the
// shared repository open. The finder of added files reads the trees
// through a second repository of the same folder: a repository's reads
// take its lock, and the walk and the comparison of trees run on threads of
// their own.
struct PassReader {
  std::shared_ptr<Repository> repository;
  std::shared_ptr<RevWalk> revWalk;
  std::shared_ptr<AddedFileFinder> addedFileFinder;
};

// Opens the pass's repository at the shared one's place; none, with a log
// line, when it cannot be opened. A pass that walks the whole history reads
// it in the commit-graph's order, as the shared one would. A refresh walks
// only what is newer than the stored tips, which libgit2's walk finds
// without the graph, and checking a large project's graph as the
// repository opens costs a hundred times the rest of the open.
std::optional<PassReader> openReader(const PassInput& input, bool walksWholeHistory) {
  const QUrl& url = input.repository->url();
  try {
    std::shared_ptr<Repository> own =
        Repository::make(url, false, walksWholeHistory && input.repository->readsCommitGraph());
    if (!own) return std::nullopt;
    PassReader reader{own, std::make_shared<RevWalk>(own), nullptr};
    if (input.findsAddedFiles) {
      std::shared_ptr<Repository> treeReader = Repository::make(url, false, false);
      if (!treeReader) return std::nullopt;
      auto trees = std::make_shared<TreeCache>(treeReader);
      trees->setCountLimit(kTreeCacheCountLimit);
      trees->setTotalCostLimit(kTreeCacheEntryLimit);
      reader.addedFileFinder = std::make_shared<AddedFileFinder>(treeReader, std::move(trees));
    }
    return reader;
  } catch (const std::exception& error) {
    // Searches go on over what is indexed, and find commits by revision.
    logError(nullptr, "commit search cannot read %@, so nothing new of it is indexed: %{public}@",
             url.toLocalFile(), error.what());
    return std::nullopt;
  }
}

// What a pass found for some commits, in walk order: the names of the files
// they added, each with its commit's time, and their messages.
struct Additions {
  std::vector<std::pair<SearchFileRep, qint64>> files;
  std::vector<IndexDatabase::Document> messages;
};

// A commit the walk met: its message, and the ids of the trees whose
// comparison gives the names it added. No tree for a merge, for a commit
// whose first parent cannot be read, or for a pass that indexes no names;
// no parent's tree for a root commit.
struct FoundCommit {
  IndexDatabase::Document message;
  std::optional<OID> tree;
  std::optional<OID> parentTree;
};

// Commits handed from the walk to the comparison of their trees, in walk
// order; the last of them ends a run of additions to make visible
// (`thenFlush`), and the index starts its long run of additions with them
// (`startsBulk`).
struct CommitBatch {
  std::vector<FoundCommit> commits;
  bool thenFlush = false;
  bool startsBulk = false;
};

// Batches one stage of a pass handed to the next and that wait there: the
// stage that hands one more than `limit` waits until the next has taken
// one.
class Handoff {
 public:
  explicit Handoff(int limit) : m_limit(limit) {}
  void enter() {
    std::unique_lock lock(m_mutex);
    m_taken.wait(lock, [&] { return m_waiting < m_limit; });
    ++m_waiting;
  }
  void leave() {
    {
      std::lock_guard lock(m_mutex);
      --m_waiting;
    }
    m_taken.notify_one();
  }

 private:
  const int m_limit;
  std::mutex m_mutex;
  std::condition_variable m_taken;
  int m_waiting = 0;
};

// A commit's message marks it indexed, so that a later pass passes over it:
// the files go in first. Names never replace the text of a file already in
// the index: a file added again after a deletion is the same document.
void write(const PassInput& input, const Additions& additions) {
  if (!additions.files.empty()) {
    std::vector<IndexDatabase::Document> files;
    files.reserve(additions.files.size());
    for (const auto& [file, time] : additions.files)
      files.push_back({fileDocumentURL(file), file.name, time});
    input.fileIndex->addDocuments(files, false);
  }
  if (!additions.messages.empty()) input.messageIndex->addDocuments(additions.messages, true);
}

// Where a walk of all branches and tags starts, as forty hexadecimal
// digits: the same digest means the same starting points.
QString referencesDigest(Repository::ReferenceTargets targets) {
  std::sort(targets.references.begin(), targets.references.end());
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(targets.head ? targets.head->rawValue().toLatin1() : QByteArrayLiteral("unborn"));
  hash.addData(QByteArrayView("\n"));
  for (const auto& [name, target] : targets.references) {
    hash.addData(name.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(target.rawValue().toLatin1());
    hash.addData(QByteArrayView("\n"));
  }
  return QString::fromLatin1(hash.result().toHex());
}

// HEAD's commit and every reference's target, once each, sorted.
std::vector<OID> startingPoints(const Repository::ReferenceTargets& targets) {
  std::vector<OID> points;
  points.reserve(targets.references.size() + 1);
  if (targets.head) points.push_back(*targets.head);
  for (const auto& [name, target] : targets.references) points.push_back(target);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

std::vector<QString> rawValues(const std::vector<OID>& oids) {
  std::vector<QString> values;
  values.reserve(oids.size());
  for (const OID& oid : oids) values.push_back(oid.rawValue());
  return values;
}

// The client of a walk that no history list shares.
class OwnWalkClient final : public RevWalkClient {};

// Takes out of both indexes the commits that walks from the stored tips
// reached and the starting points reach no more (a deleted or rewritten
// branch), so that the indexes hold what a new one would: a commit's
// message, and one addition of each file it added. `starts`: the points
// that name a commit, sorted; `newStarts` those of them that no tip is.
// False when what went cannot be known (a tip or one of its commits is gone
// from the repository): then nothing indexed can be trusted.
bool removeUnreachable(const PassInput& input, const PassReader& reader,
                       const std::vector<IndexDatabase::Tip>& stored, const std::vector<OID>& starts,
                       const std::vector<OID>& newStarts) {
  std::vector<OID> gone;
  for (const IndexDatabase::Tip& tip : stored) {
    const std::optional<OID> oid = OID::fromUnsafeRawValue(tip.id);
    if (!oid) return false;
    if (!std::binary_search(starts.begin(), starts.end(), *oid)) gone.push_back(*oid);
  }
  if (gone.empty()) return true;
  const std::shared_ptr<Repository>& repository = reader.repository;
  std::vector<IndexDatabase::Document> messages;
  std::vector<IndexDatabase::Document> files;
  const auto client = std::make_shared<OwnWalkClient>();
  try {
    // Most often a branch moved on: its old tip lies below the new starts,
    // which a walk hiding only them finds at once. That walk gives at least
    // what the exact one gives.
    if (!newStarts.empty()) {
      RevWalk quick(repository);
      quick.setSorting(RevWalkOptions::none(), client);
      for (const OID& oid : gone) quick.push(oid);
      for (const OID& oid : newStarts) quick.hide(oid);
      if (!quick.next(client.get())) return true;
    }
    RevWalk walk(repository);
    walk.setSorting(RevWalkOptions::none(), client);
    for (const OID& oid : gone) walk.push(oid);
    for (const OID& oid : starts) walk.hide(oid);
    while (std::optional<OID> oid = walk.next(client.get())) {
      const QString url = searchDocumentURL(*oid);
      // Walked by no pass that added it.
      if (!input.messageIndex->containsDocument(url)) continue;
      const std::optional<Commit> found =
          repository->withLock([&] { return repository->lookupCommit(*oid); });
      if (!found) return false;
      const Commit& commit = *found;
      const qint64 time = commit.date().toSecsSinceEpoch();
      messages.push_back({url, QString(), time});
      if (!reader.addedFileFinder) continue;
      const std::shared_ptr<TreeCache>& trees = reader.addedFileFinder->treeCache();
      if (!commit.isMerge()) {
        if (!trees->tree(commit.treeID())) return false;
        if (commit.parentCount() > 0) {
          const std::optional<Commit> parent = commit.firstParent();
          if (!parent || !trees->tree(parent->treeID())) return false;
        }
      }
      for (const SearchFileRep& file : reader.addedFileFinder->addedFiles(commit))
        files.push_back({fileDocumentURL(file), QString(), time});
    }
  } catch (const std::exception&) {
    return false;
  }
  input.fileIndex->removeAdditions(files);
  input.messageIndex->removeAdditions(messages);
  return true;
}

// Linux keeps a niceness per thread: a thread may lower its own priority,
// but not raise it again, so only threads that end with the pass do.
void lowerThreadPriority() {
  constexpr int kNiceness = 10;
  ::setpriority(PRIO_PROCESS, id_t(::gettid()), kNiceness);
}

void reportSave(const std::weak_ptr<SearchIndexerHost>& host, bool saved) {
  platform::DispatchQueue::main().async([host, saved] {
    if (auto strong = host.lock()) saved ? strong->indexStateSaved() : strong->indexStateSaveFailed();
  });
}

// One pass, on a pool thread. Answers the number of commits it added, or
// none when it was cancelled or could not walk.
std::optional<int> runPass(SearchIndexer::Shared& shared, const PassInput& input,
                           const std::weak_ptr<SearchIndexerHost>& host,
                           const platform::CancellationToken& token) {
  std::lock_guard pass(shared.passMutex);
  if (token.isCancelled()) return std::nullopt;
  const IndexState loaded = shared.currentState();
  // One read of the references instead of a walk: an index that took in
  // everything they reached has nothing to add while they stay where they
  // were.
  const Repository::ReferenceTargets targets = input.repository->branchAndTagTargets();
  const QString digest = referencesDigest(targets);
  if (loaded.youngestCommit && loaded.referencesDigest == digest) return 0;
  // Declared before all that a long pass frees, so that it runs after them,
  // on every way out: the allocator keeps what was freed unless asked for it.
  struct ReturnFreedMemory {
    bool wanted = false;
    ~ReturnFreedMemory() {
      if (wanted) platform::returnFreedMemoryToSystem();
    }
  } returnFreedMemory;
  const std::shared_ptr<IndexDatabase>& database = input.messageIndex->database();
  std::vector<IndexDatabase::Tip> stored = database->tips();
  // Opened once the references moved: a refresh that finds them where they
  // stood opens nothing.
  std::optional<PassReader> reader = openReader(
      input,
      std::none_of(stored.begin(), stored.end(), [](const IndexDatabase::Tip& tip) { return tip.whole; }));
  if (!reader) return std::nullopt;
  const std::shared_ptr<Repository>& repository = reader->repository;
  bool walkFailed = false;
  std::shared_ptr<CommitSequence> sequence =
      CommitSequence::make(reader->revWalk, Source::oids({}), CommitSequence::kHistorySorting,
                           [&](const LibGitError&) { walkFailed = true; });
  if (!sequence) return std::nullopt;
  // A start that is a tip of the last whole pass adds nothing to the walk:
  // all it reaches is indexed, and it named a commit then.
  std::vector<OID> wholeTips;
  for (const IndexDatabase::Tip& tip : stored) {
    if (const std::optional<OID> oid = OID::fromUnsafeRawValue(tip.id); oid && tip.whole)
      wholeTips.push_back(*oid);
  }
  std::sort(wholeTips.begin(), wholeTips.end());
  std::vector<OID> starts;
  std::vector<OID> newStarts;
  for (const OID& oid : startingPoints(targets)) {
    if (std::binary_search(wholeTips.begin(), wholeTips.end(), oid)) {
      starts.push_back(oid);
      continue;
    }
    try {
      // A tag of a tree starts nothing, and is asked about again.
      if (reader->revWalk->pushIfCommit(oid)) {
        starts.push_back(oid);
        newStarts.push_back(oid);
      }
    } catch (const std::exception&) {
      // An object that cannot be read: no start.
    }
  }
  // For a walk that cannot leave them out.
  const auto pushWholeTips = [&] {
    for (const OID& oid : starts) {
      if (!std::binary_search(wholeTips.begin(), wholeTips.end(), oid)) continue;
      try {
        reader->revWalk->push(oid);
      } catch (const std::exception&) {
        // Unreadable since: its commits stay unread.
      }
    }
  };
  // libgit2's walk with a hidden commit fails at a shallow clone's roots:
  // there the whole history is walked, and what the index holds is passed
  // over below; what the references no longer reach stays.
  const bool shallow = !repository->shallowCommits().isEmpty();
  if (!shallow && !removeUnreachable(input, *reader, stored, starts, newStarts)) {
    // Nothing indexed is trusted, nor left out of the walk.
    database->removeAllDocuments();
    stored.clear();
    pushWholeTips();
  }
  // Whatever this pass adds is reached from its starts: a later pass takes
  // out what they no longer reach, also when this one is cut short.
  database->addStartedTips(rawValues(starts));
  // The tips of the last whole pass, and all below them, are in the index:
  // a pass reads only what was added since. A shallow clone's walk starts
  // from them too.
  if (shallow) {
    pushWholeTips();
  } else {
    for (const IndexDatabase::Tip& tip : stored) {
      if (!tip.whole) continue;
      try {
        reader->revWalk->hide(*OID::fromUnsafeRawValue(tip.id));
      } catch (const std::exception&) {
        // Gone from the repository: what the index holds is still passed
        // over below.
      }
    }
  }
  // What the index holds outside the hidden tips' ancestry (what a
  // cancelled pass added, a shallow clone's history) is passed over. A pass that
  // meets a few commits asks the index about each; one that meets more
  // reads the index's commits once and asks it nothing further.
  int questions = 0;
  std::optional<std::vector<OID>> indexed;
  const auto unknown = [&](const OID& oid) {
    if (!indexed && questions < kQuestionsBeforeReading) {
      ++questions;
      return !input.messageIndex->containsDocument(searchDocumentURL(oid));
    }
    if (!indexed) indexed = input.messageIndex->commitIDs();
    return !std::binary_search(indexed->begin(), indexed->end(), oid);
  };
  // A pass runs in three stages, each on a thread of its own, so that none
  // waits for the others' work: the walk reads the commits and their first
  // parents, a comparer finds the names each commit added in their trees,
  // and the index takes messages and names on a queue of its own. A few
  // batches at most wait at each stage, so that a long pass never holds
  // much of what it found. Declared before the queues, which use them until
  // they are gone.
  Handoff commitsHanded(kCommitBatchesWaiting);
  Handoff additionsHanded(kBatchesWaiting);
  Additions additions;
  bool bulkStartPending = false;
  platform::DispatchQueue writer(QStringLiteral("com.quendar.vantry.SearchIndexer.writer"));
  writer.async(lowerThreadPriority);
  platform::DispatchQueue comparer(QStringLiteral("com.quendar.vantry.SearchIndexer.comparer"));
  comparer.async(lowerThreadPriority);
  // On the comparer's thread.
  const auto handAdditions = [&](bool thenFlush) {
    const bool startsBulk = std::exchange(bulkStartPending, false);
    additionsHanded.enter();
    writer.async([&, batch = std::move(additions), thenFlush, startsBulk] {
      if (startsBulk) {
        input.messageIndex->beginBulkWrite();
        input.fileIndex->beginBulkWrite();
      }
      write(input, batch);
      if (thenFlush) {
        input.messageIndex->flush();
        input.fileIndex->flush();
      }
      additionsHanded.leave();
    });
    additions = Additions();
  };
  const std::shared_ptr<AddedFileFinder>& finder = reader->addedFileFinder;
  const auto compare = [&](CommitBatch& batch) {
    bulkStartPending = bulkStartPending || batch.startsBulk;
    for (FoundCommit& found : batch.commits) {
      if (finder && found.tree) {
        for (SearchFileRep& file : finder->addedFiles(*found.tree, found.parentTree))
          additions.files.emplace_back(std::move(file), found.message.time);
      }
      additions.messages.push_back(std::move(found.message));
      if (additions.messages.size() + additions.files.size() >= kBatch) handAdditions(false);
    }
    if (batch.thenFlush) handAdditions(true);
  };
  CommitBatch found;
  int count = 0;
  bool bulk = false;
  const auto hand = [&](bool thenFlush) {
    const bool startsBulk = !bulk && count >= kCommitsBeforeBulkWrite;
    bulk = bulk || startsBulk;
    returnFreedMemory.wanted = bulk;
    found.thenFlush = thenFlush;
    found.startsBulk = startsBulk;
    commitsHanded.enter();
    comparer.async([&, batch = std::move(found)]() mutable {
      compare(batch);
      commitsHanded.leave();
    });
    found = CommitBatch();
  };
  // The first parent read for the commit before, which the walk mostly
  // gives next: read once, it serves both.
  std::optional<Commit> parentRead;
  const auto nextCommit = [&]() -> std::optional<Commit> {
    std::optional<OID> oid = sequence->nextID();
    while (oid && !unknown(*oid)) oid = sequence->nextID();
    if (!oid) return std::nullopt;
    if (parentRead && parentRead->oid() == *oid) return std::exchange(parentRead, std::nullopt);
    return sequence->load(*oid);
  };
  std::optional<OID> newYoungest;
  while (std::optional<Commit> commit = nextCommit()) {
    if (token.isCancelled()) break;
    // The committer time, by which the history lists commits too.
    const qint64 time = commit->date().toSecsSinceEpoch();
    // An empty message finds nothing, yet marks the commit indexed, its
    // files counted.
    FoundCommit entry{{searchDocumentURL(*commit), commit->message(), time}, std::nullopt, std::nullopt};
    std::optional<Commit> parent;
    if (finder && !commit->isMerge()) {
      if (commit->parentCount() > 0) parent = tryLibGit([&] { return commit->firstParent(); });
      // A parent that cannot be read leaves what the commit added unknown.
      if (commit->parentCount() == 0 || parent) entry.tree = commit->treeID();
      if (parent) entry.parentTree = parent->treeID();
    }
    found.commits.push_back(std::move(entry));
    ++count;
    if (!newYoungest) {
      newYoungest = commit->oid();
    } else {
      IndexState state = shared.currentState();
      if (!state.oldestCommit && !state.isExhausted && !token.isCancelled()) {
        state.oldestCommit = commit->oid();
        reportSave(host, shared.store(state, input.statePath));
      }
    }
    parentRead = std::move(parent);
    const bool flushes = count % kFlushInterval == 0;
    if (flushes || found.commits.size() >= kBatch) hand(flushes);
  }
  // What was found is written, also after a cancel: a commit's additions are
  // never left half made.
  hand(true);
  comparer.sync([] {});
  writer.sync([&] {
    if (!bulk) return;
    input.messageIndex->endBulkWrite();
    input.fileIndex->endBulkWrite();
  });
  if (token.isCancelled()) return std::nullopt;
  // A walk that failed never read what lay behind the failure: its starts
  // stay tips of a walk cut short, and the next pass walks again.
  if (!walkFailed) database->replaceTips(rawValues(starts));
  database->flush();
  IndexState state = shared.currentState();
  if (newYoungest) state.youngestCommit = newYoungest;
  // Everything the references reached is in: the next pass asks them only.
  if (state.youngestCommit && !walkFailed) state.referencesDigest = digest;
  if (state != shared.currentState() || newYoungest) reportSave(host, shared.store(state, input.statePath));
  return count;
}

}  // namespace

std::shared_ptr<SearchIndexer> SearchIndexer::make(const std::weak_ptr<SearchIndexerHost>& host,
                                                   StateWriter writeState, bool findsAddedFiles) {
  std::shared_ptr<SearchIndexer> indexer(new SearchIndexer(host, std::move(writeState), findsAddedFiles));
  std::shared_ptr<SearchIndexerHost> strongHost = host.lock();
  std::shared_ptr<RepositoryController> controller =
      strongHost ? strongHost->repositoryController() : nullptr;
  if (std::shared_ptr<RepositoryControllerDelegate> delegate =
          controller ? controller->delegate() : nullptr) {
    indexer->m_refreshes = delegate->refreshPublisher(RefreshTrigger::programmatic)
                               .subscribe([weak = std::weak_ptr<SearchIndexer>(indexer)](const auto&) {
                                 if (auto strong = weak.lock()) strong->refreshIndex();
                               });
  }
  indexer->refreshIndex();
  return indexer;
}

SearchIndexer::SearchIndexer(const std::weak_ptr<SearchIndexerHost>& host, StateWriter writeState,
                             bool findsAddedFiles)
    : m_host(host), m_findsAddedFiles(findsAddedFiles) {
  std::shared_ptr<SearchIndexerHost> strongHost = host.lock();
  m_shared = std::make_shared<Shared>(
      std::move(writeState), loadIndexState(strongHost ? strongHost->indexStateURL() : std::nullopt));
}

SearchIndexer::~SearchIndexer() {
  if (m_pass) m_pass->cancel();
  // A pass never waits for the main thread, and a cancelled one stops at its
  // next commit: waiting here means no pass of a gone indexer writes into a
  // folder that its manager may delete next.
  std::lock_guard wait(m_shared->passMutex);
}

IndexState SearchIndexer::indexState() const { return m_shared->currentState(); }

void SearchIndexer::refreshIndex() {
  std::shared_ptr<SearchIndexerHost> host = m_host.lock();
  if (!host || host->holdsPasses()) return;
  std::shared_ptr<RepositoryController> controller = host->repositoryController();
  std::shared_ptr<RepositoryControllerDelegate> delegate = controller ? controller->delegate() : nullptr;
  if (delegate && !delegate->allowsCommitIndexing()) return;
  PassInput input{host->indexedRepository(), host->messageIndex(), host->fileIndex(), host->indexStateURL(),
                  m_findsAddedFiles};
  if (!input.repository || !input.messageIndex || !input.fileIndex) return;
  if (m_pass) m_pass->cancel();
  const platform::CancellationToken token;
  m_pass = token;
  platform::runOnPool(
      token, [shared = m_shared, input = std::move(input), host = m_host, token, weak = weak_from_this()] {
        // On a thread of its own, below the priority of the history's walk
        // and the window's work, which it would otherwise slow down; the
        // thread, and its lowered priority, end with the pass.
        std::optional<int> count;
        platform::DispatchQueue pass(QStringLiteral("com.quendar.vantry.SearchIndexer.pass"));
        pass.sync([&] {
          lowerThreadPriority();
          count = runPass(*shared, input, host, token);
        });
        if (!count) return;
        platform::DispatchQueue::main().async([host, weak, token, count = *count] {
          if (count > 0) {
            if (auto strong = host.lock()) strong->refreshSearches();
          }
          if (auto indexer = weak.lock(); indexer && !token.isCancelled())
            indexer->m_passFinished.send(count);
        });
      });
}

}  // namespace vantry
