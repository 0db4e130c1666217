/*
 * Checks a DiffView holding a DiffTextView: that it resizes the text view with itself, that the
 * text view's scroll bar policy follows the line wrap preference, and that showing the view and
 * changing its palette are announced. The fixture shows the view and runs the event loop before
 * each test, so the signal spies start counting after the first showing.
 */
#include "GitCore/git/Preferences.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/DiffView.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vantry {
namespace {

class DiffViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setTextView(textView);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
  }

  DiffView view;
  // Made without a parent. setTextView puts it under the view, whose destructor then deletes it.
  DiffTextView* textView = new DiffTextView;
};

TEST_F(DiffViewTest, TheTextViewFillsTheViewAtEverySize) {
  EXPECT_EQ(textView->parentWidget(), &view);
  QSignalSpy resized(&view, &DiffView::sizeChanged);
  for (const QSize size : {QSize(400, 300), QSize(640, 120), QSize(90, 700)}) {
    SCOPED_TRACE(size.width());
    view.resize(size);
    QApplication::processEvents();
    EXPECT_EQ(textView->geometry(), QRect(QPoint(0, 0), size));
  }
  // The first of the three sizes is the one SetUp already gave, so only the other two count as
  // changes.
  EXPECT_EQ(resized.count(), 2) << "one announcement per change of size";
}

TEST_F(DiffViewTest, ShowsAHorizontalScrollBarExactlyWhileLinesAreNotWrapped) {
  const bool saved = Preferences::wrapLines();
  for (const bool wrap : {true, false, true}) {
    SCOPED_TRACE(wrap);
    Preferences::setWrapLines(wrap);
    const Qt::ScrollBarPolicy expected = wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    // The policy may follow the preference later, on the main queue. A timeout here does not leave
    // the test, so the saved preference below is still put back.
    EXPECT_TRUE(test::pumpMainUntil([&] { return textView->horizontalScrollBarPolicy() == expected; }));
  }
  Preferences::setWrapLines(saved);
}

TEST_F(DiffViewTest, AnnouncesChangesBetweenLightAndDarkAndOfThePage) {
  QSignalSpy shown(&view, &DiffView::appeared);
  view.hide();
  view.show();
  EXPECT_EQ(shown.count(), 1);

  QSignalSpy changed(&view, &DiffView::appearanceChanged);
  const bool dark = platform::ui::Appearance::isDark(view.palette());
  view.setPalette(platform::ui::Appearance::palette(dark));
  EXPECT_EQ(changed.count(), 0) << "a palette of the same darkness";
  view.setPalette(platform::ui::Appearance::palette(!dark));
  EXPECT_EQ(changed.count(), 1);
  // A system palette may give the text another page in the same darkness.
  QPalette otherPage = platform::ui::Appearance::palette(!dark);
  otherPage.setColor(QPalette::Base, QColor(41, 42, 48));
  view.setPalette(otherPage);
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace vantry
