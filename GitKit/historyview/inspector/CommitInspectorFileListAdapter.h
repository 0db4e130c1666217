#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/historyview/inspector/CommitInspectorFileList.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class FileListCell;
class FileListController;
class FileListFilterState;

// The commit inspector's changed-files list: a FileListController whose
// folders and files the adapter hangs under the inspector's file-list root
// in the inspector's own outline. Folder rows are group rows, always open;
// a filter that hides every file shows one placeholder row. Folder and
// file rows are drawn by the adapter, so that thousands of them need no
// widget each; the placeholder is a cell. The outline's
// selection of files and the controller's selection follow each other, so
// choosing files writes the window's selected paths and a change of those
// paths selects the rows. Main thread.
class CommitInspectorFileListAdapter : public QObject, public CommitInspectorFileList {
  Q_OBJECT

 public:
  // Per level of the outline, before a row's own content (px).
  static constexpr int kIndentationPerLevel = 10;
  static constexpr int kIndentation = 15;

  // `filterState` is shared with the filter bar; a new one without a bar.
  CommitInspectorFileListAdapter(CommitInspectorOutlineView* outline, std::shared_ptr<CIItem> rootItem,
                                 std::shared_ptr<FileListFilterState> filterState);
  ~CommitInspectorFileListAdapter() override;

  // Makes every inspector made from now on list the changed files with
  // the filter bar below its outline.
  static void registerShared();

  FileListController* controller() const { return m_controller; }
  FileListFilterState* filterState() const { return m_filterState.get(); }

  std::optional<int> numberOfChildren(const CommitInspectorOutlineItem& item) override;
  std::optional<CommitInspectorOutlineItem> child(int index, const CommitInspectorOutlineItem& item) override;
  std::optional<bool> isItemExpandable(const CommitInspectorOutlineItem& item) override;
  QWidget* viewForItem(const CommitInspectorOutlineItem& item, QWidget* parent) override;
  std::optional<int> heightOfDrawnItem(const CommitInspectorOutlineItem& item) override;
  void drawItem(const CommitInspectorOutlineItem& item, QPainter* painter,
                const QStyleOptionViewItem& option) override;
  std::optional<QString> textOfDrawnItem(const CommitInspectorOutlineItem& item) override;
  void selectionDidChange(const std::vector<CommitInspectorOutlineItem>& selected) override;
  void setAnimationsEnabled(bool enabled) override;
  void setRepositoryController(std::shared_ptr<RepositoryController> controller) override;
  void setUnfilteredFileRepresentations(std::vector<DeltaLite> files) override;
  void observeSelectedPaths() override;
  void updateAvailableExtensions() override;
  void selectRows(const QStringList& paths) override;

 private:
  struct FileRow;
  struct GroupRow;
  struct PlaceholderRow {};

  // Takes the controller's folders and files as rows and shows them.
  void rebuildRows();
  void reloadOutline();
  // Forgets the folder heights measured in another font than the outline's.
  void checkDirectoryFont();
  // The outline selects the files the controller has selected.
  void showControllerSelection();
  const FileRow* fileRow(const QModelIndex& index) const;
  CommitInspectorOutlineItem item(const std::shared_ptr<const FileRow>& row) const;

  QPointer<CommitInspectorOutlineView> m_outline;
  std::shared_ptr<CIItem> m_root;
  // Declared before the controller, which reads it to its end.
  std::shared_ptr<FileListFilterState> m_filterState;
  FileListController* m_controller;
  // Draws every file row; it reads the file being drawn from m_drawnFile.
  FileListCell* m_fileCell;
  const AnyLiteDelta* m_drawnFile = nullptr;
  // A file row's height by its kind of change, kept until the next reload.
  std::map<DeltaType, int> m_fileHeights;
  // A folder row's height by the folder's name, measured with
  // m_directoryMetrics in m_directoryFont: kept while the list's files and
  // the outline's font stay, so that a filter change measures no folder
  // twice.
  std::optional<QFont> m_directoryFont;
  std::optional<QFontMetrics> m_directoryMetrics;
  QHash<QString, int> m_directoryHeights;
  std::optional<QString> m_repositoryRoot;
  std::vector<std::shared_ptr<const GroupRow>> m_groups;
  std::shared_ptr<const PlaceholderRow> m_placeholder;
  bool m_isShowingSelection = false;
};

}  // namespace vantry
