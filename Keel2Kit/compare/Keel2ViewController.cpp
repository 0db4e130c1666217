/*
 * Builds a view with a heading strip over tabs that hold the side-by-side panes, a single text or
 * a binary notice, and wires the panes' events, colours and commands to it. A load passes its
 * texts, after a warning if they already held conflict markers, to one fill step that sets the
 * pane count, puts in the texts, rebuilds the difference marks and picks the first selection.
 * Segment indexes are shared by all panes, so a fill colour, a link fade or a choice made for an
 * index applies across them. The middle pane exists during a merge alone, and code that reaches
 * for it has to allow for null.
 */
#include "Keel2Kit/compare/Keel2ViewController.h"

#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/ComparePaneStyle.h"
#include "Keel2Kit/compare/ConflictMarkersNotice.h"
#include "Keel2Kit/compare/DynamicMiniDiffManager.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolDividerPathsView.h"
#include "Keel2Kit/compare/StaticMiniDiffManager.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/WindowController.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace vantry {

Keel2ViewController::Keel2ViewController(QWidget* parent)
    : QWidget(parent),
      m_tabs(new OneTwoWayTabViewController(this)),
      m_header(new Keel2HeaderViewController(this)),
      m_references(*this, *m_header),
      m_scrolling(*m_tabs),
      m_navigator(*this) {
  auto* layout = new QVBoxLayout(this);
  // Zero margins give the header the same x origin as this view; alignHeader maps pane edges into
  // this view and hands them to the header unchanged.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_header);
  layout->addWidget(m_tabs);
  connect(&m_references, &CompareReferences::didRefresh, this,
          &Keel2ViewController::referenceModelsDidRefresh);
  connect(&m_navigator, &ChangeNavigator::didLoop, this, &Keel2ViewController::didLoop);
  connect(m_tabs, &OneTwoWayTabViewController::selectedTabChanged, this,
          [this](OneTwoWayTabViewController::Tab tab) {
            m_references.selectedTabDidChange(tab);
            alignHeader();
          });
  // No window controller is set yet, so these panes get null here and the real one when
  // setWindowController runs.
  for (const Side side : kSides) configurePane(*pane(mergePane(side)));
  pane(MergePane::left)->setFilenameSide(Side::left);
  // The change map beside the scroll bar is the right pane's alone, shown
  // while every pane has a change of its own.
  MergeToolScroller* changeMap = pane(MergePane::right)->scroller();
  changeMap->setPanesHaveDistinctChanges([this] {
    // The panes are asked for on each call, so a middle pane added by a later merge takes part in
    // the answer.
    const std::vector<MergeToolTextViewController*> all = panes();
    return std::all_of(all.begin(), all.end(), [](const auto* each) { return each->hasDistinctChange(); });
  });
  changeMap->setDrawsExtents(true);
  setAppearance(ColourwayShades::currentlyDark());
  // A new diff font or meta theme restyles the open panes at once.
  m_diffFontSink = platform::NotificationCenter::defaultCenter().addObserver(
      FontManager::kDiffFontDidChange, nullptr,
      [this](const platform::Notification&) { setAppearance(m_dark); });
  connect(&ThemeManager::shared(), &ThemeManager::metaThemeChanged, this, [this] { setAppearance(m_dark); });
  // Left out of the layout and created after the header and the tabs, so it floats above them in
  // Qt's stacking order.
  m_hud = new Keel2HUDView(this);
  // The parent deletes this model; it serves any merge for which no shared model was set.
  m_ownMergeModel = new MergeModel(this);
  addCommands();
}

