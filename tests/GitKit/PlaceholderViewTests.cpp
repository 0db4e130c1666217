/*
 * Lays out the two placeholder views at several sizes, then checks where the symbol and text land
 * and what gets painted. layOut() has to run before placed() or grab(), because the geometry is
 * settled only after the layout has been activated. Positions are compared in the view's own
 * coordinates; painting is checked by rendering the view to an image and looking for pixels unlike
 * its corner. The appearance mode and the translators are application-wide, so the tests that
 * change them also put them back.
 */
#include "GitKit/document/BinaryPlaceholder.h"
#include "GitKit/document/PlaceholderSymbolView.h"
#include "GitKit/document/PlaceholderView.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace vantry;
using namespace vantry::test;

namespace {

// `child`'s rectangle in `parent`'s coordinates.
QRect placed(const QWidget* child, const QWidget* parent) {
  return QRect(child->mapTo(parent, QPoint(0, 0)), child->size());
}

void layOut(QWidget& view, const QSize& size) {
  view.resize(size);
  view.show();
  // Activating the layout by hand places the children now instead of when a posted layout request
  // is handled. `view` must have a layout.
  view.layout()->activate();
  QApplication::processEvents();
}

// Whether some pixel of `rect` in `image` differs from the corner's.
bool drawsIn(const QImage& image, const QRect& rect) {
  // The top left pixel has to be plain background. `rect` counts image pixels, which match widget
  // coordinates at a device pixel ratio of 1.
  const QRgb background = image.pixel(0, 0);
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixel(x, y) != background) return true;
  }
  return false;
}

const std::vector<QSize> kSizes = {{160, 200}, {480, 320}, {1400, 900}};

}  // namespace

// The column stays centred both ways in any room; the text sits 6 px under
// the symbol, which keeps its padding; without a symbol no room is kept
// for one, and an empty text still keeps its line.
TEST(PlaceholderViewTest, CentresItsColumnInAnyRoom) {
  struct Case {
    const char* name;
    PlaceholderViewState state;
  };
  const std::vector<Case> cases = {
      {"symbol and text", {S("rectangle.dashed"), S("No Differences")}},
      {"no image", {QString(), S("Nothing to Show")}},
      {"empty text", {S("rectangle.dashed"), QString()}},
  };
  for (const Case& c : cases) {
    for (const QSize& size : kSizes) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << size.width() << "x" << size.height());
      PlaceholderView view(c.state);
      layOut(view, size);
      const QRect text = placed(view.textLabel(), &view);
      EXPECT_EQ(view.textLabel()->text(), c.state.text);
      EXPECT_GT(text.height(), 0);
      // center() rounds to a whole pixel: a text filling 160 columns spans 0 to 159 and has its
      // centre at 79, against 80.0 here, hence the tolerance of 1.
      EXPECT_NEAR(text.center().x(), size.width() / 2.0, 1.0);

      QRect column = text;
      if (c.state.systemImageName.isEmpty()) {
        EXPECT_EQ(view.symbolView(), nullptr);
      } else {
        // Fatal on null, since the symbol's place is read from the pointer next.
        ASSERT_NE(view.symbolView(), nullptr);
        const QRect symbol = placed(view.symbolView(), &view);
        EXPECT_EQ(symbol.size(), QSize(PlaceholderView::kSymbolSize + 2 * PlaceholderView::kSymbolPadding,
                                       PlaceholderView::kSymbolSize + 2 * PlaceholderView::kSymbolPadding));
        EXPECT_NEAR(symbol.center().x(), size.width() / 2.0, 1.0);
        // bottom() is the last row inside the rectangle, so the gap needs the extra 1: a symbol
        // ending in row 99 and a text starting in row 106 leave 106 - 99 - 1 = 6 rows.
        EXPECT_EQ(text.top() - symbol.bottom() - 1, PlaceholderView::kSpacing);
        column = symbol.united(text);
      }
      // Free rows above against free rows below: in a height of 200 a column from row 60 to 139
      // has 60 above and 200 - 1 - 139 = 60 below.
      EXPECT_NEAR(column.top(), size.height() - 1 - column.bottom(), 1.0);
    }
  }
}

