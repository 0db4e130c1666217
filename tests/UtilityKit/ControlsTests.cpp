/*
 * Exercises the controls partly through static calculations and partly through live widgets that
 * are shown, painted and typed into. The widget tests need a QApplication to exist before they
 * run. Signal spies and pixel samples stand in for what an owner or a user would notice, so the
 * order of showing, focusing and sending keys matters.
 */
#include "UtilityKit/controls/FloatComboBox.h"
#include "UtilityKit/controls/OverscrollTreeView.h"
#include "UtilityKit/controls/TableRowView.h"
#include "UtilityKit/controls/Toolbar.h"
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace vantry;

TEST(OverscrollTreeViewTest, DocumentGrowsByHalfTheBoundsWhenTaller) {
  struct Case {
    double content, bounds;
    bool enabled;
    double expected;
  };
  // The extra room is half the bounds, with fractions ending up on the next whole number: 1000 +
  // 401 / 2 = 1200.5 is expected as 1201. Content exactly as tall as the bounds gets nothing
  // extra.
  for (const Case& test : std::vector<Case>{{1000, 400, true, 1200},
                                            {1000, 401, true, 1201},
                                            {300, 400, true, 300},
                                            {400, 400, true, 400},
                                            {1000, 400, false, 1000}}) {
    SCOPED_TRACE(test.bounds);
    EXPECT_EQ(OverscrollTreeView::documentHeight(test.content, test.bounds, test.enabled), test.expected);
  }
}

TEST(TableRowViewTest, OutlineShowsBetweenOpeningAndClosingInTheAccentColour) {
  // Keeps the defaults in a throwaway folder, away from real settings. It is declared first so
  // that it outlives the objects that use the file.
  QTemporaryDir folder;
  platform::UserDefaults defaults(folder.filePath(QStringLiteral("d")));
  // The palette belongs to the whole application, so it is saved before the appearance object
  // exists and can change it.
  const QPalette saved = QApplication::palette();
  platform::ui::Appearance appearance(defaults);
  // The outline is inset by 10 at the left and right and by 1 at the top and bottom: 200 - 20 =
  // 180 wide and 24 - 2 = 22 high.
  EXPECT_EQ(TableRowView::outlineRect(QRectF(0, 0, 200, 24)), QRectF(10, 1, 180, 22));
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    appearance.setMode(dark ? platform::ui::Appearance::Mode::dark : platform::ui::Appearance::Mode::light);
    QStringListModel model({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    QListView list;
    list.setModel(&model);
    list.resize(240, 120);
    TableRowView rows(&list);
    list.show();
    // Lets the pending show and layout events run, so that the row has its final rectangle before
    // it is measured and grabbed.
    QApplication::processEvents();
    rows.menuWillOpen(model.index(1));
    rows.popoverWillShow(model.index(1));
    EXPECT_TRUE(rows.indicator()->isVisible());
    // visualRect answers in viewport coordinates, which is why the image is grabbed from the
    // viewport and not from the list.
    const QRect item = list.visualRect(model.index(1));
    const QImage image = list.viewport()->grab().toImage();
    const QColor accent = platform::ui::SystemColors::color(platform::ui::SystemColor::controlAccent);
    // The stroke's middle runs along the outline, 10 px in from the left.
    EXPECT_EQ(image.pixelColor(10, item.center().y()).rgb(), accent.rgb());
    // At 4 px the sample lies outside the 10 px inset, so finding the accent there would mean the
    // row was filled or the stroke was far too wide.
    EXPECT_NE(image.pixelColor(4, item.center().y()).rgb(), accent.rgb());
    rows.menuDidClose();  // one closing hides it after two openings
    EXPECT_FALSE(rows.indicator()->isVisible());
  }
  // Keeps the last mode's palette from leaking into later tests. The checks above are EXPECTs,
  // which carry on after a failure; an ASSERT would return early and skip this line.
  QApplication::setPalette(saved);
}

TEST(ToolbarTest, PublishesTheVisibilityLastSet) {
  QWidget window;
  // Declared after its window so that it is destroyed first; a Qt parent deletes any children it
  // still has, which must not happen to an object on the stack.
  Toolbar toolbar(QStringLiteral("Tools"), &window);
  EXPECT_FALSE(toolbar.isVisiblePublished());
  QSignalSpy published(&toolbar, &Toolbar::visibilityPublished);
  toolbar.setVisible(true);  // its window is not shown: what was asked counts
  EXPECT_TRUE(toolbar.isVisiblePublished());
  toolbar.hide();
  EXPECT_FALSE(toolbar.isVisiblePublished());
  // ASSERT rather than EXPECT, because reading the second emission below is only valid if it
  // exists. Hiding must publish even though the toolbar never appeared on screen.
  ASSERT_EQ(published.count(), 2);
  EXPECT_FALSE(published.at(1).at(0).toBool());
}

TEST(FloatComboBoxTest, NumbersTravelAsShortestDecimals) {
  struct Case {
    double number;
    const char* text;
  };
  // Whole numbers keep one decimal, and others use as few digits as still read back to the same
  // double, which the exact comparison in the second check relies on.
  for (const Case& test : std::vector<Case>{{12, "12.0"}, {11.5, "11.5"}, {0.1, "0.1"}, {72, "72.0"}}) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(FloatComboBox::text(test.number), QString::fromLatin1(test.text));
    EXPECT_EQ(FloatComboBox::number(QString::fromLatin1(test.text)), test.number);
  }
  // The whole string has to be a number with a decimal point, so a trailing unit or a decimal
  // comma is refused rather than read as 12.
  EXPECT_FALSE(FloatComboBox::number(QStringLiteral("12pt")));
  EXPECT_FALSE(FloatComboBox::number(QStringLiteral("12,5")));
}

