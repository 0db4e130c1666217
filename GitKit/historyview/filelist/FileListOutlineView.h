#pragma once

#include "UtilityKit/controls/OverscrollTreeView.h"

namespace vantry {

class FileListCell;
class FileListController;
class FileRowView;

// The changed-files outline on screen: folder rows as group rows, file rows
// drawn by the file cell, the placeholder when the filter hides every file.
// It keeps every folder expanded and scrolls to the rows the controller
// selects. The controller outlives the view. Main thread.
class FileListOutlineView : public OverscrollTreeView {
  Q_OBJECT

 public:
  FileListOutlineView(FileListController* controller, QWidget* parent = nullptr);

  FileListController* controller() const { return m_controller; }
  FileListCell* cell() const { return m_cell; }
  // The outline of the row whose context menu the host opens.
  FileRowView* rowView() const { return m_rowView; }

 private:
  class ItemDelegate;

  FileListController* m_controller;
  FileListCell* m_cell;
  FileRowView* m_rowView;
};

}  // namespace vantry
