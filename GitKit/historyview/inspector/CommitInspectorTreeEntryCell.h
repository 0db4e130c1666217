#pragma once

#include "GitKit/historyview/inspector/CommitInspectorCell.h"

#include <QString>
#include <QStringList>

#include <memory>

class QHBoxLayout;

namespace platform {
class OperationQueue;
}

namespace vantry {

class CancellableBlockOperation;

// One file or folder of the inspected commit's tree: its icon and name,
// indented by its depth. The icon is worked out on the shared icon queue;
// a reused cell shows none until its own load ends, never the one of the
// entry it showed before.
class CommitInspectorTreeEntryCell : public CommitInspectorCell {
 public:
  static constexpr int kIndentation = 15;
  static constexpr int kIndentationPerLevel = 10;

  explicit CommitInspectorTreeEntryCell(QWidget* parent = nullptr);
  ~CommitInspectorTreeEntryCell() override;

  // One queue for every tree-entry cell of the process.
  static platform::OperationQueue& iconQueue();

  void updateCell() override;
  void updateIndentation();
  void loadIcon();

  QHBoxLayout* stackView() const { return m_stackView; }
  bool isLoadingIcon() const { return m_operation != nullptr; }

 protected:
  void didMoveToWindow() override;

 private:
  QHBoxLayout* m_stackView;
  std::shared_ptr<CancellableBlockOperation> m_operation;
  quint64 m_iconGeneration = 0;  // tells the current load from a superseded one
};

}  // namespace vantry