TEST(FloatComboBoxTest, ChoosingAndTypingSetTheBindings) {
  const QList<double> sizes = {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72};
  // The second argument decides whether editedValue follows the typing. The box keeps two numbers:
  // value changes on a commit, while editedValue can run ahead of it.
  FloatComboBox box(sizes, true);
  QSignalSpy values(&box, &FloatComboBox::valueChanged);
  box.setValue(11);  // from the owner: no echo
  EXPECT_EQ(box.currentText(), QStringLiteral("11.0"));
  EXPECT_EQ(values.count(), 0);
  // Index 3 is 12 in the list above. Choosing an entry commits at once, so both numbers move and a
  // single signal is sent.
  box.setCurrentIndex(3);
  EXPECT_EQ(box.value(), 12);
  EXPECT_EQ(box.editedValue(), 12);
  EXPECT_EQ(values.count(), 1);

  box.show();
  box.lineEdit()->setFocus();
  // Selecting everything makes the typed digits replace "12.0" instead of being inserted into it.
  box.lineEdit()->selectAll();
  QTest::keyClicks(box.lineEdit(), QStringLiteral("13"));
  EXPECT_EQ(box.editedValue(), 13);
  // Typing alone moves only the edited number; the committed one waits for Return.
  EXPECT_EQ(box.value(), 12);
  QTest::keyClick(box.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box.value(), 13);
  EXPECT_EQ(box.editedValue(), 13);

  FloatComboBox untracked(sizes, false);
  untracked.setValue(10);
  untracked.show();
  untracked.lineEdit()->setFocus();
  untracked.lineEdit()->selectAll();
  // The text passes through "2", a valid number, before the "x" spoils it. An edited value still
  // at 10 shows that without tracking even that step is not picked up.
  QTest::keyClicks(untracked.lineEdit(), QStringLiteral("2x"));
  EXPECT_EQ(untracked.editedValue(), 10);
  QTest::keyClick(untracked.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(untracked.value(), 10);  // no number: nothing committed
}

}  // namespace
