#pragma once

#include "GitCore/git/TreeEntry.h"
#include "GitKit/historyview/inspector/CIItem.h"

#include <memory>

namespace vantry {

class TreeCache;

// One file or folder of the inspected commit's tree; a folder's children
// are its entries, named with their repository-relative paths.
class CITreeEntryItem : public CIItem {
 public:
  CITreeEntryItem(std::shared_ptr<TreeCache> cache, TreeEntry treeEntry);

  const std::shared_ptr<TreeCache>& cache() const { return m_cache; }
  const TreeEntry& treeEntry() const { return m_treeEntry; }

  // The entries of the folder; 0 for a file or a tree that cannot be read.
  int numberOfChildren() const override;

 protected:
  std::shared_ptr<CIItem> child(int index) override;

 private:
  std::shared_ptr<TreeCache> m_cache;
  TreeEntry m_treeEntry;
};

// The tree an entry names, carrying the entry's path so that its entries
// know theirs; none for a file or a tree that cannot be read.
std::optional<Tree> folderTree(TreeCache& cache, const TreeEntry& entry);

}  // namespace vantry
