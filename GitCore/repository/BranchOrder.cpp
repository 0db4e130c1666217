/*
 * Sorts branches by remote, then by preferred names, then alphabetically, sorts submodules by
 * name, and reads and writes the configured default branch name. sortedBranches wraps each branch
 * in a LazyCachedBranch, so that names are normalized and lower-cased once rather than in each
 * comparison, sorts these records with branchPrecedes and moves the branches back out. The first
 * rule that tells two branches apart decides, so the order of the tests in branchPrecedes is their
 * priority.
 */
#include "GitCore/repository/BranchOrder.h"

#include "GitCore/git/Config.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ReferenceManagerState.h"

#include <algorithm>
#include <tuple>

namespace vantry {

namespace {

// Composed form makes equal names compare equal however they were typed: e followed by U+0301
// becomes U+00E9.
QString canonical(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

// Code units in scalar order: surrogates (D800-DFFF) go above E000-FFFF.
inline char32_t scalarRank(char16_t unit) {
  // Surrogates move up to F800-FFFF and E000-FFFF moves down to D800-F7FF, so the ranges swap
  // without overlapping. U+FF5E ranks F75E, below F83D for the lead surrogate D83D of U+1F600,
  // although its unit is the larger one.
  return unit >= 0xD800 && unit <= 0xDFFF ? char32_t(unit) + 0x2000
         : unit >= 0xE000                 ? char32_t(unit) - 0x800
                                          : unit;
}

// The rank of a branch under rule 1: origin, other remotes, no remote.
int remoteGroup(const LazyCachedBranch& branch) {
  if (!branch.remoteName) return 2;
  return branch.lowerRemoteName == QLatin1String("origin") ? 0 : 1;
}

// Rules 2 to 4 are "exactly one of them matches"; both matching goes on.
std::optional<bool> preferMatch(bool aMatches, bool bMatches) {
  // Undecided when both match, which also keeps a branch from preceding itself, as the sort
  // requires.
  if (aMatches == bMatches) return std::nullopt;
  return aMatches;
}

}  // namespace

bool scalarLess(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = a[i].unicode();
    const char16_t y = b[i].unicode();
    if (x != y) return scalarRank(x) < scalarRank(y);
  }
  // With no difference in the shared part the shorter text goes first: "main" before "main2".
  return a.size() < b.size();
}

LazyCachedBranch::LazyCachedBranch(Branch branchValue, std::optional<QString> remote)
    : branch(std::move(branchValue)), remoteName(std::move(remote)) {
  // The parameters have been moved from by now, so the body reads the members.
  if (this->remoteName) lowerRemoteName = canonical(this->remoteName->toLower());
  name = canonical(this->branch.name());
  nameWithoutRemote = Branch::nameWithoutRemote(name, this->branch.isRemote());
  lowerName = canonical(this->branch.name().toLower());
}

bool branchPrecedes(const LazyCachedBranch& a, const LazyCachedBranch& b,
                    const std::optional<QString>& prefix, const QString& defaultBranchName,
                    const std::optional<QString>& currentBranchName) {
  const int groupA = remoteGroup(a);
  const int groupB = remoteGroup(b);
  if (groupA != groupB) return groupA < groupB;
  // Only group 1 can hold different remote names: group 0 is all origin and group 2 has none.
  if (groupA == 1 && a.lowerRemoteName != b.lowerRemoteName)
    return scalarLess(a.lowerRemoteName, b.lowerRemoteName);

  const QString defaultName = canonical(defaultBranchName);
  const std::optional<QString> currentName =
      currentBranchName ? std::optional<QString>(canonical(*currentBranchName)) : std::nullopt;
  if (prefix) {
    // With the prefix "feature/" and the default "main", "feature/main" leads its group, followed
    // by the prefixed current branch.
    const QString prefixedDefault = *prefix + defaultName;
    if (auto decided = preferMatch(a.name == prefixedDefault, b.name == prefixedDefault)) return *decided;
    if (currentName) {
      const QString prefixedCurrent = *prefix + *currentName;
      if (auto decided = preferMatch(a.name == prefixedCurrent, b.name == prefixedCurrent)) return *decided;
    }
  }
  if (auto decided = preferMatch(a.nameWithoutRemote == defaultName, b.nameWithoutRemote == defaultName))
    return *decided;
  // Compares the full name, unlike the default's rule above, which ignores the remote part.
  if (currentName)
    if (auto decided = preferMatch(a.name == *currentName, b.name == *currentName)) return *decided;
  // "Main" and "main" tie here, and the stable sort then keeps their incoming order.
  return scalarLess(a.lowerName, b.lowerName);
}

QList<Branch> sortedBranches(const QList<Branch>& branches, const std::optional<QString>& prefix,
                             const QString& defaultBranchName,
                             const std::optional<QString>& currentBranchName) {
  if (branches.isEmpty()) return {};
  std::vector<LazyCachedBranch> records;
  records.reserve(size_t(branches.size()));
  for (const Branch& branch : branches) records.emplace_back(branch, branch.remoteName());
  std::stable_sort(records.begin(), records.end(), [&](const LazyCachedBranch& a, const LazyCachedBranch& b) {
    return branchPrecedes(a, b, prefix, defaultBranchName, currentBranchName);
  });
  QList<Branch> sorted;
  sorted.reserve(branches.size());
  // The records are finished with, so their branches can be moved out.
  for (LazyCachedBranch& record : records) sorted.append(std::move(record.branch));
  return sorted;
}

void sortSubmodules(QList<SubmoduleReference>& submodules) {
  std::stable_sort(submodules.begin(), submodules.end(),
                   [](const SubmoduleReference& a, const SubmoduleReference& b) {
                     return scalarLess(a.name.toLower(), b.name.toLower());
                   });
}

QString defaultBranchName(const Repository& repository) {
  // The lock covers only fetching the configuration; the name is read after it is released.
  const std::shared_ptr<Config> config = repository.withLock([&] { return repository.config(); });
  return config ? config->defaultBranchName() : QStringLiteral("master");
}

void setDefaultBranchName(const Repository& repository, const QString& name) {
  // Without a configuration nothing is written and the caller is not told.
  if (const std::shared_ptr<Config> config = repository.withLock([&] { return repository.config(); }))
    config->setDefaultBranchName(name);
}

}  // namespace vantry
