#pragma once

#include "GitCore/git/Changeset.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// One row of the commit inspector's outline that is not a row of the
// changed-files list: its kind, the changeset it describes and, for the
// kinds that have them, its child rows, made on first use and kept until
// the changeset changes. Rows are the same row only when they are the same
// object. Main thread.
class CIItem : public std::enable_shared_from_this<CIItem> {
 public:
  // The raw values name the cell that shows each kind.
  enum class CIItemType { card, subject, body, divider, treeHeader, treeEntry, spacer, fileListRoot };
  static QString rawValue(CIItemType type);
  // Exactly one of the eight raw values, letter case included.
  static std::optional<CIItemType> typeFromRawValue(const QString& rawValue);

  CIItem(CIItemType type, std::optional<Changeset> changeset);
  virtual ~CIItem() = default;
  CIItem(const CIItem&) = delete;
  CIItem& operator=(const CIItem&) = delete;

  CIItemType type() const { return m_type; }
  const std::optional<Changeset>& changeset() const { return m_changeset; }
  // Another changeset than before drops the children made so far.
  void setChangeset(std::optional<Changeset> changeset);

  // Counted without making any child.
  virtual int numberOfChildren() const;
  // Made on first call, each given this item's changeset, then kept.
  const std::vector<std::shared_ptr<CIItem>>& children();
  bool hasProducedChildren() const { return m_children.has_value(); }
  void discardChildren() { m_children.reset(); }

 protected:
  // The child at an index below numberOfChildren(); asked only by children().
  virtual std::shared_ptr<CIItem> child(int index);

 private:
  CIItemType m_type;
  std::optional<Changeset> m_changeset;
  std::optional<std::vector<std::shared_ptr<CIItem>>> m_children;
};

// The commit in a changeset of a commit or a stash; none for the others.
std::optional<Commit> inspectedCommit(const std::optional<Changeset>& changeset);

}  // namespace vantry
