/*
 * Heads the commit's file tree, reading the root tree from the cache both to count its entries and
 * to make an item for each.
 */
#include "GitKit/historyview/inspector/CITreeItem.h"

#include "GitCore/git/TreeCache.h"
#include "GitKit/historyview/inspector/CITreeEntryItem.h"

namespace vantry {

CITreeItem::CITreeItem(std::shared_ptr<TreeCache> cache, std::optional<Changeset> changeset)
    : CIItem(CIItemType::treeHeader, std::move(changeset)), m_cache(std::move(cache)) {}

int CITreeItem::numberOfChildren() const {
  const std::optional<Commit> commit = inspectedCommit(changeset());
  // Without a commit or a cache the header has no rows, which also keeps child() from being asked
  // for one.
  if (!commit || !m_cache) return 0;
  const std::optional<Tree> tree = m_cache->tree(commit->treeID());
  return tree ? int(tree->entryCount()) : 0;
}

std::shared_ptr<CIItem> CITreeItem::child(int index) {
  // The count came from the same cached tree a moment ago.
  const std::optional<Tree> tree = m_cache->tree(inspectedCommit(changeset())->treeID());
  return std::make_shared<CITreeEntryItem>(m_cache, *tree->entry(size_t(index)));
}

}  // namespace vantry
