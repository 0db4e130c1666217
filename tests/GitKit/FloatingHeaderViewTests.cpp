#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HeaderView.h"
#include "GitKit/difftext/TextBlockDecorator.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/FloatingHeaderView.h"
#include "GitKit/diffview/SuperDiffHeaderView.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitKit/DecoratedTextFixture.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QApplication>
#include <QContextMenuEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantry {
namespace {

using platform::TextRange;

// A container that shows a super header over the top of its diff, or none.
struct Container : QWidget, HasSuperDiffHeaderView {
  SuperDiffHeaderView* superDiffHeaderView() const override { return superHeader; }
  SuperDiffHeaderView* superHeader = nullptr;
};

class Decorators : public TextBlockDecoratorManager {
 public:
  std::vector<TextBlockDecoratable*> decorators() const override { return list; }
  std::vector<TextBlockDecoratable*> list;
};

// A shown diff of four files of 30 changed lines each, with its in-text file
// headers and a floating header, under a super header of `superHeight`
// pixels (none for 0).
struct FloatingFixture {
  explicit FloatingFixture(int superHeight, HeaderView* header = new HeaderView) {
    container.resize(600, 400);
    view = new DiffTextView(&container);
    view->setFrameShape(QFrame::NoFrame);
    view->setGeometry(0, 0, 600, 400);
    if (superHeight > 0) {
      container.superHeader = new SuperDiffHeaderView(&container);
      container.superHeader->setGeometry(0, 0, 600, superHeight);
    }
    std::vector<DeltaRichText> texts;
    for (const Delta& delta : test::modifiedFiles(4, 30)) texts.push_back(test::built(delta));
    view->textStorage()->setAttributedString(test::diffTextOf(texts));
    decorator = std::make_unique<TextBlockDecorator<FileTableBlock>>(*view, [] { return new HeaderView; });
    manager.list = {decorator.get()};
    view->setDecoratorManager(&manager);
    floating = new FloatingHeaderView(view, header);
    container.show();
    QApplication::processEvents();
    for (const auto& element : decorator->blocks(TextRange{0, view->textStorage()->length()}))
      headers.push_back(element);
  }
  ~FloatingFixture() { view->setDecoratorManager(nullptr); }

  void scrollTo(double y) {
    view->setScrollY(y);
    decorator->updatePreparedRect();
    floating->updateFloating(false);
  }
  // The file the floating header shows; -1 while it is hidden or shows none.
  int shownFile() const {
    if (floating->isHidden()) return -1;
    for (size_t file = 0; file < headers.size(); ++file)
      if (headers[file].block == floating->headerView()->block()) return int(file);
    return -1;
  }
  double headerTop(int file) const { return view->blockBounds(headers[size_t(file)].range.location).top(); }
  // The bottom of the file's text, in the document.
  double fileEnd(int file) const {
    const auto& header = headers[size_t(file)];
    return view->boundingRect(TextRange{header.range.location, header.block->characterLength()}).bottom();
  }
  HeaderView* inTextHeader(int file) const {
    return static_cast<HeaderView*>(decorator->viewFor(headers[size_t(file)].block));
  }