void Keel2ViewController::addCommands() {
  add(kNextChange,
      [this](const platform::ui::Command& c) { nextChange(platform::ui::isOptionHeld(c.modifiers)); });
  add(kPreviousChange,
      [this](const platform::ui::Command& c) { previousChange(platform::ui::isOptionHeld(c.modifiers)); });
  add(kNextConflict, [this](const platform::ui::Command&) { nextConflict(); });
  add(kPreviousConflict, [this](const platform::ui::Command&) { previousConflict(); });
  const std::pair<QString, ChooseAction> chooses[] = {
      {kChooseLeft, ChooseAction::left},
      {kChooseBothLeftFirst, ChooseAction::bothLeftFirst},
      {kChooseAllFromLeft, ChooseAction::allFromLeft},
      {kChooseRight, ChooseAction::right},
      {kChooseBothRightFirst, ChooseAction::bothRightFirst},
      {kChooseAllFromRight, ChooseAction::allFromRight},
  };
  // Each lambda copies `action`, because the `chooses` array is gone once this method returns.
  // Validation calls back into validateChooseAction each time, so the enabled state follows the
  // current selection.
  for (const auto& [name, action] : chooses) {
    add(
        name, [this, action](const platform::ui::Command&) { choose(action); },
        [this, action](const platform::ui::Command&, platform::ui::CommandItemState& state) {
          state.enabled = validateChooseAction(action);
        });
  }
}

Keel2ViewController::~Keel2ViewController() {
  // The panes go before this view; their events must not reach it on the way.
  for (MergeToolTextViewController* pane : panes()) watchPane(*pane, false);
}

// Covers the view together with its viewport and both scroll bars, since Qt delivers mouse and
// wheel events to those children and not to the view itself. paneOf tests for the same four
// objects; a part added here has to be added there too, or its events are passed on unhandled.
void Keel2ViewController::watchPane(MergeToolTextViewController& pane, bool watch) {
  MergeToolTextView* view = pane.textView();
  for (QObject* part : std::initializer_list<QObject*>{view, view->viewport(), view->verticalScrollBar(),
                                                       view->horizontalScrollBar()}) {
    watch ? part->installEventFilter(this) : part->removeEventFilter(this);
  }
}

MergeToolTextViewController* Keel2ViewController::paneOf(const QObject* watched) const {
  for (MergeToolTextViewController* pane : panes()) {
    const MergeToolTextView* view = pane->textView();
    if (watched == view || watched == view->viewport() || watched == view->verticalScrollBar() ||
        watched == view->horizontalScrollBar())
      return pane;
  }
  return nullptr;
}

// Reaches the panes that exist now and the single-text pane, which panes() does not include. A
// middle pane created later receives the stored controller through configurePane.
void Keel2ViewController::setWindowController(platform::ui::WindowController* controller) {
  m_windowController = controller;
  linkWindowController(this, controller);
  for (MergeToolTextViewController* each : panes()) each->setWindowController(controller);
  m_tabs->oneWayTextViewController()->setWindowController(controller);
}

platform::ui::WindowController* Keel2ViewController::windowController() const { return m_windowController; }

// Runs once for each side pane at construction and again for every middle pane that setThreePanes
// creates. Its callbacks hold `this`, and some hold the pane's view, so setThreePanes takes back
// the event filter and the reveal route before a middle pane goes.
void Keel2ViewController::configurePane(MergeToolTextViewController& pane) {
  pane.setWindowController(m_windowController);
  // The headings follow the panes' edges as the divider or the view moves
  // them; presses and keys choose the pane that drives.
  watchPane(pane, true);
  pane.setSyntaxStyler(comparePaneSyntaxStyler(ThemeManager::shared(), [this] { return m_dark; }));
  pane.scrollView()->setWheelForward([this](QWheelEvent* event) { scrollWheel(event); });
  pane.textView()->setRevealRoute(
      [this](MergeToolTextView& view, const std::function<void()>& scroll,
             std::optional<platform::TextRange> change) { m_scrolling.reveal(view, scroll, change); });
  // Only the right pane shows its scroll bar; the others' text runs up to
  // the strip on their right.
  pane.scroller()->setMiniControlSize(&pane != this->pane(MergePane::right));
  connect(pane.textView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { updateScrollPositions(false); });
  MergeToolTextView* view = pane.textView();
  // The view is captured along with the index because one segment can have different fills in
  // different panes.
  view->layoutManager().setSegmentFillColor(
      [view, this](std::int64_t index) { return segmentBackgroundColour(index, view); });
  // A carriage return in either side pane labels the line endings of every pane.
  view->layoutManager().setDrawsNewlines([this] {
    // Both side panes are asked, whichever pane is drawing: a carriage return found in the left
    // text alone makes the right and middle panes label their line endings as well.
    return std::any_of(kSides.begin(), kSides.end(), [this](Side side) {
      const MergeToolTextView* sideView = this->pane(mergePane(side))->textView();
      return sideView->drawsNewlinesIfCarriageReturnDetected() && sideView->carriageReturnDetected();
    });
  });
}

