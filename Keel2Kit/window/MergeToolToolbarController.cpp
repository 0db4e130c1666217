/*
 * Makes the merge window's toolbar controls and turns their use into calls on the window's
 * Keel2ViewController or into commands sent along the chain. populate() walks the default
 * identifiers and gets most widgets from item(), which keeps one choose control and one navigation
 * control but makes plain buttons afresh. In both controls a segment index of 0 or 1 carries the
 * meaning, left or right and previous or next, and the option key selects the wider or finer
 * variant. The window controller has to be set before populate(), because the identifiers, the
 * menus and the forced option are settled from it while the controls are made.
 */
#include "Keel2Kit/window/MergeToolToolbarController.h"

#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"

#include "Keel2Kit/compare/DrawnToolbarImages.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace vantry {

namespace {

using platform::ui::L;
using toolbarImages::Drawing;
using toolbarImages::makeDrawnToolbarImage;

// The drawing mirrored left to right.
Drawing mirrored(Drawing drawing) {
  // Each x becomes left + right - x, so the rectangle maps onto itself: between 10 and 30, the
  // translation is 40 and x = 10 lands on 30. The save and restore keep the flip from reaching
  // whatever is painted next.
  return [drawing = std::move(drawing)](QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.translate(rect.left() + rect.right(), 0);
    painter.scale(-1, 1);
    const bool drawn = drawing(painter, rect);
    painter.restore();
    return drawn;
  };
}

// Builds one side's menu: Ctrl with the arrow chooses the single side, Ctrl+Alt with the same
// arrow chooses both, and choosing all has no shortcut. The actions belong to the menu and the
// menu to `parent`, so all of them go when the parent does.
QMenu* chooseMenu(const QString& title, const QString& single, const QString& singleTitle,
                  const QString& both, const QString& bothTitle, const QString& all, const QString& allTitle,
                  Qt::Key arrow, QWidget* parent) {
  platform::ui::CommandRouter& router = platform::ui::CommandRouter::shared();
  auto* menu = new QMenu(title, parent);
  menu->addAction(router.makeAction(single, singleTitle, menu, QKeySequence(Qt::ControlModifier | arrow)));
  menu->addAction(
      router.makeAction(both, bothTitle, menu, QKeySequence(Qt::ControlModifier | Qt::AltModifier | arrow)));
  menu->addSeparator();
  menu->addAction(router.makeAction(all, allTitle, menu));
  router.watch(menu);
  return menu;
}

}  // namespace

// The arrow key points away from the side it chooses: Ctrl+Right takes the left side and Ctrl+Left
// the right one. The tooltips in makeChooseControl() spell out the same keys as text, so a
// shortcut changed here has to be changed there too.
QMenu* makeChooseMenu(Side side, QWidget* parent) {
  if (side == Side::left) {
    return chooseMenu(L("window.choose-left", "Choose Left"), Keel2ViewController::kChooseLeft,
                      L("window.choose-left", "Choose Left"), Keel2ViewController::kChooseBothLeftFirst,
                      L("window.choose-both-left-first", "Choose Both (Left First)"),
                      Keel2ViewController::kChooseAllFromLeft,
                      L("window.choose-all-from-left", "Choose All From Left"), Qt::Key_Right, parent);
  }
  return chooseMenu(L("window.choose-right", "Choose Right"), Keel2ViewController::kChooseRight,
                    L("window.choose-right", "Choose Right"), Keel2ViewController::kChooseBothRightFirst,
                    L("window.choose-both-right-first", "Choose Both (Right First)"),
                    Keel2ViewController::kChooseAllFromRight,
                    L("window.choose-all-from-right", "Choose All From Right"), Qt::Key_Left, parent);
}

MergeToolToolbarController::MergeToolToolbarController(QObject* parent) : QObject(parent) {}

MergeToolToolbarController::~MergeToolToolbarController() {
  // The widgets are made without a parent, and a toolbar becomes the parent of those added to it.
  // Only those that no toolbar took are deleted here; deleting the others as well would take them
  // from their owner, and those already destroyed read as null.
  for (const QPointer<QWidget>& widget : m_made) {
    if (widget && !widget->parent()) delete widget.data();
  }
}

