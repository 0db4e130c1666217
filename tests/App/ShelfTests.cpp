/*
 * Pins down the shelf as an ordered list without duplicates, plus two optional sides, A and B,
 * that refer to its entries. The operations differ in how they treat the sides: adding fills empty
 * ones, inserting leaves them alone, removing one entry finds a replacement, and removing several
 * spares the entries that are on a side.
 */
#include "app/shelf/Shelf.h"

#include <gtest/gtest.h>

using namespace vantry::app;

namespace {

ShelfEntry e(const char* name) {
  return ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/f/") + QLatin1String(name)));
}

}  // namespace

TEST(Shelf, AddingFillsEmptySidesWithDifferentEntries) {
  Shelf shelf;
  EXPECT_TRUE(shelf.entries().isEmpty());
  EXPECT_FALSE(shelf.aEntry());
  // The repeated entry counts once, so there is no second, different entry for side B and it stays
  // empty.
  shelf.add({e("x"), e("x")});
  EXPECT_EQ(shelf.entries(), QList<ShelfEntry>{e("x")});
  EXPECT_EQ(shelf.aEntry(), e("x"));
  EXPECT_FALSE(shelf.bEntry());
  shelf.add({e("y")});
  EXPECT_EQ(shelf.aEntry(), e("x"));
  EXPECT_EQ(shelf.bEntry(), e("y"));
  shelf.add({e("x"), e("z")});
  EXPECT_EQ(shelf.entries(), (QList<ShelfEntry>{e("x"), e("y"), e("z")}))
      << "a present entry keeps its place";
  EXPECT_EQ(shelf.bEntry(), e("y"));
}

TEST(Shelf, SettingASide) {
  Shelf shelf;
  // The entry is not on the shelf yet; putting it on a side also adds it to the list.
  shelf.setBEntry(e("x"));
  EXPECT_EQ(shelf.entries(), QList<ShelfEntry>{e("x")});
  EXPECT_FALSE(shelf.aEntry());
  // Side B is already taken by x, so the new entry goes to the empty side A.
  shelf.add({e("y")});
  EXPECT_EQ(shelf.aEntry(), e("y"));
  shelf.setAEntry(e("x"));
  EXPECT_EQ(shelf.aEntry(), shelf.bEntry()) << "a caller may show one entry on both sides";
  // Clearing a side only empties the side; both entries stay in the list.
  shelf.setAEntry(std::nullopt);
  EXPECT_FALSE(shelf.aEntry());
  EXPECT_EQ(shelf.entries().size(), 2);
}

TEST(Shelf, RemovingOneEntry) {
  struct Case {
    const char* name;
    QList<ShelfEntry> entries;
    ShelfEntry a;
    ShelfEntry b;
    ShelfEntry removed;
    QList<ShelfEntry> expected;
    ShelfEntry expectedA;
    ShelfEntry expectedB;
  };
  // A replacement is the first remaining entry that is not on the other side. With x on A and y on
  // B, removing x skips y and gives z to A. With x on both, A is served first and takes y, then B
  // takes z. With only two entries left, removal does nothing.
  const std::vector<Case> cases = {
      {"side A is replaced",
       {e("x"), e("y"), e("z")},
       e("x"),
       e("y"),
       e("x"),
       {e("y"), e("z")},
       e("z"),
       e("y")},
      {"both sides are replaced",
       {e("x"), e("y"), e("z")},
       e("x"),
       e("x"),
       e("x"),
       {e("y"), e("z")},
       e("y"),
       e("z")},
      {"two entries stay", {e("x"), e("y")}, e("x"), e("y"), e("x"), {e("x"), e("y")}, e("x"), e("y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shelf shelf(c.entries);
    shelf.setAEntry(c.a);
    shelf.setBEntry(c.b);
    shelf.remove(c.removed);
    EXPECT_EQ(shelf.entries(), c.expected);
    EXPECT_EQ(shelf.aEntry(), c.expectedA);
    EXPECT_EQ(shelf.bEntry(), c.expectedB);
  }
}

TEST(Shelf, RemovingSeveralKeepsTheSides) {
  Shelf shelf({e("v"), e("w"), e("x"), e("y")});
  shelf.setAEntry(e("x"));
  shelf.setBEntry(e("w"));
  // Even when asked to remove the whole list, the entries on sides A and B remain, in list order
  // rather than side order.
  shelf.removeEntries(shelf.entries());
  EXPECT_EQ(shelf.entries(), (QList<ShelfEntry>{e("w"), e("x")}));
}

TEST(Shelf, InsertingMovesEntriesAndLeavesTheSides) {
  struct Case {
    const char* name;
    QList<ShelfEntry> entries;
    QList<ShelfEntry> inserted;
    qsizetype position;
    QList<ShelfEntry> expected;
  };
  // Entries land as if each were inserted at the same position in turn: p at 1, then q at 1, gives
  // x, q, p, y. The position counts in the list before a moved entry is taken out, so 3 puts x
  // behind z in a list of three. A position past the end, such as 9, appends.
  const std::vector<Case> cases = {
      {"new entries land reversed", {e("x"), e("y")}, {e("p"), e("q")}, 1, {e("x"), e("q"), e("p"), e("y")}},
      {"moved to the top", {e("v"), e("w"), e("x")}, {e("x")}, 0, {e("x"), e("v"), e("w")}},
      {"moved to the end", {e("x"), e("y"), e("z")}, {e("x")}, 3, {e("y"), e("z"), e("x")}},
      {"a position beyond the end appends", {e("x")}, {e("y")}, 9, {e("x"), e("y")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shelf shelf;
    // Fills the list without choosing side A, which the last check of the loop depends on.
    shelf.setEntries(c.entries);
    shelf.insert(c.inserted, c.position);
    EXPECT_EQ(shelf.entries(), c.expected);
    EXPECT_FALSE(shelf.aEntry()) << "inserting never chooses a side";
  }
}
