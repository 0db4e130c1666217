#pragma once

#include "GitCore/git/LibGitHandle.h"
#include "GitCore/history/AheadBehindChecker.h"
#include "GitCore/history/ColourTracker.h"
#include "GitCore/history/CommitIterator.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitCore/history/CommitRowItemIterator.h"
#include "GitCore/repository/SelectedSourceItem.h"

#include <QSet>

#include <memory>
#include <optional>

namespace vantry {

class CommitGraphFile;
class CommitSignatureResolver;
class Repository;

// Turns a walk of commits into history rows with graph lanes and lane
// colours, each row computed from the row before it alone. The roots of a
// shallow clone draw no lane down to the parents it lacks. Called by one
// thread at a time, in order; reads may block on libgit2.
class CommitRowItemSequence final : public CommitRowItemIterator {
 public:
  // For a selected local branch the rows get ahead/behind marks against its
  // tracked branch.
  CommitRowItemSequence(std::shared_ptr<CommitIterator> commitIterator,
                        std::shared_ptr<CommitSignatureResolver> commitSignatureResolver, bool includeTracks,
                        std::shared_ptr<Repository> repository,
                        const std::optional<SelectedSourceItem>& selectedSourceItem);

  // The next row; none at the end of the commits.
  std::shared_ptr<CommitRowItem> next() override;

  const ColourTracker& colourTracker() const { return m_colourTracker; }

 private:
  class RowBuilder;

  QStringList parentSHAs(const Commit& commit) const;
  // The parents `graph` gives a commit; none when it lacks it.
  static std::optional<QStringList> parentSHAsInGraph(const CommitGraphFile& graph, const OID& oid);
  void buildFirstRow(CommitRowItem& row, const QStringList& parents);
  void buildLaterRow(CommitRowItem& row, const CommitRowItem& previous, const QStringList& parents);

  std::shared_ptr<Repository> m_repository;
  std::shared_ptr<CommitSignatureResolver> m_commitSignatureResolver;
  std::shared_ptr<CommitIterator> m_commitIterator;
  ColourTracker m_colourTracker;
  std::shared_ptr<CommitRowItem> m_previousItem;
  bool m_includeTracks;
  std::shared_ptr<AheadBehindChecker> m_aheadBehindChecker;
  QSet<OID> m_shallowCommits;
  // Set where the walk may read a commit-graph, which then gives parents.
  LibGitHandle<git_odb> m_database;
  // The walk's graph, the repository's or the walk's own, once it has one.
  std::shared_ptr<const CommitGraphFile> m_graph;
};

}  // namespace vantry
