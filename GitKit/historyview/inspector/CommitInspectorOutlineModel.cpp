/*
 * Builds the commit inspector's tree of nodes on demand: index() and rowCount() call load(), which
 * asks the data source for one parent's rows and keeps them. Every QModelIndex carries a pointer
 * to its node, so node() is the way back from an index to its item, parent and row. The look-up by
 * identity points at the same nodes and has to lose its entries before they are freed. reload()
 * drops the whole tree, while reloadChildren() swaps the rows under one item.
 */
#include "GitKit/historyview/inspector/CommitInspectorOutlineModel.h"

#include "GitKit/historyview/inspector/CommitInspectorOutlineDataSource.h"

namespace vantry {

CommitInspectorOutlineModel::CommitInspectorOutlineModel(QObject* parent) : QAbstractItemModel(parent) {}

CommitInspectorOutlineModel::~CommitInspectorOutlineModel() = default;

void CommitInspectorOutlineModel::setDataSource(CommitInspectorOutlineDataSource* dataSource) {
  m_dataSource = dataSource;
  reload();
}

void CommitInspectorOutlineModel::reload() {
  beginResetModel();
  m_nodes.clear();
  // Unset children mean "not asked for yet", unlike an empty list, which means "asked, and there
  // are none". The root is loaded afresh at the next look-up.
  m_root.children.reset();
  endResetModel();
}

void CommitInspectorOutlineModel::reloadChildren(const CommitInspectorOutlineItem& item) {
  if (item.isRoot()) return reload();
  const QModelIndex parent = indexOf(item);
  if (!parent.isValid()) return;
  Node& parentNode = *node(parent);
  if (!parentNode.children) return;
  if (!parentNode.children->empty()) {
    // Qt takes an inclusive range, so three children are rows 0 to 2. An empty list has no such
    // range and skips the removal.
    beginRemoveRows(parent, 0, int(parentNode.children->size()) - 1);
    forgetChildren(parentNode);
    // Cleared but still set: a view that asks for the row count while the removal is announced
    // gets 0 and does not load the new rows too early.
    parentNode.children->clear();
    endRemoveRows();
  }
  const int count = m_dataSource ? m_dataSource->numberOfChildren(parentNode.item) : 0;
  if (count <= 0) return;
  beginInsertRows(parent, 0, count - 1);
  // load() returns at once for children that are set, so they are unset first. It asks for the
  // count again, which has to match the one announced.
  parentNode.children.reset();
  load(parentNode);
  endInsertRows();
}

void CommitInspectorOutlineModel::forgetChildren(const Node& parentNode) {
  if (!parentNode.children) return;
  for (const std::unique_ptr<Node>& child : *parentNode.children) {
    forgetChildren(*child);
    // Only the look-up of this very row: another row may hold the identity.
    const auto found = m_nodes.find(child->item.identity());
    if (found != m_nodes.end() && found->second == child.get()) m_nodes.erase(found);
  }
}

CommitInspectorOutlineModel::Node* CommitInspectorOutlineModel::node(const QModelIndex& index) const {
  // The pointer stays good while the list of children grows, since each node has its own
  // allocation.
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : &m_root;
}

void CommitInspectorOutlineModel::load(Node& parentNode) const {
  if (parentNode.children) return;
  // Set before the data source is checked, so that callers can use the list after load() even
  // without one.
  parentNode.children.emplace();
  if (!m_dataSource) return;
  const int count = m_dataSource->numberOfChildren(parentNode.item);
  for (int row = 0; row < count; ++row) {
    auto child = std::make_unique<Node>();
    child->item = m_dataSource->child(row, parentNode.item);
    child->parent = &parentNode;
    child->row = row;
    m_nodes.try_emplace(child->item.identity(), child.get());
    parentNode.children->push_back(std::move(child));
  }
}

const CommitInspectorOutlineItem& CommitInspectorOutlineModel::item(const QModelIndex& index) const {
  return node(index)->item;
}

QModelIndex CommitInspectorOutlineModel::indexOf(const CommitInspectorOutlineItem& item) const {
  if (item.isRoot()) return {};
  const auto found = m_nodes.find(item.identity());
  return found == m_nodes.end() ? QModelIndex() : createIndex(found->second->row, 0, found->second);
}

QModelIndex CommitInspectorOutlineModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  Node* parentNode = node(parent);
  load(*parentNode);
  if (row >= int(parentNode->children->size())) return {};
  return createIndex(row, 0, (*parentNode->children)[size_t(row)].get());
}

QModelIndex CommitInspectorOutlineModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  Node* parentNode = node(child)->parent;
  // Top rows hang off m_root, which Qt knows only as the invalid index.
  if (!parentNode || parentNode == &m_root) return {};
  return createIndex(parentNode->row, 0, parentNode);
}

int CommitInspectorOutlineModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children.
  if (parent.column() > 0) return 0;
  Node* parentNode = node(parent);
  load(*parentNode);
  return int(parentNode->children->size());
}

int CommitInspectorOutlineModel::columnCount(const QModelIndex&) const { return 1; }

bool CommitInspectorOutlineModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return true;
  // Answered without load(), so asking about a closed row does not fetch its children.
  return m_dataSource && m_dataSource->isItemExpandable(node(parent)->item);
}

QVariant CommitInspectorOutlineModel::data(const QModelIndex& index, int role) const {
  // A cell widget speaks for itself; a drawn row has only its text.
  if (role != Qt::AccessibleTextRole || !index.isValid() || !m_dataSource) return {};
  const QString text = m_dataSource->textOfDrawnItem(node(index)->item);
  return text.isEmpty() ? QVariant() : QVariant(text);
}

Qt::ItemFlags CommitInspectorOutlineModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled;
  if (!m_dataSource) return flags | Qt::ItemNeverHasChildren;
  const CommitInspectorOutlineItem& item = node(index)->item;
  if (m_dataSource->shouldSelectItem(item)) flags |= Qt::ItemIsSelectable;
  // Spares the view its look-up of whether the row is expanded, for most
  // rows: a list's thousands of files.
  if (!m_dataSource->isItemExpandable(item)) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

}  // namespace vantry