QColor Keel2ViewController::segmentBackgroundColour(std::int64_t segmentIndex,
                                                    const MergeToolTextView* view) const {
  // The type is read from the left pane's text even when another pane is being painted, as the
  // index means the same segment in each. An index without a type falls back to context.
  const auto type = segmentTypeOfSegmentIndex(
      pane(MergePane::left)->textView()->textStorage()->attributedString(), segmentIndex);
  if (m_dynamicMiniDiffs) {
    for (const Side side : kSides) {
      if (view != pane(mergePane(side))->textView()) continue;
      // If segment 4 was taken from the left, the right pane shows it on the plain background,
      // while the left and middle panes keep the type's faint fill. With no side recorded, both
      // side panes keep the fill.
      const std::optional<Side> taken = m_dynamicMiniDiffs->side(segmentIndex);
      if (taken && *taken != side) return m_style.textBackground;
    }
  }
  return m_style.shadesOf(type.value_or(SegmentType::context)).faintFillColor;
}

void Keel2ViewController::setThreePanes(bool three) {
  MergeSplitViewController* split = mergeSplitViewController();
  // Already having the wanted number of panes ends the call, so the callbacks are not installed a
  // second time on the same middle pane.
  if (three == (split->textViewController(MergePane::middle) != nullptr)) return;
  // Everything that refers to the middle pane is released while the pane still exists. Left set,
  // the scroll driver override would point at a pane the split view has dropped.
  if (!three) {
    MergeToolTextViewController* middle = pane(MergePane::middle);
    watchPane(*middle, false);
    middle->textView()->setRevealRoute({});
    if (overridingScrollPositionDriver() == middle) setOverridingScrollPositionDriver(nullptr);
  }
  split->setThreePanes(three);
  if (!three) {
    // Two panes are joined by the left divider alone, and without a merge no segment has a chosen
    // side to fade from.
    split->divider(Side::left)->setLinkGradient({}, Side::left);
    return;
  }
  configurePane(*pane(MergePane::middle));
  const auto fade = [this](std::int64_t index, Side link) { return choiceGradient(index, link); };
  for (const Side side : kSides) split->divider(side)->setLinkGradient(fade, side);
}

// Gives a fade for the link on the side that was not chosen. For a segment taken from the left,
// the left link returns none and the right link returns the plain background paired with the
// type's faint fill. No merge, no recorded side or no segment type also gives none.
std::optional<std::pair<QColor, QColor>> Keel2ViewController::choiceGradient(std::int64_t segmentIndex,
                                                                             Side link) const {
  if (!m_dynamicMiniDiffs) return std::nullopt;
  const std::optional<Side> side = m_dynamicMiniDiffs->side(segmentIndex);
  if (!side || *side == link) return std::nullopt;
  const auto type = segmentTypeOfSegmentIndex(
      pane(MergePane::left)->textView()->textStorage()->attributedString(), segmentIndex);
  if (!type) return std::nullopt;
  return std::pair{m_style.textBackground, m_style.shadesOf(*type).faintFillColor};
}

std::vector<MergeToolTextViewController*> Keel2ViewController::panes() const {
  return mergeSplitViewController()->textViewControllers();
}

MergeSplitViewController* Keel2ViewController::mergeSplitViewController() const {
  return m_tabs->mergeSplitViewController();
}
MergeToolTextViewController* Keel2ViewController::pane(MergePane pane) const {
  return mergeSplitViewController()->textViewController(pane);
}