void MergeToolToolbarController::setWindowController(MergeToolWindowController* controller) {
  m_windowController = controller;
  // Drops the link to the former window's split first, so that its selection no longer updates
  // this toolbar. Before the first window the connection is empty and this does nothing; a null
  // controller leaves no link at all.
  disconnect(m_selectionConnection);
  MergeSplitViewController* split = controller ? controller->mergeSplitViewController() : nullptr;
  if (split) {
    m_selectionConnection = connect(split, &MergeSplitViewController::selectedEntryIndexDidChange, this,
                                    &MergeToolToolbarController::updateToolbarItems);
  }
}

QStringList MergeToolToolbarController::defaultItemIdentifiers() const {
  QStringList identifiers{kChoose, kFlexibleSpace, kChangeSummary, kNav};
  // File history and repository are appended for a git merge only. Without a window controller
  // they are left out as well.
  if (m_windowController && m_windowController->isGitMergeTool()) identifiers << kFileHistory << kRepo;
  return identifiers;
}

QStringList MergeToolToolbarController::allowedItemIdentifiers() const {
  // Unlike the default list, this one does not depend on the window.
  return {kRepo, kFileHistory, kFlexibleSpace, kChoose, kSpace, kChangeSummary, kNav};
}

// Gives null for the spaces and the change summary, which populate() makes itself, and for an
// unknown identifier.
QWidget* MergeToolToolbarController::item(const QString& identifier) {
  if (identifier == kRepo) {
    return makeButton(QStringLiteral("rectangle.stack.fill"), kOpenRepositoryDocument,
                      L("common.show-repository", "Show repository"));
  }
  if (identifier == kFileHistory) {
    return makeButton(QStringLiteral("fossil.shell.fill"), kOpenFileHistory,
                      L("window.show-file-history", "Show file history"));
  }
  // The control is reused while it lives, because updateToolbarItems() and navUpOrDown() reach it
  // through the one pointer kept for it. After its destruction the QPointer is null and a new one
  // is made.
  if (identifier == kChoose) return m_choose ? m_choose.data() : makeChooseControl();
  if (identifier == kNav) return m_nav ? m_nav.data() : makeNavControl();
  return nullptr;
}

ChangeSummaryToolbarItem* MergeToolToolbarController::populate(QToolBar& toolbar, Keel2ViewController* view) {
  const auto addSpace = [&toolbar](bool flexible) {
    auto* spacer = new QWidget(&toolbar);
    if (flexible) spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar.addWidget(spacer);
  };
  // Together with the flexible space that follows the choose control in the default list, this
  // puts an expanding spacer on both sides of that control, and the two share the spare room.
  addSpace(true);
  ChangeSummaryToolbarItem* summary = nullptr;
  for (const QString& identifier : defaultItemIdentifiers()) {
    if (identifier == kFlexibleSpace || identifier == kSpace) {
      addSpace(identifier == kFlexibleSpace);
    } else if (identifier == kChangeSummary) {
      summary = new ChangeSummaryToolbarItem(&toolbar);
      QAction* place = toolbar.addWidget(summary);
      // A widget in a QToolBar is shown and hidden through its action, so the summary's state is
      // passed on to the action. The connection comes before the view is set, so a change caused
      // by that is not missed; the setVisible() below covers a state that never changed and so
      // sent no signal.
      connect(summary, &ChangeSummaryToolbarItem::shownChanged, place, &QAction::setVisible);
      summary->setKeel2ViewController(view);
      place->setVisible(summary->isShown());
    } else if (QWidget* widget = item(identifier)) {
      toolbar.addWidget(widget);
    }
  }
  return summary;
}

QWidget* MergeToolToolbarController::makeButton(const QString& symbol, const QString& command,
                                                const QString& toolTip) {
  // Made without a parent; m_made keeps track of it until a toolbar takes it.
  auto* button = new QToolButton;
  button->setIcon(platform::ui::Icons::icon(symbol));
  button->setToolTip(toolTip);
  button->setAutoRaise(false);
  // No target: the command goes along the chain to whoever handles it.
  connect(button, &QToolButton::clicked, button, [button, command] {
    platform::ui::CommandRouter::shared().send({command, {}, platform::ui::currentModifiers()}, button);
  });
  m_made.emplace_back(button);
  return button;
}