// The symbol is drawn, in both appearances; a name without a symbol draws
// nothing but keeps the room.
TEST(PlaceholderViewTest, DrawsItsSymbolInBothAppearances) {
  auto& appearance = platform::ui::Appearance::shared();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    appearance.setMode(dark ? platform::ui::Appearance::Mode::dark : platform::ui::Appearance::Mode::light);
    PlaceholderView known({S("rectangle.dashed"), S("Text")});
    layOut(known, {300, 300});
    const QImage image = known.grab().toImage();
    const QRect symbol = placed(known.symbolView(), &known);
    // symbolRect() is relative to the symbol view, so it is moved to that view's place in the
    // grabbed image.
    EXPECT_TRUE(drawsIn(image, known.symbolView()->symbolRect().translated(symbol.topLeft())));
    EXPECT_FALSE(drawsIn(image, QRect(symbol.topLeft(), QSize(PlaceholderView::kSymbolPadding - 1,
                                                              PlaceholderView::kSymbolPadding - 1))))
        << "the padding stays empty";

    PlaceholderView unknown({S("no.such.symbol"), S("Text")});
    layOut(unknown, {300, 300});
    const QRect room = placed(unknown.symbolView(), &unknown);
    EXPECT_EQ(room.size(), symbol.size());
    EXPECT_FALSE(drawsIn(unknown.grab().toImage(), room));
  }
  // The loop ends in dark mode, and the shared appearance would carry that into later tests in the
  // process.
  appearance.setMode(platform::ui::Appearance::Mode::light);
}

TEST(BinaryPlaceholderTest, CentresTheDocumentSymbolAndItsLabel) {
  for (const QSize& size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    BinaryPlaceholder view;
    layOut(view, size);
    EXPECT_EQ(view.label()->text(), S("Binary File"));
    EXPECT_EQ(view.symbolView()->systemImageName(), S("doc"));
    const QRect symbol = placed(view.symbolView(), &view);
    const QRect label = placed(view.label(), &view);
    EXPECT_EQ(symbol.size(), QSize(BinaryPlaceholder::kSymbolSize, BinaryPlaceholder::kSymbolSize));
    EXPECT_NEAR(symbol.center().x(), size.width() / 2.0, 1.0);
    EXPECT_NEAR(label.center().x(), size.width() / 2.0, 1.0);
    EXPECT_EQ(label.top() - symbol.bottom() - 1, BinaryPlaceholder::kSpacing);
    const QRect column = symbol.united(label);
    EXPECT_NEAR(column.top(), size.height() - 1 - column.bottom(), 1.0);
    EXPECT_TRUE(drawsIn(view.grab().toImage(), symbol)) << "the theme or our own pictures have the symbol";
  }
}

namespace {

// Translates the one text it knows.
class OneTextTranslator : public QTranslator {
 public:
  // A QTranslator without a loaded file counts as empty, and installing an empty one sends no
  // LanguageChange event.
  bool isEmpty() const override { return false; }
  // A null string means "no translation", which lets Qt go on to other translators and finally the
  // source text.
  QString translate(const char*, const char* sourceText, const char*, int) const override {
    return qstrcmp(sourceText, "Binary File") == 0 ? S("Bin\u00e4rdatei") : QString();
  }
};

}  // namespace

TEST(BinaryPlaceholderTest, ShowsTheTranslatedLabel) {
  OneTextTranslator translator;
  QCoreApplication::installTranslator(&translator);
  BinaryPlaceholder view;
  // Removed before the label is read, so the translated text must have been fetched while the view
  // was built.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(view.label()->text(), S("Bin\u00e4rdatei"));
}
