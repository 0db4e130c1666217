/*
 * Tests small helpers for widget trees, images and text views, each test building its own input.
 * The tree searches are checked in both directions, up through parents and down through children.
 * The image checks follow a single red pixel, and the text checks rely on lines of equal length.
 */
#include "UtilityKit/ImageHelpers.h"
#include "UtilityKit/TextViewRanges.h"
#include "UtilityKit/ViewLookup.h"
#include "platform/ui/text/TextView.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace vantry;

// Has no Q_OBJECT, so its meta-object is QWidget's and a search must tell it apart by its C++
// type.
class Marked : public QWidget {
 public:
  using QWidget::QWidget;
};

TEST(ViewLookupTest, SearchesFollowTheTreeInOrder) {
  QWidget root;
  auto* splitter = new QSplitter(&root);
  auto* first = new QWidget(splitter);
  auto* deep = new Marked(new QWidget(first));
  auto* later = new Marked(splitter);
  // This search begins with the widget itself, unlike enclosingSuperview() below, which begins
  // with its parent.
  EXPECT_EQ(enclosingSplitView(splitter), splitter);
  EXPECT_EQ(enclosingSplitView(deep), splitter);
  EXPECT_EQ(enclosingSplitView(&root), nullptr);
  EXPECT_EQ(enclosingSuperview<QSplitter>(later), splitter);
  EXPECT_EQ(enclosingSuperview<Marked>(deep), nullptr);  // never the widget itself
  // A splitter orders its children itself; a plain container keeps theirs.
  QWidget container;
  // The second Marked is a direct child and so nearer to the container, but the search finishes
  // the earlier child's whole subtree first.
  auto* earlier = new QWidget(&container);
  auto* nested = new Marked(new QWidget(earlier));
  new Marked(&container);
  EXPECT_EQ(firstView<Marked>(&container), nested);  // deep in the earlier child wins
  EXPECT_EQ(firstView<Marked>(later), later);
  EXPECT_EQ(firstView<QSplitter>(first), nullptr);
  EXPECT_FALSE(mouseLocationInView(deep));  // not in a shown window

  QObject controller;
  QObject child(&controller);
  QObject grandchild(&child);
  // The nearest parent wins, though `controller` further up is a QObject too.
  EXPECT_EQ(enclosingParent<QObject>(&grandchild), &child);
  EXPECT_EQ(enclosingParent<QWidget>(&grandchild), nullptr);
  EXPECT_EQ(center(QRectF(0, 0, 10, 4)), QPointF(5, 2));
}

TEST(ImageHelpersTest, MirroringMovesPixelsAndTwiceRestores) {
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(0, 0, Qt::red);
  const QPixmap source = QPixmap::fromImage(image);
  const QImage horizontal = ImageHelpers::horizontallyFlipped(source).toImage();
  const QImage vertical = ImageHelpers::verticallyFlipped(source).toImage();
  // In a picture 4 wide and 2 high, x = 0 goes to 4 - 1 - 0 = 3 and y = 0 to 2 - 1 - 0 = 1.
  EXPECT_EQ(horizontal.pixelColor(3, 0), QColor(Qt::red));
  EXPECT_EQ(vertical.pixelColor(0, 1), QColor(Qt::red));
  // Images of different formats compare unequal whatever their pixels, so the source is converted
  // first.
  EXPECT_EQ(ImageHelpers::horizontallyFlipped(ImageHelpers::horizontallyFlipped(source)).toImage(),
            source.toImage().convertToFormat(horizontal.format()));

  QIcon mask(source);
  mask.setIsMask(true);
  EXPECT_TRUE(ImageHelpers::horizontallyFlipped(mask).isMask());
}

TEST(TextViewRangesTest, RangesCoverTheLinesInSight) {
  platform::ui::TextView view;
  view.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
  view.resize(300, 200);
  QString text;
  for (int line = 0; line < 100; ++line)
    text += QStringLiteral("line %1\n").arg(line, 3, 10, QLatin1Char('0'));
  view.textStorage()->setAttributedString(platform::AttributedString(text));
  view.show();
  QApplication::processEvents();
  const platform::TextRange top = visibleCharacterRange(view);
  EXPECT_EQ(top.location, 0);
  EXPECT_GT(top.length, 0);
  EXPECT_EQ(top.length % 9, 0);  // whole lines of 9 characters
  view.setScrollY(view.documentHeight() / 2);
  const platform::TextRange middle = visibleCharacterRange(view);
  EXPECT_GT(middle.location, 0);
  EXPECT_EQ(middle.location % 9, 0);
  EXPECT_EQ(characterRange(view, QRectF()), platform::TextRange{});
}

}  // namespace