TrackingSegmentedControl* MergeToolToolbarController::makeChooseControl() {
  using toolbarImages::drawArrowLeft;
  using toolbarImages::drawArrowRight;
  using toolbarImages::drawDoubleArrow;
  // The index in `sets` is the segment number that chooseSide() later looks up in kSides. Set 0
  // takes the left side and is drawn with an arrow to the right, set 1 the reverse, so pictures,
  // tooltips and names have to stay in this order.
  std::vector<TrackingSegmentedControl::ImageSet> sets(2);
  sets[0].outside =
      makeDrawnToolbarImage([](QPainter& p, const QRectF& r) { return drawArrowRight(p, false, r); });
  sets[0].inside =
      makeDrawnToolbarImage([](QPainter& p, const QRectF& r) { return drawArrowRight(p, true, r); });
  // The double arrow is drawn one way only; the left choice shows it mirrored and the right choice
  // as it is.
  sets[0].option =
      makeDrawnToolbarImage(mirrored([](QPainter& p, const QRectF& r) { return drawDoubleArrow(p, r); }));
  sets[0].tooltip = L("window.choose-left-tip", "Choose left (Ctrl+\u2192)");
  sets[0].optionTooltip =
      L("window.choose-both-left-first-tip", "Choose both (left first) (Ctrl+Alt+\u2192)");
  sets[1].outside =
      makeDrawnToolbarImage([](QPainter& p, const QRectF& r) { return drawArrowLeft(p, false, r); });
  sets[1].inside =
      makeDrawnToolbarImage([](QPainter& p, const QRectF& r) { return drawArrowLeft(p, true, r); });
  sets[1].option = makeDrawnToolbarImage([](QPainter& p, const QRectF& r) { return drawDoubleArrow(p, r); });
  sets[1].tooltip = L("window.choose-right-tip", "Choose right (Ctrl+\u2190)");
  sets[1].optionTooltip =
      L("window.choose-both-right-first-tip", "Choose both (right first) (Ctrl+Alt+\u2190)");
  sets[0].name = L("window.choose-left", "Choose left");
  sets[0].optionName = L("window.choose-both-left-first", "Choose both, left first");
  sets[1].name = L("window.choose-right", "Choose right");
  sets[1].optionName = L("window.choose-both-right-first", "Choose both, right first");
  auto* control = new TrackingSegmentedControl(std::move(sets));
  for (int segment = 0; segment < 2; ++segment) control->setSegmentWidth(segment, kChooseSegmentWidth);
  m_choose = control;
  m_made.emplace_back(control);
  // The menus come from the window there is now; a window set later gives none.
  if (m_windowController) {
    for (const Side side : kSides) m_chooseMenus[side] = makeChooseMenu(side, control);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](QPoint point) {
      // A point on no segment yields an index that chooseMenu() refuses, and then no menu opens.
      const int segment = control->segmentAt(point);
      if (QMenu* menu = chooseMenu(segment)) menu->popup(control->mapToGlobal(point));
    });
  }
  // The modifiers are read when the segment is activated: with the option key held, a click
  // chooses both sides, the clicked one first.
  connect(control, &platform::ui::SegmentedControl::activated, this, [this](int segment) {
    chooseSide(segment, platform::ui::isOptionHeld(platform::ui::currentModifiers()));
  });
  return control;
}

