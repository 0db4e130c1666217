#pragma once

#include "GitKit/historyview/inspector/CIItem.h"

#include <memory>

namespace vantry {

struct LiteDelta;

// What one row of the commit inspector's outline shows: one of the
// inspector's own items, or a row of the changed-files list, which the list
// names by an object of its own. Rows are told apart by object identity. An
// item with neither is the outline's root.
class CommitInspectorOutlineItem {
 public:
  enum class FileListRow { directoryGroup, file, placeholder };

  CommitInspectorOutlineItem() = default;
  explicit CommitInspectorOutlineItem(std::shared_ptr<CIItem> item) : m_inspectorItem(std::move(item)) {}
  // `file` is the changed file of a file row, owned by `object`.
  CommitInspectorOutlineItem(std::shared_ptr<const void> object, FileListRow kind, const LiteDelta* file)
      : m_fileListObject(std::move(object)), m_fileListRow(kind), m_file(file) {}

  bool isRoot() const { return !m_inspectorItem && !m_fileListObject; }
  const std::shared_ptr<CIItem>& inspectorItem() const { return m_inspectorItem; }
  bool isInspectorItem(CIItem::CIItemType type) const {
    return m_inspectorItem && m_inspectorItem->type() == type;
  }
  const std::shared_ptr<const void>& fileListObject() const { return m_fileListObject; }
  std::optional<FileListRow> fileListRow() const {
    return m_fileListObject ? std::optional(m_fileListRow) : std::nullopt;
  }
  // The changed file of a file row; null otherwise.
  const LiteDelta* file() const {
    return m_fileListObject && m_fileListRow == FileListRow::file ? m_file : nullptr;
  }
  const void* identity() const {
    return m_inspectorItem ? static_cast<const void*>(m_inspectorItem.get()) : m_fileListObject.get();
  }

  friend bool operator==(const CommitInspectorOutlineItem& a, const CommitInspectorOutlineItem& b) {
    return a.identity() == b.identity();
  }

 private:
  std::shared_ptr<CIItem> m_inspectorItem;
  std::shared_ptr<const void> m_fileListObject;
  FileListRow m_fileListRow = FileListRow::file;
  const LiteDelta* m_file = nullptr;
};

}  // namespace vantry
