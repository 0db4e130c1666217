/*
 * Lists a folder of the commit's tree one level at a time: each entry looks up its own tree in the
 * shared cache, and its children are items of the same kind.
 */
#include "GitKit/historyview/inspector/CITreeEntryItem.h"

#include "GitCore/git/TreeCache.h"

namespace vantry {

std::optional<Tree> folderTree(TreeCache& cache, const TreeEntry& entry) {
  // A file never names a tree: no look-up for it.
  if (!entry.isTree()) return std::nullopt;
  std::optional<Tree> tree = cache.tree(entry.oid());
  // Set on the local copy before its entries are read, since they take their paths from it.
  if (tree) tree->setPath(entry.path());
  return tree;
}

CITreeEntryItem::CITreeEntryItem(std::shared_ptr<TreeCache> cache, TreeEntry treeEntry)
    : CIItem(CIItemType::treeEntry, std::nullopt),
      m_cache(std::move(cache)),
      m_treeEntry(std::move(treeEntry)) {}

int CITreeEntryItem::numberOfChildren() const {
  const std::optional<Tree> tree = m_cache ? folderTree(*m_cache, m_treeEntry) : std::nullopt;
  return tree ? int(tree->entryCount()) : 0;
}

std::shared_ptr<CIItem> CITreeEntryItem::child(int index) {
  // Reached for counted indexes only, and a null cache counts 0.
  const std::optional<Tree> tree = folderTree(*m_cache, m_treeEntry);
  return std::make_shared<CITreeEntryItem>(m_cache, *tree->entry(size_t(index)));
}

}  // namespace vantry
