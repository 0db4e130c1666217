#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/ShallowExclusiveWalk.h"

#include <QSet>

#include <memory>

namespace vantry {

class Repository;

// The commits of one side of a branch and its tracked branch that the other
// side lacks. The side's walk is read whole, up to kMaxCount ids, the first
// time a commit is matched, so a mark does not depend on the order in which
// the walk and the history meet the commits.
class ExclusiveCommits final : public RevWalkClient, public std::enable_shared_from_this<ExclusiveCommits> {
 public:
  // Enough for any real divergence; commits beyond it stay unmarked.
  static constexpr qsizetype kMaxCount = 200000;

  // The side of the commits reachable from `pushing` and not from `hiding`
  // (short branch names): libgit2's walk, or in a shallow clone one that
  // stops at its roots. None when libgit2 cannot create a walker.
  static std::shared_ptr<ExclusiveCommits> make(const std::shared_ptr<Repository>& repository,
                                                const QString& pushing, bool pushingIsRemote,
                                                const QString& hiding, bool hidingIsRemote);
  explicit ExclusiveCommits(std::shared_ptr<RevWalk> enumerator) : m_enumerator(std::move(enumerator)) {}
  explicit ExclusiveCommits(std::unique_ptr<ShallowExclusiveWalk> walk) : m_shallowWalk(std::move(walk)) {}

  // True when `oid` is one of this side's commits; each is matched once.
  bool matchNext(const OID& oid);
  // True once every exclusive commit has been matched.
  bool isExhausted();

 private:
  // A walk of the commits reachable from `pushing` and not from `hiding`
  // (short branch names); none when libgit2 cannot create a walker.
  // References that cannot be pushed or hidden are skipped (logged).
  static std::shared_ptr<RevWalk> revWalk(const std::shared_ptr<Repository>& repository,
                                          const QString& pushing, bool pushingIsRemote, const QString& hiding,
                                          bool hidingIsRemote);

  static std::shared_ptr<ExclusiveCommits> make(std::shared_ptr<RevWalk> enumerator);
  void readWalk();

  std::shared_ptr<RevWalk> m_enumerator;
  std::unique_ptr<ShallowExclusiveWalk> m_shallowWalk;
  QSet<OID> m_pending;
};

}  // namespace vantry
