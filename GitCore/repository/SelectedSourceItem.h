#pragma once

#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Tag.h"
#include "GitCore/repository/Source.h"

#include <any>
#include <memory>
#include <variant>

namespace vantry {

class CommitFilter;
class Repository;

// What the history view shows.
class SelectedSourceItem {
 public:
  struct Search {
    std::shared_ptr<CommitFilter> filter;  // null for the plain search entry
  };
  struct None {};
  struct MergeHeads {};
  using Value = std::variant<Branch, Commit, Tag, Search, Source, None, MergeHeads>;

  SelectedSourceItem(Value value) : m_value(std::move(value)) {}
  // From a Branch, Commit, Tag, the text "Search" or a CommitFilter; none
  // for anything else.
  static SelectedSourceItem fromObject(const std::any& object);

  const Value& value() const { return m_value; }
  bool isSearch() const { return std::holds_alternative<Search>(m_value); }

  // The starting points of the walk; takes the repository lock for each
  // look-up. Never fails.
  Source source(const std::shared_ptr<Repository>& repository, bool includeTrackedBranch) const;

  // Comparing two searches with filters reads both filters' paths on their
  // queues: never compare on one of them.
  friend bool operator==(const SelectedSourceItem& a, const SelectedSourceItem& b);

 private:
  Value m_value;
};

}  // namespace vantry
