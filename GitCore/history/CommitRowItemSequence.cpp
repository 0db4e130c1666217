#include "GitCore/history/CommitRowItemSequence.h"

#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitSequence.h"

#include <algorithm>

namespace vantry {

namespace {

std::int16_t lane(qsizetype value) { return static_cast<std::int16_t>(value); }

}  // namespace

// The tracks of the row under construction.
class CommitRowItemSequence::RowBuilder {
 public:
  RowBuilder(CommitRowItemSequence& sequence, QString sha, const QStringList& parents)
      : m_sequence(sequence), m_parents(parents), m_sha(std::move(sha)) {}

  // One more than the largest lower-edge lane so far, kept as the parent
  // tracks are added: a row of many lanes asks for it at every lane.
  std::int16_t nextFreeLane() const { return lane(m_largestLowerLane + 1); }

  void addIncoming(const RawTrack& track, std::int16_t position) {
    const QString target = track.target();
    if (target == m_sha) {
      if (commitIndex < 0) commitIndex = position;
      childTracks.append(RawTrack{track.to, commitIndex, track.colourIndex, false, target});
      // A further lane ending at the commit only joins its dot.
      if (position != commitIndex) return;
    } else {
      childTracks.append(RawTrack{track.to, nextFreeLane(), track.colourIndex, false, target});
    }
    m_sequence.m_colourTracker.markUsed(track.colourIndex);
    continueLastChildTrack(target, position);
  }

  // A commit that no incoming lane reaches sits right of them all. The root
  // of an unrelated history (no incoming lane at all) still gets its own
  // lane and first-parent track, so the graph goes on below it.
  void placeUnreachedCommit(std::int16_t incomingCount) {
    if (commitIndex >= 0) return;
    commitIndex = incomingCount;
    continueOwnLane(incomingCount);
  }

  void addPendingMerges() {
    for (const RawTrack& pending : m_pendingMerges) {
      const QString target = pending.target();
      const auto existing = std::find_if(parentTracks.cbegin(), parentTracks.cend(),
                                         [&](const RawTrack& track) { return track.target() == target; });
      if (existing != parentTracks.cend()) {
        addParentTrack(RawTrack{pending.from, existing->to, existing->colourIndex, true, target});
      } else {
        const std::int16_t to = nextFreeLane();
        addParentTrack(
            RawTrack{pending.from, to, m_sequence.m_colourTracker.nextColourIndex(), false, target});
      }
    }
  }

  QList<RawTrack> childTracks;
  QList<RawTrack> parentTracks;
  std::int16_t commitIndex = -1;

 private:
  void continueLastChildTrack(const QString& target, std::int16_t position) {
    if (target == m_sha) {
      continueOwnLane(position);
      return;
    }
    if (childTracks.isEmpty()) return;
    const RawTrack last = childTracks.last();
    const std::int16_t to = std::min(nextFreeLane(), position);
    addParentTrack(RawTrack{last.to, to, last.colourIndex, false, last.target()});
    m_sequence.m_colourTracker.markUsed(last.colourIndex);
  }

  void continueOwnLane(std::int16_t position) {
    const QStringList& parents = m_parents;
    if (parents.isEmpty()) return;
    const auto bringing = std::find_if(childTracks.cbegin(), childTracks.cend(),
                                       [&](const RawTrack& track) { return track.to == position; });
    const std::int8_t colour =
        bringing != childTracks.cend() ? bringing->colourIndex : m_sequence.m_colourTracker.nextColourIndex();
    addParentTrack(RawTrack{commitIndex, nextFreeLane(), colour, false, parents.first()});
    for (qsizetype k = 1; k < parents.size(); ++k)
      m_pendingMerges.append(RawTrack{commitIndex, -1, -1, false, parents[k]});
  }

  void addParentTrack(RawTrack track) {
    m_largestLowerLane = std::max(m_largestLowerLane, int(track.to));
    parentTracks.append(std::move(track));
  }

