/*
 * Builds and searches the sidebar tree, whose nodes are matched by name or by kind. attach() links
 * both directions, namePath() climbs the parent links to the root, and descendant() follows such a
 * path down again through child(). A name path can therefore find the matching node in a rebuilt
 * tree.
 */
#include "GitCore/repository/SourceListItem.h"

#include "GitCore/git/Branch.h"

namespace vantry {

QString SourceListItem::Kind::identifier() const {
  switch (m_case) {
    case Case::group:
      // Only a group looks at its group type; for other kinds that field keeps its default and
      // means nothing.
      switch (m_groupType) {
        case GroupType::localBranches:
          return QStringLiteral("local-branches");
        case GroupType::remotes:
          return QStringLiteral("remotes");
        case GroupType::tags:
          return QStringLiteral("tags");
        case GroupType::submodules:
          return QStringLiteral("submodules");
      }
      break;
    case Case::root:
      return QStringLiteral("root");
    case Case::search:
      return QStringLiteral("search");
    case Case::everything:
      return QStringLiteral("everything");
    case Case::detachedHead:
      return QStringLiteral("detachedHead");
    case Case::branch:
      return QStringLiteral("branch");
    case Case::tag:
      return QStringLiteral("tag");
    case Case::remote:
      return QStringLiteral("remote");
    case Case::submodule:
      return QStringLiteral("submodule");
    case Case::branchPathComponent:
      return QStringLiteral("branch-path-component");
  }
  return QString();
}

SourceListItem::SourceListItem(std::shared_ptr<const GitObjectProtocol> object, QString name, Kind kind)
    : m_object(std::move(object)), m_name(std::move(name)), m_kind(kind) {}

// The item must already be held by a shared_ptr: otherwise weak_from_this() is empty and the child
// ends up without a parent. It cannot be called from a constructor for that reason.
void SourceListItem::attach(const std::shared_ptr<SourceListItem>& child) {
  m_children.append(child);
  child->m_parent = weak_from_this();
}

bool SourceListItem::isRemote() const {
  if (m_kind.kindCase() == Kind::Case::remote) return true;
  // A null object or one that is not a Branch casts to null, which the next line answers with
  // false.
  const auto* branch = dynamic_cast<const Branch*>(m_object.get());
  return branch && branch->isRemote();
}

std::shared_ptr<SourceListItem> SourceListItem::child(const QString& name) const {
  for (const std::shared_ptr<SourceListItem>& item : m_children)
    if (item->m_name == name) return item;
  return nullptr;
}

QStringList SourceListItem::namePath() const {
  QStringList path;
  // Recurses up to the item whose parent is unset or already destroyed, then appends names on the
  // way back, so the topmost comes first.
  if (const std::shared_ptr<SourceListItem> parent = m_parent.lock()) path = parent->namePath();
  path.append(m_name);
  return path;
}

std::shared_ptr<SourceListItem> SourceListItem::descendant(const QStringList& namePath) {
  std::shared_ptr<SourceListItem> current = shared_from_this();
  // Starts at 1 because element 0 stands for this item and is not compared. With three names it
  // goes down two levels; an empty or one-name path returns this item, and a missing name ends the
  // loop with null.
  for (qsizetype i = 1; i < namePath.size() && current; ++i) current = current->child(namePath[i]);
  return current;
}

std::shared_ptr<SourceListItem> SourceListItem::firstChild(Kind kind) const {
  for (const std::shared_ptr<SourceListItem>& item : m_children)
    if (item->m_kind == kind) return item;
  return nullptr;
}

std::shared_ptr<SourceListItem> SourceListItem::localBranchesGroup() const {
  return firstChild(Kind::group(Kind::GroupType::localBranches));
}

std::shared_ptr<SourceListItem> SourceListItem::remotesGroup() const {
  return firstChild(Kind::group(Kind::GroupType::remotes));
}

}  // namespace vantry
