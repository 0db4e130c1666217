#pragma once

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/OID.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <variant>

namespace vantry {

class Repository;
class RevWalk;
class SelectedSourceItem;

// Where a revision walk starts: commits, references by name, or HEAD with
// every branch and tag.
class Source {
 public:
  struct AllBranchesAndTags {
    friend bool operator==(const AllBranchesAndTags&, const AllBranchesAndTags&) = default;
  };

  static Source oids(QList<OID> oids) { return Source(std::move(oids)); }
  static Source referenceNames(QStringList names) { return Source(std::move(names)); }
  static Source allBranchesAndTags() { return Source(AllBranchesAndTags()); }

  const std::variant<QList<OID>, QStringList, AllBranchesAndTags>& value() const { return m_value; }

  // Adds the starts to `walk`; a start libgit2 rejects is logged and
  // skipped, and the first of them answered. HEAD of a branch that has no
  // commit yet, and a name that names no reference, are no failure.
  std::optional<LibGitError> push(RevWalk& walk) const;
  // The selection the source stands for (its first element only); none
  // when that cannot be looked up.
  std::optional<SelectedSourceItem> resolve(const std::shared_ptr<Repository>& repository) const;

  friend bool operator==(const Source& a, const Source& b) = default;

 private:
  explicit Source(std::variant<QList<OID>, QStringList, AllBranchesAndTags> value)
      : m_value(std::move(value)) {}
  std::variant<QList<OID>, QStringList, AllBranchesAndTags> m_value;
};

}  // namespace vantry
