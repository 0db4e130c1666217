#pragma once

#include "GitCore/git/Branch.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/ReflogEntry.h"
#include "GitCore/git/Remote.h"
#include "GitCore/git/RepositoryState.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

class Repository;

// The snapshot of one repository that every tracker derives its state from
// (RepositoryController::State). Immutable once built; compared field by
// field so that subscribers can drop snapshots that changed nothing.
class RepositoryControllerState {
 public:
  // The empty placeholder until the first built snapshot.
  RepositoryControllerState() = default;

  // Reads the repository one locked read at a time; never fails. Runs off
  // the main thread; the caller sets the file-system counter it started
  // from.
  static RepositoryControllerState build(const std::shared_ptr<Repository>& repository);
  // The two parts of a snapshot the history reloads on, read as build()
  // reads them.
  static std::optional<ReflogEntry> readFirstHeadReflogEntry(const Repository& repository);
  static QHash<QString, std::optional<OID>> readRemoteState(const Repository& repository,
                                                            const QList<Branch>& remoteBranches);

  RepositoryState repositoryState = RepositoryState::normal;
  bool isHEADDetached = false;
  bool isHEADUnborn = false;
  std::optional<Reference> headReference;
  QList<Branch> localBranches;
  QList<Branch> remoteBranches;
  QList<std::shared_ptr<Remote>> remotes;
  std::optional<ReflogEntry> firstHeadReflogEntry;
  // Remote-tracking branch name ("origin/main") to the commit it points to.
  QHash<QString, std::optional<OID>> remoteState;
  // Local branch name to its direct target, and tag name to its direct
  // target (a commit or a tag object): moving a branch or adding a tag
  // changes the snapshot even when nothing else does.
  QHash<QString, OID> localState;
  QHash<QString, OID> tagState;
  std::optional<OID> indexChecksum;
  std::uint64_t filesystemUpdateCount = 0;
  QString defaultBranchName;
  std::optional<Branch> currentBranch;
  std::optional<QUrl> dotGitURL;
  std::optional<QUrl> commonDirURL;

  friend bool operator==(const RepositoryControllerState& a, const RepositoryControllerState& b);
};

// Lists compare element by element in order.
bool branchListsEqual(const QList<Branch>& a, const QList<Branch>& b);
bool remoteListsEqual(const QList<std::shared_ptr<Remote>>& a, const QList<std::shared_ptr<Remote>>& b);
bool optionalBranchesEqual(const std::optional<Branch>& a, const std::optional<Branch>& b);

}  // namespace vantry
