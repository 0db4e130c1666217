/*
 * Checks the change type symbol that a diff header shows beside the file name. Registering the
 * symbol view installs a factory on the header class; setting a delta on the model then makes the
 * header show or leave out a symbol, which the tests fetch back from the header. Presence,
 * tooltip, position and painted colour are compared with what the change type calls for. The
 * factory is shared by all headers, so the fixture installs it before each test and clears it
 * afterwards.
 */
#include "GitCore/diff/DeltaLite.h"
#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/DeltaHeaderViewModel.h"
#include "GitKit/difftext/MiddleElidedLabel.h"
#include "GitKit/document/DeltaTypeImage.h"
#include "GitKit/document/DeltaTypeSymbolView.h"

#include <QImage>
#include <QLayout>

#include <gtest/gtest.h>

namespace vantry {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Paths are given separately so that a rename or copy can carry two names; other cases pass the
// same path twice.
std::shared_ptr<const LiteDelta> change(const QString& oldPath, const QString& newPath, DeltaType type) {
  return std::make_shared<const DeltaLite>(File::withPath(oldPath), File::withPath(newPath), type);
}

// The most opaque colour the widget paints over a transparent ground.
QColor inkOf(QWidget& widget) {
  // Starting from full transparency makes alpha a measure of what the widget painted. Rendering
  // with DrawChildren alone leaves out the window background, which would otherwise cover the
  // image and hide the symbol's colour.
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QColor best(Qt::transparent);
  // The strict comparison keeps the first of equally opaque pixels. A widget that paints nothing
  // yields the transparent start colour.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > best.alpha()) best = pixel;
  return best;
}

// The conflict triangle lies on its faint shadow in the light appearance.
bool near(const QColor& a, const QColor& b) {
  // Each channel may differ by up to 6, and alpha is not compared.
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
         std::abs(a.blue() - b.blue()) <= 6;
}

class DeltaTypeSymbolViewTest : public ::testing::Test {
 protected:
  void SetUp() override { DeltaTypeSymbolView::registerForDeltaHeaders(); }
  // The factory outlives any one header, so leaving it set would carry over into later tests.
  void TearDown() override { DeltaHeaderView::setChangeTypeSymbolFactory(nullptr); }
};

TEST_F(DeltaTypeSymbolViewTest, EveryHeaderShowsTheSymbolOfItsChangeType) {
  struct Case {
    const char* name;
    std::shared_ptr<const LiteDelta> delta;
    // False where the header is expected to show no symbol: without a delta, and for modified and
    // ignored files.
    bool symbol;
    QString tooltip;
  };
  const QString path = S("docs/notes.txt");
  const std::vector<Case> cases = {
      {"no file yet", nullptr, false, QString()},
      {"added", change(path, path, DeltaType::added), true, S("Added")},
      {"deleted", change(path, path, DeltaType::deleted), true, S("Deleted")},
      {"modified", change(path, path, DeltaType::modified), false, QString()},
      {"renamed", change(S("docs/old.txt"), path, DeltaType::renamed), true, S("Renamed")},
      {"copied", change(S("docs/old.txt"), path, DeltaType::copied), true, S("Copied")},
      {"ignored", change(path, path, DeltaType::ignored), false, QString()},
      {"untracked", change(path, path, DeltaType::untracked), true, S("Untracked")},
      {"type changed", change(path, path, DeltaType::typeChange), true, S("Type Changed")},
      {"unreadable", change(path, path, DeltaType::unreadable), true, S("Unreadable")},
      {"conflicted", change(path, path, DeltaType::conflicted), true, S("Conflicted")},
  };
  // One model and one header serve all the cases, so each step also tests the change from the
  // previous symbol. The model is declared first and therefore outlives the header that refers to
  // it.
  DeltaHeaderViewModel model(S("/r"), nullptr, false);
  DeltaHeaderView header(model, nullptr);
  header.resize(700, 75);
  header.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setDelta(c.delta);
    // Lays out at once instead of waiting for the event loop, so the positions read below belong
    // to this delta.
    header.layout()->activate();
    auto* symbol = qobject_cast<DeltaTypeSymbolView*>(header.changeTypeSymbol());
    ASSERT_EQ(symbol != nullptr, c.symbol);
    // The checks below read the delta, which is null in the first case.
    if (!symbol) continue;
    EXPECT_EQ(symbol->deltaType(), c.delta->type);
    EXPECT_EQ(symbol->toolTip(), c.tooltip);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_GT(symbol->width(), 0);
    // Right after the new name.
    EXPECT_GT(symbol->x(), header.titleLabel()->x() + header.titleLabel()->width() - 1);
    // With the title at 10 and 100 wide, the symbol may start from 110 to 122: it never overlaps
    // the title, and the gap is at most 12 pixels.
    EXPECT_LT(symbol->x(), header.titleLabel()->x() + header.titleLabel()->width() + 2 * 6 + 1);
    // The tint depends on the highlight, so the same symbol must repaint in the other colour when
    // the model changes.
    for (const bool highlighted : {false, true}) {
      model.setHighlighted(highlighted);
      EXPECT_TRUE(near(inkOf(*symbol), DeltaTypeImage::tint(c.delta->type, highlighted)))
          << inkOf(*symbol).name().toStdString() << (highlighted ? " highlighted" : "");
    }
    // The model is shared, so the next case must start without the highlight.
    model.setHighlighted(false);
  }
}

// The title line of a renamed file: the new name, the symbol, the old name.
TEST_F(DeltaTypeSymbolViewTest, ARenameReadsNewNameSymbolOldName) {
  DeltaHeaderViewModel model(S("/r"), nullptr, false);
  DeltaHeaderView header(model, nullptr);
  model.setDelta(change(S("notes with spaces.txt"), S("Notes renamed \u00E9.txt"), DeltaType::renamed));
  // Wide enough for both names to be shown in full; a shortened name would fail the text checks
  // below.
  header.resize(900, 75);
  header.show();
  header.layout()->activate();
  QWidget* symbol = header.changeTypeSymbol();
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(header.titleLabel()->shownText(), S("Notes renamed \u00E9.txt"));
  EXPECT_EQ(header.oldNameLabel()->shownText(), S("notes with spaces.txt"));
  const QRect title = header.titleLabel()->geometry();
  const QRect between = symbol->geometry();
  const QRect old = header.oldNameLabel()->geometry();
  // QRect::right() is the last column inside the rectangle, so a strict comparison means that the
  // two do not overlap.
  EXPECT_LT(title.right(), between.left());
  EXPECT_LT(between.right(), old.left());
  // One pixel is allowed because integer centres round when the heights differ.
  EXPECT_LE(std::abs(between.center().y() - title.center().y()), 1) << "on the title's line";
}

}  // namespace
}  // namespace vantry
