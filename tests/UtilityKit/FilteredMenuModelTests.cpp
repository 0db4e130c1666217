/*
 * Checks how a list of actions and a filter text become the rows of a menu. The static rowsFor()
 * is run against a table of queries, with its rows reduced to plain titles. A model object then
 * goes through its setters while a signal spy counts the changes. Where there are rows, row 0 is
 * the field and the items follow it.
 */
#include "UtilityKit/menus/FilteredMenuModel.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using vantry::FilteredMenuModel;

class FilteredMenuModelTest : public ::testing::Test {
 protected:
  FilteredMenuModelTest() {
    for (const char* title :
         {"main", "feature/Login", "-", "release 1.0", "&Fix && test", "Cafe\u0301", "hidden"}) {
      auto* action = new QAction(QString::fromUtf8(title), &owner);
      if (QLatin1String(title) == QLatin1String("-")) action->setSeparator(true);
      items.append(action);
    }
    // Neither flag takes an item out of the rows: "hidden" and the disabled "main" are both among
    // the expected titles.
    items.back()->setVisible(false);
    items[0]->setEnabled(false);
  }

  QStringList titlesFor(const QString& filter) const {
    QStringList titles;
    const auto rows = FilteredMenuModel::rowsFor(items, filter);
    EXPECT_TRUE(rows.front().isField());
    // Starts at 1 to skip the field, so a query without a match gives an empty list of titles.
    for (size_t row = 1; row < rows.size(); ++row)
      titles.append(FilteredMenuModel::plainTitle(rows[row].item));
    return titles;
  }

  QObject owner;
  QList<QAction*> items;
};

TEST_F(FilteredMenuModelTest, TitlesThatContainTheTrimmedQueryInAnyCase) {
  struct Case {
    const char* filter;
    std::vector<const char*> titles;
  };
  // Only the ends are trimmed: " e 1 " becomes "e 1", which is found in "release 1.0". Titles are
  // matched in plain form, so "&Fix && test" is searched as "Fix & test".
  const std::vector<Case> cases = {
      {"", {"main", "feature/Login", "release 1.0", "Fix & test", "Cafe\u0301", "hidden"}},
      {"  \n", {"main", "feature/Login", "release 1.0", "Fix & test", "Cafe\u0301", "hidden"}},
      {"LOGIN", {"feature/Login"}},
      {" e 1 ", {"release 1.0"}},  // inner spaces must match
      {"e 1.0 x", {}},
      {"fix & t", {"Fix & test"}},
      {"caf\u00e9", {"Cafe\u0301"}},  // composed query, decomposed title
      {"-", {}},                      // separators never show
      {"in", {"main", "feature/Login"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.filter);
    QStringList expected;
    for (const char* title : test.titles) expected.append(QString::fromUtf8(title));
    EXPECT_EQ(titlesFor(QString::fromUtf8(test.filter)), expected);
  }
}

TEST_F(FilteredMenuModelTest, RowsChangeOnlyWhenItemsOrTextChange) {
  FilteredMenuModel model;
  QSignalSpy changed(&model, &FilteredMenuModel::rowsChanged);
  model.setUnfilteredMenuItems({});
  EXPECT_TRUE(model.rows().empty());  // no items and nothing typed: not even the field
  FilteredMenuModel typedOnly;
  typedOnly.setInitialCharacters(QStringLiteral("x"));
  EXPECT_EQ(typedOnly.rows().size(), 1u);  // the field alone
  model.setUnfilteredMenuItems(items);
  model.setUnfilteredMenuItems(items);
  // One signal for three calls: the empty list on a new model and the repeated list change
  // nothing.
  EXPECT_EQ(changed.count(), 1);
  model.setInitialCharacters(QString());
  EXPECT_EQ(changed.count(), 1);
  model.setInitialCharacters(QStringLiteral("rel"));
  EXPECT_EQ(model.filterText(), QStringLiteral("rel"));
  ASSERT_EQ(model.rows().size(), 2u);
  EXPECT_EQ(model.rows()[1].item, items[3]);
  model.setFilterText(QStringLiteral("rel"));
  EXPECT_EQ(changed.count(), 2);
  model.clearFilter();
  // Seven actions less the separator make six rows, and the field makes seven.
  EXPECT_EQ(model.rows().size(), 7u);
  EXPECT_EQ(changed.count(), 3);
}

}  // namespace