namespace {

QRect inWindow(const QWidget* view) { return QRect(view->mapTo(view->window(), QPoint(0, 0)), view->size()); }
}  // namespace

QRect Keel2ViewController::paneHorizontalExtent(Side side) const {
  return inWindow(pane(mergePane(side))->textView());
}

double Keel2ViewController::paneBoundaryX() const {
  const MergeSplitViewController* split = mergeSplitViewController();
  // Only two panes have one boundary; a merge's is the view's middle.
  if (m_tabs->selectedTab() != OneTwoWayTabViewController::multiWay ||
      split->textViewController(MergePane::middle))
    return rect().width() / 2.0;
  const QWidget* strip = split->divider(Side::left);
  // The strip's centre is mapped as a floating-point position to keep half pixels: a strip 15 wide
  // starting at x 300 gives 307.5.
  return strip->mapTo(this, QPointF(strip->width() / 2.0, 0)).x();
}

void Keel2ViewController::setAppearance(bool dark) {
  // This view's own: another window may be in the other appearance.
  m_dark = dark;
  // The style is rebuilt before anything else because the palettes below and the segment fill
  // callbacks read it.
  m_style = comparePaneStyle(dark, ThemeManager::shared().theme(dark));
  std::vector<MergeToolTextViewController*> all = panes();
  // The single-text pane is not part of the split view and never passes through configurePane, so
  // its fill callback is installed here.
  all.push_back(m_tabs->oneWayTextViewController());
  for (MergeToolTextViewController* pane : all) {
    MergeToolTextView* view = pane->textView();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, m_style.textBackground);
    palette.setColor(QPalette::Text, m_style.text);
    view->setPalette(palette);
    view->layoutManager().setSegmentFillColor(
        [view, this](std::int64_t index) { return segmentBackgroundColour(index, view); });
  }
  mergeSplitViewController()->setStyle(m_style);
  m_tabs->oneWayTextViewController()->setStyle(m_style);
}

void Keel2ViewController::load(const Keel2AttributedStringsProvider& texts,
                               const std::optional<QString>& path) {
  // A usage session covers what a window shows, not a view made off screen.
  if (window() != this) {
    if (Keel2KitTelemetryProxy* proxy = Keel2KitTelemetry::shared().proxy()) proxy->startSession(*this);
  }
  const SharedAttributedString left = texts.leftAttributedString();
  const SharedAttributedString right = texts.rightAttributedString();
  // A merge has its result in the middle; a comparison has no middle pane.
  const SharedAttributedString middle = texts.hasMiddleContent() ? texts.middleAttributedString() : nullptr;
  if (!texts.hasPreexistingConflictMarkers()) {
    fill(left, middle, right, path);
    return;
  }
  // The alert may be answered after this view has been destroyed; the weak pointer turns that
  // answer into nothing.
  QPointer<Keel2ViewController> self(this);
  QWidget* sheetWindow = isVisible() ? window() : nullptr;
  // The callback holds its own copies of the text handles and the path, not the `texts` reference,
  // which need not last until the answer. The button index is ignored, so every answer leads to
  // the fill.
  platform::ui::AlertPresenter::current().present(preexistingConflictMarkersAlert(path), sheetWindow,
                                                  [self, left, middle, right, path](int) {
                                                    if (self) self->fill(left, middle, right, path);
                                                  });
}

void Keel2ViewController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimised window's view has not gone away.
  if (event->spontaneous()) return;
  if (Keel2KitTelemetryProxy* proxy = Keel2KitTelemetry::shared().proxy()) proxy->endSession(*this);
}

void Keel2ViewController::loadSingleText(const platform::AttributedString& text) {
  m_tabs->showSingleText(text);
}

void Keel2ViewController::showBinary() { m_tabs->selectTab(OneTwoWayTabViewController::binary); }

MergeModel* Keel2ViewController::mergeModel() const {
  // The shared model is held weakly, so if its owner deletes it this falls back to the view's own
  // model.
  return m_mergeModel ? m_mergeModel.data() : m_ownMergeModel;
}