TrackingSegmentedControl* MergeToolToolbarController::makeNavControl() {
  using toolbarImages::drawCenteredArrow;
  using toolbarImages::drawConflictArrow;
  // Set 0 goes up to the previous place and set 1 down to the next, as navUpOrDown() reads them.
  // The plain image and texts stand for conflicts, the option ones for changes.
  std::vector<TrackingSegmentedControl::ImageSet> sets(2);
  const QString symbols[2] = {QStringLiteral("arrow.up"), QStringLiteral("arrow.down")};
  for (int i = 0; i < 2; ++i) {
    // A copy for the drawing functions, which are kept beyond this loop and capture it by value.
    const QString symbol = symbols[i];
    sets[size_t(i)].outside = makeDrawnToolbarImage(
        [symbol](QPainter& p, const QRectF& r) { return drawConflictArrow(p, symbol, r); });
    sets[size_t(i)].option = makeDrawnToolbarImage(
        [symbol](QPainter& p, const QRectF& r) { return drawCenteredArrow(p, symbol, r); });
  }
  sets[0].tooltip = L("window.go-to-previous-conflict-tip", "Go to previous conflict (Ctrl+\u2191)");
  sets[0].optionTooltip = L("window.go-to-previous-change-tip", "Go to previous change (Alt+\u2191)");
  sets[1].tooltip = L("window.go-to-next-conflict-tip", "Go to next conflict (Ctrl+\u2193)");
  sets[1].optionTooltip = L("window.go-to-next-change-tip", "Go to next change (Alt+\u2193)");
  sets[0].name = L("window.go-to-previous-conflict", "Go to the previous conflict");
  sets[0].optionName = L("window.go-to-previous-change", "Go to the previous change");
  sets[1].name = L("window.go-to-next-conflict", "Go to the next conflict");
  sets[1].optionName = L("window.go-to-next-change", "Go to the next change");
  auto* control = new TrackingSegmentedControl(std::move(sets));
  for (int segment = 0; segment < 2; ++segment) control->setSegmentWidth(segment, kNavSegmentWidth);
  m_nav = control;
  m_made.emplace_back(control);
  connect(control, &platform::ui::SegmentedControl::activated, this, [this](int segment) {
    navUpOrDown(segment, platform::ui::isOptionHeld(platform::ui::currentModifiers()));
  });
  // The two-file merge has changes and no conflicts: its control shows and
  // steps through changes for good.
  if (m_windowController && !m_windowController->isGitMergeTool()) control->setForceOption(true);
  return control;
}

QMenu* MergeToolToolbarController::chooseMenu(int segment) const {
  // Checked before the index is converted to unsigned, where a negative one would become a huge
  // position in kSides.
  if (segment < 0 || segment > 1) return nullptr;
  return m_chooseMenus[kSides[std::size_t(segment)]];
}

void MergeToolToolbarController::chooseSide(int segment, bool option) {
  if (segment < 0 || segment > 1 || !m_windowController) return;
  Keel2ViewController* view = m_windowController->keel2ViewController();
  if (!view) return;
  using Action = Keel2ViewController::ChooseAction;
  // Segment 0 without the option key gives the scope `segment` with kSides[0]; segment 1 with it
  // gives `both` with kSides[1]. Without a window or a view the click has no effect.
  view->choose({option ? Action::Scope::both : Action::Scope::segment, kSides[std::size_t(segment)]});
}

void MergeToolToolbarController::navUpOrDown(int segment, bool option) {
  if (segment < 0 || segment > 1 || !m_windowController) return;
  Keel2ViewController* view = m_windowController->keel2ViewController();
  if (!view) return;
  // A control forced to its option state steps through changes with no key held: segment 1 then
  // calls nextChange(true) and not nextConflict().
  option = option || (m_nav && m_nav->forceOption());
  if (segment == 0) {
    option ? view->previousChange(true) : view->previousConflict();
  } else {
    option ? view->nextChange(true) : view->nextConflict();
  }
}

// Runs at each change of the split's selected entry and does nothing until the choose control has
// been made.
void MergeToolToolbarController::updateToolbarItems() {
  if (!m_choose) return;
  Keel2ViewController* view = m_windowController ? m_windowController->keel2ViewController() : nullptr;
  // The control is enabled or disabled as a whole, by the check for the left choice. The middle
  // pane is tested first, so the check runs only when there is one; without a window or a view the
  // control is disabled.
  m_choose->setEnabled(view && view->pane(MergePane::middle) &&
                       view->validateChooseAction(Keel2ViewController::ChooseAction::left));
}

}  // namespace vantry
