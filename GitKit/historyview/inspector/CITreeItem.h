#pragma once

#include "GitKit/historyview/inspector/CIItem.h"

#include <memory>

namespace vantry {

class TreeCache;

// The header of the inspected commit's file tree; its children are the
// entries of the commit's root tree. All entries below one header share its
// cache.
class CITreeItem : public CIItem {
 public:
  CITreeItem(std::shared_ptr<TreeCache> cache, std::optional<Changeset> changeset);

  const std::shared_ptr<TreeCache>& cache() const { return m_cache; }

  // The entry count of the root tree of a commit or stash; 0 otherwise.
  int numberOfChildren() const override;

 protected:
  std::shared_ptr<CIItem> child(int index) override;

 private:
  std::shared_ptr<TreeCache> m_cache;
};

}  // namespace vantry