  Container container;
  DiffTextView* view = nullptr;
  std::unique_ptr<TextBlockDecorator<FileTableBlock>> decorator;
  Decorators manager;
  FloatingHeaderView* floating = nullptr;
  std::vector<TextBlockDecorator<FileTableBlock>::Element> headers;
};

// Whichever the super header, the floating header shows the file whose
// header row has left the top edge of the visible text, and hides that
// file's in-text header while it stands in for it.
TEST(FloatingHeaderView, FollowsTheFileAtTheTopWhileScrolling) {
  for (const int superHeight : {0, SuperDiffHeaderView::kStandardHeight, 50}) {
    SCOPED_TRACE(superHeight);
    FloatingFixture f(superHeight);
    ASSERT_EQ(f.headers.size(), 4u);
    EXPECT_EQ(f.view->viewport()->y(), superHeight) << "the super header keeps the top inset";
    EXPECT_EQ(f.floating->anchor(), superHeight);
    EXPECT_TRUE(f.floating->isHidden()) << "nothing floats before the first update";

    struct Case {
      const char* name;
      double y;
      int file;
    };
    const std::vector<Case> cases = {
        {"at the top", 0, -1},
        {"just scrolled", 3, 0},
        {"inside the first file", f.headerTop(0) + 200, 0},
        {"before the second header row reaches the top", f.headerTop(1) - 5, 0},
        {"after it reached the top", f.headerTop(1) + 5, 1},
        {"inside the second file", f.headerTop(1) + 250, 1},
        {"after the third header row", f.headerTop(2) + 5, 2},
        {"back at the top", 0, -1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      f.scrollTo(c.y);
      EXPECT_EQ(f.shownFile(), c.file);
      EXPECT_EQ(f.floating->isHidden(), c.file < 0);
      EXPECT_EQ(f.floating->width(), f.view->viewport()->width());
      for (int file = 0; file < 4; ++file) {
        HeaderView* header = f.inTextHeader(file);
        if (!header) continue;
        SCOPED_TRACE(file);
        EXPECT_EQ(header->isReplacedByFloatingView(), file == c.file);
        EXPECT_EQ(header->isHidden(), file == c.file);
      }
      if (c.file >= 0) {
        EXPECT_TRUE(f.floating->headerView()->isFloating());
        EXPECT_FALSE(f.floating->headerView()->drawsBackground());
        EXPECT_FALSE(f.floating->headerView()->isHidden());
      }
    }
    // A header row in sight below the top edge keeps its own view.
    f.scrollTo(f.headerTop(2) - 200);
    EXPECT_EQ(f.shownFile(), 1);
    ASSERT_TRUE(f.inTextHeader(2));
    EXPECT_FALSE(f.inTextHeader(2)->isReplacedByFloatingView());
    EXPECT_FALSE(f.inTextHeader(2)->isHidden());
  }
}

// As the end of the shown file comes up, the header slides up by its height
// less the offset and its content fades with the offset's share of the
// height; more than half faded, it lets clicks through.
TEST(FloatingHeaderView, SlidesUpAndFadesAsTheFileEnds) {
  for (const int superHeight : {0, SuperDiffHeaderView::kStandardHeight}) {
    SCOPED_TRACE(superHeight);
    FloatingFixture f(superHeight);
    struct Case {
      const char* name;
      double distance;  // from the top of the visible text to the file's end
    };
    const std::vector<Case> cases = {
        {"far from the end", 300}, {"just before the slide", 100}, {"sliding", 80}, {"past half faded", 50},
        {"nearly gone", 20},       {"end just above the top", 5},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      f.scrollTo(std::round(f.fileEnd(1) - c.distance));
      ASSERT_EQ(f.shownFile(), 1);
      // What of the file is in sight ends where the file ends, but for the
      // rows that the text view rounds at the top edge.
      const double d = f.floating->headerView()->visibleBlockRect().bottom() - f.view->scrollY();
      EXPECT_NEAR(d, c.distance, 3);
      const double offset = 0.68 * (d + FloatingHeaderView::kDeltaFooterHeight);
      const double slide = std::min(offset - FloatingHeaderView::kHeight, 0.0);
      const double factor = 2 * std::clamp(offset / FloatingHeaderView::kHeight, 0.0, 1.0) - 1;
      ASSERT_TRUE(f.floating->offset());
      EXPECT_NEAR(*f.floating->offset(), offset, 1e-9);
      EXPECT_NEAR(f.floating->slide(), slide, 1e-9);
      EXPECT_EQ(f.floating->y(), superHeight + int(std::lround(slide)));
      EXPECT_NEAR(f.floating->headerView()->floatingFactor(), factor, 1e-9);
      EXPECT_EQ(f.floating->testAttribute(Qt::WA_TransparentForMouseEvents), factor < 0.5);
      EXPECT_FALSE(f.floating->effectsView()->isHidden());
    }
  }
}

TEST(FloatingHeaderView, SettingTheSameOffsetChangesNothingAndNoneResetsTheSlide) {
  FloatingFixture f(0);
  f.scrollTo(f.headerTop(1) + 100);
  f.floating->setOffset(50);
  EXPECT_NEAR(f.floating->slide(), 50.0 - FloatingHeaderView::kHeight, 1e-9);
  f.floating->headerView()->setFloatingFactor(0.9);
  f.floating->setOffset(50);
  EXPECT_DOUBLE_EQ(f.floating->headerView()->floatingFactor(), 0.9);

  f.floating->setOffset(std::nullopt);
  EXPECT_EQ(f.floating->slide(), 0);
  EXPECT_DOUBLE_EQ(f.floating->headerView()->floatingFactor(), 1);
  EXPECT_FALSE(f.floating->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(f.floating->y(), 0);
}

// A header view that counts how often it is bound.
class CountingHeaderView final : public HeaderView {
 public:
  int bindings = 0;
  void setBlock(std::shared_ptr<platform::TextBlock> block) override {
    ++bindings;
    HeaderView::setBlock(std::move(block));
  }
};

// Scrolling inside one file keeps the header bound as it is; a forced update
// searches, and binds, again.
TEST(FloatingHeaderView, KeepsTheFileWhileScrollingInsideItUnlessForced) {
  auto* header = new CountingHeaderView;
  FloatingFixture f(0, header);
  f.scrollTo(f.headerTop(1) + 100);
  ASSERT_EQ(f.shownFile(), 1);
  const int bound = header->bindings;
  for (const double step : {150, 200, 300}) {
    f.scrollTo(f.headerTop(1) + step);
    EXPECT_EQ(f.shownFile(), 1);
  }
  EXPECT_EQ(header->bindings, bound);
  f.floating->updateFloating(true);
  EXPECT_EQ(header->bindings, bound + 1);
  EXPECT_EQ(f.shownFile(), 1);
}

// A text without any file body (a plain text here) leaves nothing to float.
TEST(FloatingHeaderView, HidesWithoutAFileBodyInSight) {
  FloatingFixture f(0);
  QString plain;
  for (int line = 0; line < 200; ++line) plain += QStringLiteral("a line that belongs to no file\n");
  f.view->textStorage()->setAttributedString(platform::AttributedString(plain));
  f.view->setScrollY(300);
  f.floating->updateFloating(true);
  EXPECT_TRUE(f.floating->isHidden());
}

// A header view that hands every right-click back to its parent.
class PassingHeaderView final : public HeaderView {
 public:
  int contextMenus = 0;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    ++contextMenus;
    event->ignore();
  }
};

TEST(FloatingHeaderView, HandsARightClickToItsHeaderOnce) {
  auto* header = new PassingHeaderView;
  FloatingFixture f(0, header);
  f.scrollTo(f.headerTop(1) + 100);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 40),
                          f.floating->mapToGlobal(QPoint(300, 40)));
  QApplication::sendEvent(f.floating, &event);
  EXPECT_EQ(header->contextMenus, 1);
}

