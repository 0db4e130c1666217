#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/git/Tree.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Blob;
class Repository;

// One item of a tree (file, link, subfolder or submodule) copied out of
// libgit2; it keeps its parent tree alive. Equal by oid() alone, so the same
// content at two places compares equal. Only a subfolder is a tree: files,
// links and submodules have isTree() false.
class TreeEntry {
 public:
  TreeEntry(Tree parent, QString name, OID oid, bool isTree)
      : m_parent(std::move(parent)), m_name(std::move(name)), m_oid(oid), m_isTree(isTree) {}
  // Borrowed `entry`: copied at once.
  TreeEntry(Tree parent, const git_tree_entry* entry);

  const Tree& parent() const { return m_parent; }
  const QString& name() const { return m_name; }
  const OID& oid() const { return m_oid; }
  bool isTree() const { return m_isTree; }
  // The parent's path, "/" and the name; the name alone below a root tree.
  QString path() const;

  // The blob of a file entry, looked up in the parent's repository; none for
  // a subfolder. Throws LibGitError (a submodule entry names a commit).
  std::optional<Blob> blob() const;

  friend bool operator==(const TreeEntry& a, const TreeEntry& b) { return a.m_oid == b.m_oid; }

 private:
  Tree m_parent;
  QString m_name;
  OID m_oid;
  bool m_isTree;
};

}  // namespace vantry