// Null goes back to the view's own model. The middle pane keeps the model it was given until the
// next fill, while choose uses the new one at once, so set it before loading.
void Keel2ViewController::setMergeModel(MergeModel* model) { m_mergeModel = model; }

// The steps depend on their order: the pane count is settled before any text goes in, the marks
// are built from the filled panes, and the selection is placed once the marks exist. A null
// `middle` means a comparison; `left` and `right` are dereferenced and must not be null.
void Keel2ViewController::fill(const SharedAttributedString& left, const SharedAttributedString& middle,
                               const SharedAttributedString& right, const std::optional<QString>& path) {
  refreshReferenceModels(path);
  // The first comparison keeps the view to two panes; a merge never does.
  if (!middle && !m_keepsTwoPanes) configureTwoPaneLayout(repositoryController(this) != nullptr);
  m_tabs->selectTab(OneTwoWayTabViewController::multiWay);
  setThreePanes(middle != nullptr);
  // The storage is changed inside the pane's replaceText, the same route the merged text takes
  // below.
  const auto show = [](MergeToolTextViewController& shown, const SharedAttributedString& text) {
    shown.replaceText([&] { shown.textView()->textStorage()->setAttributedString(*text); });
  };
  show(*pane(MergePane::left), left);
  if (middle) {
    // Shown first, so that the pane styles the text the load puts in.
    MergeModel* model = mergeModel();
    MergeToolTextViewController& merged = *pane(MergePane::middle);
    merged.setMergeModel(model);
    merged.replaceText([&] { model->load(left, *middle, right); });
  }
  show(*pane(MergePane::right), right);
  // As after an edit: the panes ask for their colours and marks.
  for (MergeToolTextViewController* pane : panes()) pane->textView()->didChangeText();
  if (middle) pane(MergePane::middle)->textView()->setEditable(true);
  MergePaneArray<MergeToolTextView*> views{};
  for (const MergePane each : kMergePanes)
    if (MergeToolTextViewController* shown = pane(each)) views[each] = shown->textView();
  // Word-level marks compare the two side texts, in a merge as well; the middle view is not
  // passed.
  m_miniDiffs = std::make_unique<StaticMiniDiffManager>(
      SideArray<MergeToolTextView*>{{views[MergePane::left], views[MergePane::right]}},
      views[MergePane::left]->drawsNewlinesIfCarriageReturnDetected());
  m_miniDiffs->update();
  // The subscription to the previous merge is dropped before its manager is destroyed, and a
  // comparison ends up with neither.
  m_sideSwitchSink = {};
  m_dynamicMiniDiffs.reset();
  if (middle) {
    m_dynamicMiniDiffs = std::make_unique<DynamicMiniDiffManager>(views);
    m_sideSwitchSink = m_dynamicMiniDiffs->segmentInvalidated().subscribe([this](const std::int64_t& index) {
      // A negative index names no segment, so there is nothing to redraw. For a real one, a
      // switched side alters the fill in several panes and the fades in the dividers, hence both
      // are refreshed.
      if (index < 0) return;
      for (MergeToolTextViewController* pane : panes()) pane->textView()->setNeedsDisplay(index);
      mergeSplitViewController()->invalidateDividerPaths();
    });
  }
  for (MergeToolTextViewController* pane : panes()) {
    pane->viewWillAppear();
    pane->textView()->setSelectedRange({0, 0});
  }
  if (middle) {
    // A merge opens at its first conflict.
    MergeToolTextViewController& merged = *pane(MergePane::middle);
    // The search starts from -1, one before the first index, so that a conflict in segment 0 can
    // be found.
    m_navigator.apply(
        merged, changeNavigation::nextConflict(
                    changeNavigation::Segments(&merged.textView()->textStorage()->attributedString()), -1));
  } else if (m_delegate && m_delegate->takeOpensAtLastChange()) {
    // The delegate is asked about this for a comparison alone; a merge has already taken the
    // branch above.
    MergeToolTextViewController& last = *pane(MergePane::right);
    m_navigator.apply(last, changeNavigation::lastChange(changeNavigation::Segments(
                                &last.textView()->textStorage()->attributedString())));
  } else {
    MergeToolTextViewController& first = *pane(MergePane::right);
    m_navigator.apply(
        first,
        changeNavigation::nextChange(
            changeNavigation::Segments(&first.textView()->textStorage()->attributedString()), -1, true));
  }
  updateScrollPositions(false);
  // Told last, when the texts, marks, selection and scroll positions are all in place.
  if (middle && m_delegate) m_delegate->didOpenMergeTool();
}

