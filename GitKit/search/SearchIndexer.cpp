#include "GitKit/search/SearchIndexer.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/repository/RefreshCenter.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "GitKit/search/AddedFileFinder.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchIndexerHost.h"
#include "platform/Allocator.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"

#include <QCryptographicHash>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace vantry {

namespace {

// Commits a pass asks the index about one at a time before it reads all
// the index holds at once: a refresh that meets a new commit or two is
// spared reading the whole history's ids.
constexpr int kQuestionsBeforeReading = 64;
// Messages and names go to the index this many at a time, under one lock.
constexpr size_t kBatch = 256;
// Batches handed to the index that a pass lets wait before it waits itself.
constexpr int kBatchesWaiting = 4;
// A pass that has met this many commits writes the rest as a long run
// (IndexDatabase::beginBulkWrite()): a first pass, or one after much was
// added, but not the refresh after a commit or two.
constexpr int kCommitsBeforeBulkWrite = 1024;
// Additions are made visible to searches this often during a long pass;
// every flush commits a transaction and starts a new part of the text index,
// which later additions have to merge with.
constexpr int kFlushInterval = 20000;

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
  std::shared_ptr<RevWalk> revWalk;
  std::shared_ptr<SearchIndex> messageIndex;
  std::shared_ptr<SearchIndex> fileIndex;
  std::optional<QString> statePath;
  std::shared_ptr<AddedFileFinder> addedFileFinder;
};

// What a pass found for some commits, in walk order: the names of the files
// they added, each with its commit's time, and their messages.
struct Additions {
  std::vector<std::pair<SearchFileRep, qint64>> files;
  std::vector<IndexDatabase::Document> messages;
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
  // were. A walk hidden below the youngest commit still reads the history
  // down to the oldest tag, which is most of it.
  const QString digest = referencesDigest(input.revWalk->repository()->branchAndTagTargets());
  if (loaded.youngestCommit && loaded.referencesDigest == digest) return 0;
  std::shared_ptr<CommitSequence> sequence = CommitSequence::make(input.revWalk);
  if (!sequence) return std::nullopt;
  // libgit2's walk with a hidden commit fails at a shallow clone's roots:
  // there the whole history is walked, and what the index holds is passed
  // over below.
  if (loaded.youngestCommit && input.revWalk->repository()->shallowCommits().isEmpty()) {
    try {
      input.revWalk->hide(*loaded.youngestCommit);
    } catch (const std::exception&) {
      // Gone from the repository: the whole history is walked, and what the
      // index holds is still passed over below.
    }
  }
  // What the index holds outside the youngest commit's ancestry (other
  // branches, what a cancelled pass added) is passed over. A pass that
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
  // The index takes what the walk finds on a queue of its own, so that the
  // walk and the comparison of trees go on meanwhile; a few batches at most
  // wait, so that a long pass never holds much of what it found.
  std::mutex handedMutex;
  std::condition_variable batchWritten;
  int batchesWaiting = 0;
  platform::DispatchQueue writer(QStringLiteral("com.quendar.vantry.SearchIndexer.writer"));
  Additions additions;
  int count = 0;
  bool bulk = false;
  const auto hand = [&](bool thenFlush) {
    const bool startsBulk = !bulk && count >= kCommitsBeforeBulkWrite;
    bulk = bulk || startsBulk;
    {
      std::unique_lock lock(handedMutex);
      batchWritten.wait(lock, [&] { return batchesWaiting < kBatchesWaiting; });
      ++batchesWaiting;
    }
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
      {
        std::lock_guard lock(handedMutex);
        --batchesWaiting;
      }
      batchWritten.notify_one();
    });
    additions = Additions();
  };
  std::optional<OID> newYoungest;
  while (std::optional<Commit> commit = sequence->nextWhere(unknown)) {
    if (token.isCancelled()) break;
    // The committer time, by which the history lists commits too.
    const qint64 time = commit->date().toSecsSinceEpoch();
    if (input.addedFileFinder) {
      for (SearchFileRep& file : input.addedFileFinder->addedFiles(*commit))
        additions.files.emplace_back(std::move(file), time);
    }
    QString message = commit->message();
    // An empty message adds nothing, yet counts as indexed.
    if (!message.isEmpty())
      additions.messages.push_back({searchDocumentURL(*commit), std::move(message), time});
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
    const bool flushes = count % kFlushInterval == 0;
    if (flushes || additions.messages.size() + additions.files.size() >= kBatch) hand(flushes);
  }
  // What was found is written, also after a cancel: a commit's additions are
  // never left half made.
  hand(true);
  writer.sync([&] {
    if (!bulk) return;
    input.messageIndex->endBulkWrite();
    input.fileIndex->endBulkWrite();
  });
  if (token.isCancelled()) return std::nullopt;
  if (input.addedFileFinder) input.addedFileFinder->treeCache()->removeAll();
  if (bulk) {
    // The allocator keeps what a long pass freed unless asked for it.
    sequence.reset();
    indexed.reset();
    platform::returnFreedMemoryToSystem();
  }
  IndexState state = shared.currentState();
  if (newYoungest) state.youngestCommit = newYoungest;
  // Everything the references reached is in: the next pass asks them only.
  if (state.youngestCommit) state.referencesDigest = digest;
  if (state != shared.currentState() || newYoungest) reportSave(host, shared.store(state, input.statePath));
  return count;
}

}  // namespace

std::shared_ptr<SearchIndexer> SearchIndexer::make(const std::weak_ptr<SearchIndexerHost>& host,
                                                   StateWriter writeState,
                                                   std::shared_ptr<AddedFileFinder> addedFileFinder) {
  std::shared_ptr<SearchIndexer> indexer(
      new SearchIndexer(host, std::move(writeState), std::move(addedFileFinder)));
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
                             std::shared_ptr<AddedFileFinder> addedFileFinder)
    : m_host(host), m_addedFileFinder(std::move(addedFileFinder)) {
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
  if (!host) return;
  std::shared_ptr<RepositoryController> controller = host->repositoryController();
  std::shared_ptr<RepositoryControllerDelegate> delegate = controller ? controller->delegate() : nullptr;
  if (delegate && !delegate->allowsCommitIndexing()) return;
  PassInput input{host->revWalk(), host->messageIndex(), host->fileIndex(), host->indexStateURL(),
                  m_addedFileFinder};
  if (!input.revWalk || !input.messageIndex || !input.fileIndex) return;
  if (m_pass) m_pass->cancel();
  const platform::CancellationToken token;
  m_pass = token;
  platform::runOnPool(
      token, [shared = m_shared, input = std::move(input), host = m_host, token, weak = weak_from_this()] {
        const std::optional<int> count = runPass(*shared, input, host, token);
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
