#pragma once

#include "GitCore/git/Branch.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantry {

class Repository;
struct SubmoduleReference;

// A branch with the name of its remote, read once so that a sort does not
// read it for every comparison; the texts the order compares are prepared
// with it.
struct LazyCachedBranch {
  LazyCachedBranch(Branch branch, std::optional<QString> remoteName);

  Branch branch;
  std::optional<QString> remoteName;
  QString lowerRemoteName;  // lower-cased, canonical form
  QString name;             // canonical form
  QString nameWithoutRemote;
  QString lowerName;
};

// Whether `a` sorts before `b`: remotes ("origin" first, then by lower-cased
// name; branches whose remote is unknown after them), then the prefixed
// default and current branch names, the default branch, the current branch,
// then the lower-cased names. A strict weak ordering for a stable sort.
bool branchPrecedes(const LazyCachedBranch& a, const LazyCachedBranch& b,
                    const std::optional<QString>& prefix, const QString& defaultBranchName,
                    const std::optional<QString>& currentBranchName);

// The branches stably sorted by branchPrecedes; each remote name is read
// once, under the repository lock.
QList<Branch> sortedBranches(const QList<Branch>& branches, const std::optional<QString>& prefix,
                             const QString& defaultBranchName,
                             const std::optional<QString>& currentBranchName);

// Submodules stably sorted by lower-cased name.
void sortSubmodules(QList<SubmoduleReference>& submodules);

// Unicode scalar order of two texts (UTF-16 order differs from it for
// characters beyond the Basic Multilingual Plane).
bool scalarLess(const QString& a, const QString& b);

// "init.defaultBranch", or "master" when it is unset, empty or the
// configuration cannot be read.
QString defaultBranchName(const Repository& repository);
// Writes "init.defaultBranch"; a failure changes nothing and is not reported.
void setDefaultBranchName(const Repository& repository, const QString& name);

}  // namespace vantry
