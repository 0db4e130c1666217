/*
 * Checks the items behind the inspector's outline: the names of their kinds, and how an item makes
 * its children on demand from its changeset. Children are counted without being made, are made on
 * the first call to children(), and are kept until a different changeset is set. Subjects produce
 * a body from the commit message, while the tree header and folders produce entries read through
 * one shared TreeCache. The fixture's repository supplies the commits whose messages and trees
 * give the expected numbers.
 */
#include "GitCore/git/TreeCache.h"
#include "GitKit/historyview/inspector/CITreeEntryItem.h"
#include "GitKit/historyview/inspector/CITreeItem.h"
#include "tests/GitKit/CommitInspectorFixture.h"

using namespace vantry;
using namespace vantry::test;

using Type = CIItem::CIItemType;

namespace {

// Expects tree entries only: the cast to a reference throws std::bad_cast for an item of another
// kind, which fails the test.
QStringList paths(const std::vector<std::shared_ptr<CIItem>>& items) {
  QStringList result;
  for (const auto& item : items) result << dynamic_cast<const CITreeEntryItem&>(*item).treeEntry().path();
  return result;
}

}  // namespace

TEST(CIItemTest, KindsAreMadeOnlyFromTheirExactRawValues) {
  const std::vector<std::pair<Type, const char*>> kinds = {
      {Type::card, "card"},       {Type::subject, "subject"},           {Type::body, "body"},
      {Type::divider, "divider"}, {Type::treeHeader, "treeHeader"},     {Type::treeEntry, "treeEntry"},
      {Type::spacer, "spacer"},   {Type::fileListRoot, "fileListRoot"},
  };
  for (const auto& [type, raw] : kinds) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(CIItem::rawValue(type), S(raw));
    EXPECT_EQ(CIItem::typeFromRawValue(S(raw)), type);
    // Upper-casing changes each of these names, so a lookup that ignored case would be caught
    // here.
    EXPECT_EQ(CIItem::typeFromRawValue(S(raw).toUpper()), std::nullopt);
  }
  // Differs from the real name in its first letter alone.
  EXPECT_EQ(CIItem::typeFromRawValue(S("TreeHeader")), std::nullopt);
  EXPECT_EQ(CIItem::typeFromRawValue(QString()), std::nullopt);
}

TEST_F(CommitInspectorTest, ASubjectHasItsBodyAsItsOnlyChildUntilItsChangesetChanges) {
  struct Case {
    const char* name;
    QString sha;
    int children;
  };
  const std::vector<Case> cases = {
      {"a one-line message", root, 0},
      {"a body of blank lines", otherAuthor, 0},
      {"a long body", longCommit, 1},
      {"a short body", many, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto subject = std::make_shared<CIItem>(Type::subject, changeset(c.sha));
    EXPECT_EQ(subject->numberOfChildren(), c.children);
    // This has to be checked before the next statement, since calling children() is what produces
    // them.
    EXPECT_FALSE(subject->hasProducedChildren()) << "counting makes nothing";
    ASSERT_EQ(subject->children().size(), size_t(c.children));
    if (c.children) {
      EXPECT_EQ(subject->children()[0]->type(), Type::body);
      EXPECT_EQ(subject->children()[0]->changeset(), changeset(c.sha));
    }
  }
  for (const Type type : {Type::card, Type::body, Type::divider, Type::spacer}) {
    SCOPED_TRACE(CIItem::rawValue(type).toStdString());
    CIItem item(type, changeset(many));
    EXPECT_EQ(item.numberOfChildren(), 0);
    EXPECT_TRUE(item.children().empty());
  }

  auto subject = std::make_shared<CIItem>(Type::subject, changeset(many));
  const std::shared_ptr<CIItem> body = subject->children()[0];
  EXPECT_EQ(subject->children()[0], body) << "asking again gives the same object";
  // changeset(many) builds a new value on each call, so this shows that changesets are compared by
  // value and not by identity.
  subject->setChangeset(changeset(many));
  EXPECT_EQ(subject->children()[0], body) << "the same changeset keeps the children";
  subject->setChangeset(changeset(longCommit));
  EXPECT_FALSE(subject->hasProducedChildren());
  // The old body is still held by the test, so its address cannot be reused, and a different
  // pointer really means a new object.
  EXPECT_NE(subject->children()[0], body);
  EXPECT_EQ(subject->children()[0]->changeset(), changeset(longCommit));
  subject->setChangeset(std::nullopt);
  EXPECT_TRUE(subject->children().empty());
}

TEST_F(CommitInspectorTest, TheTreeHeaderListsTheCommitsTreeAndFoldersListTheirs) {
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  auto cache = std::make_shared<TreeCache>(repository);
  CITreeItem header(cache, changeset(many));
  EXPECT_EQ(header.type(), Type::treeHeader);
  // Five entries stand at the top of this commit's tree: a.txt, b.txt, c.txt and d.txt from the
  // earlier commits, and the folder src.
  EXPECT_EQ(header.numberOfChildren(), 5);
  // A reference into the header's own children. It, and src and part1 below, must not be read once
  // the header is given another changeset at the end.
  const std::vector<std::shared_ptr<CIItem>>& top = header.children();
  EXPECT_EQ(paths(top), (QStringList{S("a.txt"), S("b.txt"), S("c.txt"), S("d.txt"), S("src")}));
  for (const auto& entry : top) {
    EXPECT_EQ(entry->type(), Type::treeEntry);
    EXPECT_EQ(entry->changeset(), changeset(many));
    EXPECT_EQ(dynamic_cast<const CITreeEntryItem&>(*entry).cache(), cache) << "one cache for the whole tree";
  }
  EXPECT_EQ(top[0]->numberOfChildren(), 0) << "a file";
  EXPECT_TRUE(top[0]->children().empty());
  const std::shared_ptr<CIItem>& src = top[4];
  EXPECT_EQ(src->numberOfChildren(), 3);
  EXPECT_EQ(paths(src->children()), (QStringList{S("src/part0"), S("src/part1"), S("src/part2")}));
  const std::shared_ptr<CIItem>& part1 = src->children()[1];
  // The 30 files are spread over three folders by i % 3, which leaves ten in each; part1 begins
  // with file 1.
  EXPECT_EQ(part1->numberOfChildren(), kManyFiles / 3);
  EXPECT_EQ(paths(part1->children()).first(), S("src/part1/file1.txt"));

  // A stash shows its commit's tree; the working copy and no changeset show none.
  CITreeItem stash(cache, Changeset::stash(commit(*document, many)));
  EXPECT_EQ(stash.numberOfChildren(), 5);
  CITreeItem older(cache, changeset(root));
  // The first commit holds a.txt alone, so sharing the cache with a header for a later commit must
  // not mix up their trees.
  EXPECT_EQ(paths(older.children()), QStringList{S("a.txt")});
  for (const std::optional<Changeset>& other :
       {std::optional(Changeset::localCombined(repository)), std::optional(Changeset::staged(repository)),
        std::optional<Changeset>()}) {
    CITreeItem header2(cache, other);
    EXPECT_EQ(header2.numberOfChildren(), 0);
    EXPECT_TRUE(header2.children().empty());
  }

  // Another commit makes new entries.
  header.setChangeset(changeset(root));
  // Setting a different changeset drops the old entries at once, but the new ones are not made
  // until children() is called on the next line.
  EXPECT_FALSE(header.hasProducedChildren());
  EXPECT_EQ(paths(header.children()), QStringList{S("a.txt")});
}
