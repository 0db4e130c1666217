#pragma once

#include <QWidget>

#include <memory>

namespace vantry {

class FileListFilter;
class FileListFilterState;

// The filter bar below the commit inspector's outline. It shares its filter
// state with the inspector's changed-files list, so that whichever of the
// two goes first, the other never reads a state that is gone. Focusing the
// bar puts the keyboard focus in its search field. Main thread.
class CommitInspectorFilterBar : public QWidget {
  Q_OBJECT

 public:
  explicit CommitInspectorFilterBar(QWidget* parent = nullptr);
  ~CommitInspectorFilterBar() override;

  const std::shared_ptr<FileListFilterState>& state() const { return m_state; }
  FileListFilter* filter() const { return m_filter; }

 private:
  std::shared_ptr<FileListFilterState> m_state;
  FileListFilter* m_filter;
};

}  // namespace vantry