// The band behind the pinned header is the window background of the
// appearance, the separator line under it a faint line of the label colour
// over the text.
TEST(FloatingHeaderView, PaintsItsBandInTheLightAndTheDarkAppearance) {
  using platform::ui::SystemColor;
  using platform::ui::SystemColors;
  const QPalette original = QApplication::palette();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(platform::ui::Appearance::palette(dark));
    FloatingFixture f(SuperDiffHeaderView::kStandardHeight);
    f.scrollTo(f.headerTop(1) + 150);
    ASSERT_EQ(f.shownFile(), 1);
    const QImage image = f.container.grab().toImage();
    const QColor band = SystemColors::color(SystemColor::windowBackground, dark);
    const QColor text = SystemColors::color(SystemColor::textBackground, dark);
    ASSERT_NE(band.rgb(), text.rgb());
    const int top = f.floating->y();
    // Beside the header's content, left of the scroll bar.
    const int x = f.floating->geometry().right() - 3;
    EXPECT_EQ(image.pixelColor(x, top + 3).rgb(), band.rgb());
    EXPECT_EQ(image.pixelColor(x, top + 70).rgb(), band.rgb());
    const QColor line = SystemColors::color(SystemColor::separator, dark);
    const auto mixed = [&](int from, int onto) {
      return int(std::lround(from * line.alphaF() + onto * (1 - line.alphaF())));
    };
    const QColor separator = image.pixelColor(x, top + f.floating->separator()->y());
    // The line lies under the band, over the blank right of the text.
    EXPECT_NEAR(separator.red(), mixed(line.red(), text.red()), 2);
    EXPECT_NEAR(separator.green(), mixed(line.green(), text.green()), 2);
    EXPECT_NEAR(separator.blue(), mixed(line.blue(), text.blue()), 2);
  }
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace vantry
