#pragma once

#include "GitCore/diff/DeltaLite.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineItem.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace vantry {

class CommitInspectorOutlineView;
class RepositoryController;

// The changed-files list that shares the commit inspector's outline: it
// hangs its directories and files under the inspector's file-list root,
// answers first for every row (declining the rows it does not own) and is
// handed the changed files by the inspector. Main thread.
class CommitInspectorFileList {
 public:
  virtual ~CommitInspectorFileList() = default;

  // Outline answers; none (or null) declines.
  virtual std::optional<int> numberOfChildren(const CommitInspectorOutlineItem& item) = 0;
  virtual std::optional<CommitInspectorOutlineItem> child(int index,
                                                          const CommitInspectorOutlineItem& item) = 0;
  virtual std::optional<bool> isItemExpandable(const CommitInspectorOutlineItem& item) = 0;
  virtual QWidget* viewForItem(const CommitInspectorOutlineItem& item, QWidget* parent) = 0;
  // The rows the list draws itself, without a cell (see the outline's
  // data source).
  virtual std::optional<int> heightOfDrawnItem(const CommitInspectorOutlineItem& item) = 0;
  // Leaves the rows it does not draw alone.
  virtual void drawItem(const CommitInspectorOutlineItem& item, QPainter* painter,
                        const QStyleOptionViewItem& option) = 0;
  virtual std::optional<QString> textOfDrawnItem(const CommitInspectorOutlineItem& item) = 0;
  // The outline's selection changed; ignored while the list itself selects.
  virtual void selectionDidChange(const std::vector<CommitInspectorOutlineItem>& selected) = 0;

  // Off for the length of an inspector update.
  virtual void setAnimationsEnabled(bool enabled) = 0;
  virtual void setRepositoryController(std::shared_ptr<RepositoryController> controller) = 0;
  // The changed files after the inspector's path filter, in display order.
  virtual void setUnfilteredFileRepresentations(std::vector<DeltaLite> files) = 0;
  // Follows the window's selected paths of the current diff context again.
  virtual void observeSelectedPaths() = 0;
  virtual void updateAvailableExtensions() = 0;
  // Selects the rows of the paths; with none, the window's selected paths.
  virtual void selectRows(const QStringList& paths) = 0;
};

// How the window's code provides the changed-files list and its filter bar
// to every inspector. Without one registered, inspectors show neither.
struct CommitInspectorFileListFactory {
  // The filter bar below the outline, made when the inspector's view
  // loads; focusing it is the request for keyboard focus in its field.
  std::function<QWidget*(QWidget* parent)> makeFilterBar;
  // The list, made by the first update that wants it, for the outline, the
  // root to hang its rows under and the filter bar made before (or null).
  std::function<std::unique_ptr<CommitInspectorFileList>(
      CommitInspectorOutlineView* outline, std::shared_ptr<CIItem> rootItem, QWidget* filterBar)>
      makeList;

  static const CommitInspectorFileListFactory& shared();
  static void setShared(CommitInspectorFileListFactory factory);
};

}  // namespace vantry
