/*
 * Copies the name, id and kind out of a borrowed libgit2 entry, and derives the path and blob from
 * the parent tree it holds.
 */
#include "GitCore/git/TreeEntry.h"

#include "GitCore/git/Blob.h"

namespace vantry {

TreeEntry::TreeEntry(Tree parent, const git_tree_entry* entry)
    : m_parent(std::move(parent)),
      m_name(QString::fromUtf8(git_tree_entry_name(entry))),
      m_oid(*git_tree_entry_id(entry)),
      m_isTree(git_tree_entry_type(entry) == GIT_OBJECT_TREE) {}

QString TreeEntry::path() const {
  const std::optional<QString>& parentPath = m_parent.path();
  // A parent without a path is treated like a root.
  if (!parentPath || parentPath->isEmpty()) return m_name;
  return *parentPath + QLatin1Char('/') + m_name;
}

std::optional<Blob> TreeEntry::blob() const { return Blob::make(*this, m_parent.repository()); }

}  // namespace vantry
