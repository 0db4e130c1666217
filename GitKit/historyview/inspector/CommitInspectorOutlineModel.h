#pragma once

#include "GitKit/historyview/inspector/CommitInspectorOutlineItem.h"

#include <QAbstractItemModel>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantry {

class CommitInspectorOutlineDataSource;

// The rows of the commit inspector's outline as a Qt model, asked of the
// data source row by row as the view needs them and kept until the next
// reload. One column; the cells are widgets the view installs, or drawn by
// the data source. Main thread.
class CommitInspectorOutlineModel : public QAbstractItemModel {
 public:
  explicit CommitInspectorOutlineModel(QObject* parent = nullptr);
  ~CommitInspectorOutlineModel() override;

  CommitInspectorOutlineDataSource* dataSource() const { return m_dataSource; }
  void setDataSource(CommitInspectorOutlineDataSource* dataSource);

  // Asks the data source again for every row.
  void reload();
  // Asks the data source again for the rows under `item` only, told to
  // views as the old rows removed and the new ones inserted, so that every
  // other row keeps its index, its cell and its expansion. Nothing for an
  // item whose rows were not asked for yet: they are asked for when needed.
  void reloadChildren(const CommitInspectorOutlineItem& item);

  // The root's item for an invalid index; valid until the row is reloaded.
  const CommitInspectorOutlineItem& item(const QModelIndex& index) const;
  // The index of a row already asked for; invalid for one not (yet) known.
  QModelIndex indexOf(const CommitInspectorOutlineItem& item) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Node {
    CommitInspectorOutlineItem item;
    Node* parent = nullptr;
    int row = 0;
    std::optional<std::vector<std::unique_ptr<Node>>> children;
  };

  Node* node(const QModelIndex& index) const;
  void load(Node& node) const;
  // Drops the look-ups of the rows under `node`.
  void forgetChildren(const Node& node);

  CommitInspectorOutlineDataSource* m_dataSource = nullptr;
  // Rows are produced lazily by the const look-ups Qt makes.
  mutable Node m_root;
  // Every row asked for by its item's identity; the first one asked for
  // when two rows share one. Emptied with the rows.
  mutable std::unordered_map<const void*, Node*> m_nodes;
};

}  // namespace vantry