// Takes the left pane's right edge and the right pane's left edge: a left pane at x 0 and 300
// wide, followed by a 20 wide strip, gives 300 and 320. In a merge the middle pane lies between
// the two values.
void Keel2ViewController::alignHeader() {
  const QWidget* left = pane(MergePane::left)->textView();
  const QWidget* right = pane(MergePane::right)->textView();
  m_header->alignWithPanes(
      {left->mapTo(this, QPoint(left->width(), 0)).x(), right->mapTo(this, QPoint(0, 0)).x()});
}

void Keel2ViewController::configureTwoPaneLayout(bool movesReferenceButton) {
  // Makes later comparisons skip this set-up in fill.
  m_keepsTwoPanes = true;
  setThreePanes(false);
  m_header->middleStack()->hide();
  m_references.useTwoPaneButtons(movesReferenceButton);
}

bool Keel2ViewController::eventFilter(QObject* watched, QEvent* event) {
  MergeToolTextViewController* pane = paneOf(watched);
  if (!pane) return QWidget::eventFilter(watched, event);
  // Viewport and scroll bar events go no further than the scroll driver update; keys and geometry
  // are handled for the text view itself, so one resize is not processed again for its children.
  const bool isPaneView = watched == pane->textView();
  updateScrollDriver(*event, *pane);
  // The driver is updated first, so a step made by this key already scrolls from the pane that
  // received it. A key the navigator handles stops here and never reaches the text view.
  if (isPaneView && event->type() == QEvent::KeyPress &&
      m_navigator.handleKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (isPaneView && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    alignHeader();
    // A move shifts the heading edges alone, while a resize can also change the scroll ranges.
    if (event->type() == QEvent::Resize) refreshScrollPositions();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Choose actions ---------------------------------------------------------

bool Keel2ViewController::validateChooseAction(ChooseAction action) const {
  // Actions on all segments need no selection, so they are enabled without looking at the middle
  // pane; choose itself does nothing when there is none.
  if (action.scope == ChooseAction::Scope::all) return true;
  const MergeToolTextViewController* middle = pane(MergePane::middle);
  return middle && middle->textView()->selectedChangeSegment();
}

void Keel2ViewController::choose(ChooseAction action) {
  MergeToolTextViewController* middle = pane(MergePane::middle);
  if (!middle) return;
  MergeToolTextView* view = middle->textView();
  const bool all = action.scope == ChooseAction::Scope::all;
  if (!all && !view->selectedChangeSegment()) return;
  // Read before the model edits the text, because the edit can move the selection.
  const std::int64_t saved = view->selectedEntryIndex();
  // When the model makes no choice, focus, sides and selection stay as they were.
  if (!mergeModel()->choose(action, saved)) return;
  // Choose All From Right leaves the focus where it is.
  if (action != ChooseAction::allFromRight && view->window()->isVisible()) view->setFocus();
  if (!all) return;
  if (m_dynamicMiniDiffs) {
    m_dynamicMiniDiffs->assignSideToAllSegments(action.side);
  }
  // The range is looked up again by index, as the edit may have changed the lengths of earlier
  // segments: one that began at 40 begins at 55 if the text before it grew by 15. If the index has
  // no range any more, the selection is left alone.
  if (const auto range = rangeOfSegmentIndex(view->textStorage()->attributedString(), saved)) {
    view->setSelectedRange(*range);
  }
}

}  // namespace vantry