  CommitRowItemSequence& m_sequence;
  const QStringList& m_parents;
  int m_largestLowerLane = -1;
  const QString m_sha;
  QList<RawTrack> m_pendingMerges;
};

CommitRowItemSequence::CommitRowItemSequence(std::shared_ptr<CommitIterator> commitIterator,
                                             std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                                             bool includeTracks, std::shared_ptr<Repository> repository,
                                             const std::optional<SelectedSourceItem>& selectedSourceItem)
    : m_repository(std::move(repository)),
      m_commitSignatureResolver(std::move(commitSignatureResolver)),
      m_commitIterator(std::move(commitIterator)),
      m_includeTracks(includeTracks) {
  if (m_repository && m_includeTracks) m_shallowCommits = m_repository->shallowCommits();
  if (m_repository && m_includeTracks && (m_repository->commitGraph() || m_repository->readsCommitGraph())) {
    // Without a graph every commit is loaded as the walk goes.
    m_repository->withLock(
        [&] { LibGitError::succeeded(git_repository_odb(out(m_database), m_repository->handle())); });
  }
  if (!selectedSourceItem) return;
  if (const Branch* branch = std::get_if<Branch>(&selectedSourceItem->value())) {
    m_aheadBehindChecker = AheadBehindChecker::make(*branch, m_repository);
  }
}

QStringList CommitRowItemSequence::parentSHAs(const Commit& commit) const {
  if (!m_shallowCommits.isEmpty() && m_shallowCommits.contains(commit.oid())) return {};
  const QList<OID> oids = commit.repository()->withLock([&] { return commit.unlockedParentOIDs(); });
  QStringList shas;
  shas.reserve(oids.size());
  for (const OID& oid : oids) shas.append(oid.rawValue());
  return shas;
}

std::optional<QStringList> CommitRowItemSequence::parentSHAsInGraph(const CommitGraphFile& graph,
                                                                    const OID& oid) {
  const std::optional<std::uint32_t> position =
      graph.find(QByteArrayView(reinterpret_cast<const char*>(oid.oid().id), GIT_OID_RAWSZ));
  if (!position) return std::nullopt;
  QStringList shas;
  graph.forEachParent(*position, [&](std::uint32_t parent) {
    git_oid raw;
    git_oid_fromraw(&raw, reinterpret_cast<const unsigned char*>(graph.oid(parent).data()));
    shas.append(OID(raw).rawValue());
  });
  return shas;
}

void CommitRowItemSequence::buildFirstRow(CommitRowItem& row, const QStringList& parents) {
  if (parents.isEmpty()) return;
  QList<RawTrack> parentTracks;
  for (qsizetype k = 0; k < parents.size(); ++k) {
    const std::int8_t colour = k == 0 ? std::int8_t(0) : m_colourTracker.nextColourIndex();
    parentTracks.append(RawTrack{0, lane(k), colour, false, parents[k]});
  }
  row.setTracks({}, std::move(parentTracks), 0);
}

void CommitRowItemSequence::buildLaterRow(CommitRowItem& row, const CommitRowItem& previous,
                                          const QStringList& parents) {
  RowBuilder builder(*this, row.sha(), parents);
  std::int16_t position = 0;
  for (const RawTrack& track : previous.parentTracks()) {
    if (track.isNonFinalMerge) continue;
    builder.addIncoming(track, position);
    ++position;
  }
  builder.placeUnreachedCommit(position);
  builder.addPendingMerges();
  row.setTracks(std::move(builder.childTracks), std::move(builder.parentTracks), builder.commitIndex);
}

std::shared_ptr<CommitRowItem> CommitRowItemSequence::next() {
  // With a commit-graph, git's or the walk's own (neither is read for a
  // shallow clone), a commit it holds gives its parents from there, and the
  // row reads its commit only when it is drawn; others are loaded as the
  // walk goes.
  auto* sequence = dynamic_cast<CommitSequence*>(m_commitIterator.get());
  const bool readsGraph = sequence && m_database && m_shallowCommits.isEmpty();
  std::optional<OID> oid;
  std::optional<Commit> commit;
  std::optional<QStringList> parents;
  if (readsGraph) {
    oid = sequence->nextID();
    // The walk has its graph from its first commit on.
    if (oid && !m_graph) m_graph = sequence->walkGraph();
    // The graph outlives objects lost since it was written: a commit that
    // is not stored any more is loaded, which fails and ends the walk as
    // without the graph.
    if (oid && m_graph && git_odb_exists(m_database.get(), oid->get()))
      parents = parentSHAsInGraph(*m_graph, *oid);
    if (oid && !parents) commit = sequence->load(*oid);
  } else {
    commit = m_commitIterator ? m_commitIterator->next() : std::nullopt;
  }
  if (commit) oid = commit->oid();
  if (!commit && !parents) {
    m_previousItem.reset();
    return nullptr;
  }
  const CommitAheadBehindStatus status =
      m_aheadBehindChecker ? m_aheadBehindChecker->status(*oid) : CommitAheadBehindStatus::neither;
  auto row = commit ? std::make_shared<CommitRowItem>(commit, m_commitSignatureResolver, status)
                    : std::make_shared<CommitRowItem>(*oid, m_repository, m_commitSignatureResolver, status);
  if (!m_includeTracks) return row;
  if (!parents) parents = parentSHAs(*commit);
  if (m_previousItem) {
    buildLaterRow(*row, *m_previousItem, *parents);
    m_previousItem->clearTrackTargets();
  } else {
    buildFirstRow(*row, *parents);
  }
  m_previousItem = row;
  return row;
}

}  // namespace vantry
