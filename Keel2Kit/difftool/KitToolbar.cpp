/*
 * Builds the toolbar pieces that windows share: a fixed, icon-only bar above the content, a
 * stretching gap, and the pair of change arrows. The functions keep no state between calls; what
 * they make lives under the Qt parent it is given.
 */
#include "Keel2Kit/difftool/KitToolbar.h"

#include "Keel2Kit/compare/DrawnToolbarImages.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "platform/ui/Localized.h"

#include <QToolBar>
#include <QVBoxLayout>

namespace vantry::kitToolbar {

using platform::ui::L;

// `window` must not have a layout yet, since Qt refuses a second one. Adding the toolbar makes it
// a child of the window.
QVBoxLayout* installAtTop(QWidget& window, QToolBar& toolbar) {
  toolbar.setMovable(false);
  toolbar.setFloatable(false);
  toolbar.setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(&toolbar);
  return layout;
}

void addFlexibleSpace(QToolBar& toolbar) {
  auto* space = new QWidget(&toolbar);
  // Expanding claims the spare width, so whatever is added to the toolbar later is pushed to the
  // far end.
  space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar.addWidget(space);
}

TrackingSegmentedControl* makeChangeNavigationControl(QWidget* parent) {
  using toolbarImages::drawArrowWithFileSymbol;
  using toolbarImages::drawCenteredArrow;
  using toolbarImages::makeDrawnToolbarImage;
  std::vector<TrackingSegmentedControl::ImageSet> sets(2);
  const QString symbols[2] = {QStringLiteral("arrow.up"), QStringLiteral("arrow.down")};
  for (std::size_t i = 0; i < 2; ++i) {
    // Captured by value below, so the painters do not depend on a string that ends with this pass
    // of the loop.
    const QString symbol = symbols[i];
    sets[i].outside = makeDrawnToolbarImage(
        [symbol](QPainter& p, const QRectF& r) { return drawCenteredArrow(p, symbol, r); });
    sets[i].option = makeDrawnToolbarImage(
        [symbol](QPainter& p, const QRectF& r) { return drawArrowWithFileSymbol(p, symbol, r); });
  }
  sets[0].tooltip = L("difftool.go-to-previous-change-tip", "Go to previous change (\u2191)");
  sets[0].optionTooltip =
      L("difftool.go-to-previous-change-in-file-tip", "Go to previous change in file (Alt+\u2191)");
  sets[1].tooltip = L("difftool.go-to-next-change-tip", "Go to next change (\u2193)");
  sets[1].optionTooltip =
      L("difftool.go-to-next-change-in-file-tip", "Go to next change in file (Alt+\u2193)");
  // Unlike the tooltips, the names leave out the keys.
  sets[0].name = L("difftool.go-to-previous-change", "Go to the previous change");
  sets[0].optionName = L("difftool.go-to-previous-change-in-file", "Go to the previous change in the file");
  sets[1].name = L("difftool.go-to-next-change", "Go to the next change");
  sets[1].optionName = L("difftool.go-to-next-change-in-file", "Go to the next change in the file");
  // The sets are moved away here, so the loop below asks the control for the number of segments.
  auto* control = new TrackingSegmentedControl(std::move(sets), parent);
  for (int segment = 0; segment < control->segmentCount(); ++segment)
    control->setSegmentWidth(segment, kNavSegmentWidth);
  return control;
}

}  // namespace vantry::kitToolbar
