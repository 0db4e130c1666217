#pragma once

#include "GitKit/historyview/filelist/DirectoryGroup.h"

#include <QAbstractItemModel>

#include <optional>
#include <vector>

namespace vantry {

// The changed-files outline as a two-level tree: folder rows at the top
// (the host's root item is the tree's invisible root), the changed files
// under them; or one placeholder row when the filter hides every file.
// Updates are told to views as the fewest row inserts and removes that turn
// the old rows into the new ones. Main thread.
class FileListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum class ItemKind { group, file, placeholder };
  enum Role { itemKindRole = Qt::UserRole + 1, displayPathRole };

  // Per-folder changes beyond this many are shown by replacing all the
  // folder's rows.
  static constexpr size_t kMaxRowChangesPerGroup = 500;

  explicit FileListModel(QObject* parent = nullptr);

  const std::vector<DirectoryGroup>& groups() const { return m_groups; }
  bool isShowingPlaceholder() const { return m_placeholder; }
  static QString placeholderText();

  // Replaces every row at once (a reset).
  void rebuild(std::vector<DirectoryGroup> groups, bool placeholder);
  // Moves from the current folders to `groups` in place: folders whose
  // names go are removed and folders whose names come are inserted with
  // their files; a folder that stays keeps its row, and its files are
  // removed, inserted or changed one row at a time (or all replaced beyond
  // kMaxRowChangesPerGroup). A file row is matched by its display path.
  // Not while the placeholder shows.
  void update(std::vector<DirectoryGroup> groups);

  std::optional<ItemKind> kind(const QModelIndex& index) const;
  // The changed file of a file row; null for other rows.
  const AnyLiteDelta* file(const QModelIndex& index) const;
  const DirectoryGroup* group(const QModelIndex& index) const;
  QModelIndex groupIndex(size_t group) const { return index(int(group), 0); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void updateFiles(size_t group, std::vector<AnyLiteDelta> files);

  std::vector<DirectoryGroup> m_groups;
  bool m_placeholder = false;
};

}  // namespace vantry
