/*
 * Checks the tree that ReferenceManager::buildSourceList makes from a ReferenceManagerState. The
 * states are filled in by hand, so they can hold combinations that a real repository would not,
 * and shape() flattens the result into one string that shows both nesting and order. A repository
 * is opened only where remotes and a commit for a tag are needed.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/SourceListItem.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;
using Kind = SourceListItem::Kind;

namespace {

// The null repository is enough here, as these branches are used for their names and remote flag.
QList<Branch> branches(const QStringList& names, bool remote) {
  QList<Branch> result;
  for (const QString& name : names) result.append(Branch(nullptr, name, remote));
  return result;
}

// Each item as "name" or "name[child, ...]".
QString shape(const SourceListItem& item) {
  QString text = item.name();
  if (!item.hasChildren()) return text;
  QStringList children;
  for (const auto& child : item.children()) children.append(shape(*child));
  return text + QLatin1Char('[') + children.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

TEST(SourceList, EmptyStateHasTheFixedEntries) {
  auto root = ReferenceManager::buildSourceList(ReferenceManagerState::empty(), false);
  EXPECT_EQ(shape(*root), QStringLiteral("[Search, All Branches & Tags, Branches, Tags, Remotes]"));
  // The root's own name is empty, and every path starts with it.
  EXPECT_EQ(root->namePath(), QStringList{QString()});
  root = ReferenceManager::buildSourceList(ReferenceManagerState::empty(), true);
  EXPECT_EQ(root->childCount(), 6);
  EXPECT_EQ(root->child(5)->kind(), Kind::group(Kind::GroupType::submodules));
  EXPECT_EQ(root->child(5)->kind().cellIdentifier(), QStringLiteral("source-list-cell.submodules"));
}

TEST(SourceList, DetachedHeadEntry) {
  ReferenceManagerState state;
  state.isHEADDetached = true;
  auto root = ReferenceManager::buildSourceList(state, false);
  ASSERT_EQ(root->childCount(), 6);
  // No head commit is set in the state, so the entry has a placeholder name and no object.
  EXPECT_EQ(root->child(2)->name(), QStringLiteral("???"));
  EXPECT_EQ(root->child(2)->object(), nullptr);
  EXPECT_EQ(root->child(2)->parent(), root);
  // An unborn HEAD wins over a detached one: the extra entry goes and the count drops from 6 back
  // to 5.
  state.isHEADUnborn = true;
  EXPECT_EQ(ReferenceManager::buildSourceList(state, false)->childCount(), 5);
}

TEST(SourceList, BranchesNestIntoFoldersAndRemotes) {
  test::GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
            QStringLiteral("/nowhere/a")});
  repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("upstream"),
            QStringLiteral("/nowhere/b")});
  const auto repository = Repository::make(repo.url(), false);

  ReferenceManagerState state;
  // Git cannot store both feature and feature/login as loose branches, so this list is made up.
  // Items keep the order in which they first appear: the folder feature comes second, while the
  // branch feature stays a separate entry at the end. The two inner fix folders stay under alice
  // and bob and do not merge with the top-level fix.
  state.localBranches =
      branches({QStringLiteral("main"), QStringLiteral("feature/login"), QStringLiteral("feature/ui/menu"),
                QStringLiteral("fix/login"), QStringLiteral("alice/fix/a"), QStringLiteral("bob/fix/b"),
                QStringLiteral("feature")},
               false);
  state.remotes = repository->remotes();
  // The part before the first slash picks the remote and is dropped from the name. No remote is
  // called gone, so gone/main appears nowhere.
  state.remoteBranches = branches({QStringLiteral("origin/main"), QStringLiteral("origin/feature/x"),
                                   QStringLiteral("upstream/feature/y"), QStringLiteral("gone/main")},
                                  true);
  state.tags = {Tag::lightweight(QStringLiteral("release/1.0"), *repository->headCommit())};
  const auto root = ReferenceManager::buildSourceList(state, false);

  EXPECT_EQ(shape(*root->localBranchesGroup()),
            QStringLiteral(
                "Branches[main, feature[login, ui[menu]], fix[login], alice[fix[a]], bob[fix[b]], feature]"));
  EXPECT_EQ(shape(*root->remotesGroup()),
            QStringLiteral("Remotes[origin[main, feature[x]], upstream[feature[y]]]"));
  // Slashes in a tag name do not create folders.
  EXPECT_EQ(shape(*root->child(3)), QStringLiteral("Tags[release/1.0]"));

  const auto group = root->localBranchesGroup();
  // Two children are called feature; the lookup returns the first, which is the folder.
  EXPECT_EQ(group->child(QStringLiteral("feature"))->kind(), Kind(Kind::Case::branchPathComponent));
  // Names are matched with regard to case.
  EXPECT_EQ(group->child(QStringLiteral("Feature")), nullptr);
  const auto menu =
      group->child(QStringLiteral("feature"))->child(QStringLiteral("ui"))->child(QStringLiteral("menu"));
  EXPECT_EQ(menu->namePath(), QStringList({QString(), QStringLiteral("Branches"), QStringLiteral("feature"),
                                           QStringLiteral("ui"), QStringLiteral("menu")}));
  // A path from namePath() leads back to the same item when followed from the root, and an empty
  // path means the root itself.
  EXPECT_EQ(root->descendant(menu->namePath()), menu);
  EXPECT_EQ(root->descendant({}), root);
  EXPECT_FALSE(menu->isRemote());

  const auto origin = root->remotesGroup()->child(0);
  EXPECT_TRUE(origin->isRemote());
  EXPECT_TRUE(origin->child(QStringLiteral("main"))->isRemote());
  // Only the remote and its branches count as remote, not a folder between them.
  EXPECT_FALSE(origin->child(QStringLiteral("feature"))->isRemote());
}

TEST(SourceList, KindIdentifiers) {
  EXPECT_EQ(Kind(Kind::Case::branchPathComponent).cellIdentifier(),
            QStringLiteral("source-list-cell.branch-path-component"));
  EXPECT_EQ(Kind(Kind::Case::detachedHead).identifier(), QStringLiteral("detachedHead"));
  EXPECT_EQ(Kind::group(Kind::GroupType::localBranches).identifier(), QStringLiteral("local-branches"));
  EXPECT_EQ(Kind::group(Kind::GroupType::tags), Kind::group(Kind::GroupType::tags));
  EXPECT_FALSE(Kind::group(Kind::GroupType::tags) == Kind::group(Kind::GroupType::remotes));
  // A group of tags and a single tag are different kinds, although both concern tags.
  EXPECT_FALSE(Kind::group(Kind::GroupType::tags) == Kind(Kind::Case::tag));
  SourceListItem item(nullptr, QStringLiteral("x"), Kind::Case::branch);
  EXPECT_EQ(item.childCount(), 0);
  EXPECT_FALSE(item.hasChildren());
  EXPECT_EQ(item.parent(), nullptr);
}
