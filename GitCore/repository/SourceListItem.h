#pragma once

#include "GitCore/git/GitObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantry {

// One node of the sidebar tree. A tree is owned from its root down:
// children are held strongly, the parent weakly. Made and read on the main
// thread.
class SourceListItem : public std::enable_shared_from_this<SourceListItem> {
 public:
  class Kind {
   public:
    enum class GroupType { localBranches, remotes, tags, submodules };
    enum class Case {
      group,
      root,
      search,
      everything,
      detachedHead,
      branch,
      tag,
      remote,
      submodule,
      branchPathComponent
    };

    constexpr Kind(Case kindCase) : m_case(kindCase) {}
    static constexpr Kind group(GroupType type) { return Kind(Case::group, type); }

    constexpr Case kindCase() const { return m_case; }
    constexpr GroupType groupType() const { return m_groupType; }
    QString identifier() const;
    QString cellIdentifier() const { return QStringLiteral("source-list-cell.") + identifier(); }

    friend constexpr bool operator==(Kind a, Kind b) {
      return a.m_case == b.m_case && (a.m_case != Case::group || a.m_groupType == b.m_groupType);
    }

   private:
    constexpr Kind(Case kindCase, GroupType type) : m_case(kindCase), m_groupType(type) {}
    Case m_case;
    GroupType m_groupType = GroupType::localBranches;
  };

  SourceListItem(std::shared_ptr<const GitObjectProtocol> object, QString name, Kind kind);

  const std::shared_ptr<const GitObjectProtocol>& object() const { return m_object; }
  const QString& name() const { return m_name; }
  Kind kind() const { return m_kind; }

  std::shared_ptr<SourceListItem> parent() const { return m_parent.lock(); }
  void setParent(const std::shared_ptr<SourceListItem>& parent) { m_parent = parent; }
  const QList<std::shared_ptr<SourceListItem>>& children() const { return m_children; }
  void setChildren(QList<std::shared_ptr<SourceListItem>> children) { m_children = std::move(children); }
  // Appends `child` and makes this item its parent.
  void attach(const std::shared_ptr<SourceListItem>& child);

  int childCount() const { return int(m_children.size()); }
  bool hasChildren() const { return !m_children.isEmpty(); }
  bool isGroup() const { return m_kind.kindCase() == Kind::Case::group; }
  bool isEverything() const { return m_kind.kindCase() == Kind::Case::everything; }
  bool isSearch() const { return m_kind.kindCase() == Kind::Case::search; }
  // A remote, or a remote-tracking branch.
  bool isRemote() const;
  // `index` lies in 0 to childCount() - 1.
  const std::shared_ptr<SourceListItem>& child(int index) const { return m_children.at(index); }
  // The first child of that exact name.
  std::shared_ptr<SourceListItem> child(const QString& name) const;

  // The names from the topmost ancestor down to this item.
  QStringList namePath() const;
  // The item a namePath() names below this one; its first element stands
  // for this item.
  std::shared_ptr<SourceListItem> descendant(const QStringList& namePath);
  std::shared_ptr<SourceListItem> localBranchesGroup() const;
  std::shared_ptr<SourceListItem> remotesGroup() const;

 private:
  std::shared_ptr<SourceListItem> firstChild(Kind kind) const;

  std::shared_ptr<const GitObjectProtocol> m_object;
  QString m_name;
  Kind m_kind;
  std::weak_ptr<SourceListItem> m_parent;
  QList<std::shared_ptr<SourceListItem>> m_children;
};

}  // namespace vantry
