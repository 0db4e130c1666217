#pragma once

#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/ReflogEntry.h"
#include "GitCore/git/Remote.h"
#include "GitCore/git/RepositoryState.h"
#include "GitCore/git/Submodule.h"
#include "GitCore/git/Tag.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantry {

class RepositoryControllerState;

// One submodule as the reference state lists it; equal and hashed by name
// and path alone.
struct SubmoduleReference {
  QString name;
  QString path;
  Submodule submodule;

  friend bool operator==(const SubmoduleReference& a, const SubmoduleReference& b) {
    return a.name == b.name && a.path == b.path;
  }
};

inline size_t qHash(const SubmoduleReference& reference, size_t seed = 0) {
  return qHashMulti(seed, reference.name, reference.path);
}

// The slice of the repository snapshot that the reference state depends on
// (ReferenceManager::InputState).
struct ReferenceManagerInputState {
  explicit ReferenceManagerInputState(const RepositoryControllerState& state);

  RepositoryState repositoryState;
  bool isHEADDetached;
  bool isHEADUnborn;
  std::optional<Reference> headReference;
  QList<Branch> localBranches;
  QList<Branch> remoteBranches;
  QList<std::shared_ptr<Remote>> remotes;
  std::optional<ReflogEntry> firstHeadReflogEntry;
  QString defaultBranchName;
  std::optional<Branch> currentBranch;
  // Where the branches and tags point: a tag added or a branch moved
  // (branch -f, a fetch) makes a new input although nothing else changed.
  QHash<QString, std::optional<OID>> remoteState;
  QHash<QString, OID> localState;
  QHash<QString, OID> tagState;

  friend bool operator==(const ReferenceManagerInputState& a, const ReferenceManagerInputState& b);
};

// The published reference state (ReferenceManager::State).
struct ReferenceManagerState {
  bool isHEADDetached = false;
  bool isHEADUnborn = false;
  std::optional<QString> detachedHEADDescription;
  std::optional<Commit> headCommit;
  std::optional<Branch> headBranch;
  QList<Branch> localBranches;
  QList<Branch> remoteBranches;
  QList<std::shared_ptr<Remote>> remotes;
  QList<Tag> tags;
  QStringList remoteNames;
  QList<SubmoduleReference> submodules;
  // Part of the record and its equality; nothing fills them.
  QList<Branch> topLocalBranches;
  QList<Branch> remainingLocalBranches;
  QHash<OID, QList<Branch>> commitToLocalBranches;
  QHash<OID, QList<Branch>> commitToRemoteBranches;
  QHash<OID, QList<Tag>> commitToTags;

  static const ReferenceManagerState& empty();

  // The first local, else the first remote-tracking branch at `commit`.
  std::optional<Branch> firstBranch(const Commit& commit) const;

  friend bool operator==(const ReferenceManagerState& a, const ReferenceManagerState& b);
};

}  // namespace vantry
