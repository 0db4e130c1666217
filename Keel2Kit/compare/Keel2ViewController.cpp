#include "Keel2Kit/compare/Keel2ViewController.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/CommitFullView.h"
#include "GitKit/historyview/ConflictSummaryView.h"
#include "GitKit/historyview/ConflictSummaryViewController.h"
#include "GitKit/historyview/FileInReferenceButtonHostingView.h"
#include "GitKit/historyview/FileInReferenceButtonModel.h"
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
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/compare/SideDeltaType.h"
#include "Keel2Kit/compare/StaticMiniDiffManager.h"
#include "Keel2Kit/model/MergedResult.h"
#include "Keel2Kit/model/PaneIndex.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/controls/Popover.h"
#include "platform/ui/document/WindowController.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>

namespace vantry {

Keel2ViewController::Keel2ViewController(QWidget* parent)
    : QWidget(parent),
      m_tabs(new OneTwoWayTabViewController(this)),
      m_header(new Keel2HeaderViewController(this)),
      m_deltaTypeLabel(new QLabel),
      m_referenceModels{
          {std::make_shared<FileInReferenceButtonModel>(FileInReferenceButtonModel::ButtonType::ours),
           std::make_shared<FileInReferenceButtonModel>(FileInReferenceButtonModel::ButtonType::theirs)}} {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_header);
  layout->addWidget(m_tabs);
  m_deltaTypeLabel->setObjectName(QStringLiteral("DeltaTypeLabel"));
  m_deltaTypeLabel->setTextFormat(Qt::PlainText);
  m_deltaTypeLabel->hide();
  // First of the right heading's trailing end, after its stretch.
  m_header->heading(Side::right)->addWidget(m_deltaTypeLabel);
  for (const Side side : kSides) {
    m_referenceButtons[side] = new FileInReferenceButtonHostingView(m_referenceModels[side]);
    placeReferenceButton(side, side, true);
    // The button shows once it is given its model.
    m_referenceButtons[side]->setModel(m_referenceModels[side]);
  }
  connect(m_tabs, &OneTwoWayTabViewController::selectedTabChanged, this,
          [this](OneTwoWayTabViewController::Tab tab) {
            m_header->swapStack()->setVisible(tab != OneTwoWayTabViewController::oneWay);
            placeRightReferenceButton(tab);
            alignHeader();
          });
  for (const Side side : kSides) configurePane(*pane(mergePane(side)));
  pane(MergePane::left)->setFilenameSide(Side::left);
  // The change map beside the scroll bar is the right pane's alone, shown
  // while every pane has a change of its own.
  MergeToolScroller* changeMap = pane(MergePane::right)->scroller();
  changeMap->setPanesHaveDistinctChanges([this] {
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
  m_hud = new Keel2HUDView(this);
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
  for (const auto& [name, action] : chooses) {
    add(
        name, [this, action = action](const platform::ui::Command&) { choose(action); },
        [this, action = action](const platform::ui::Command&, platform::ui::CommandItemState& state) {
          state.enabled = validateChooseAction(action);
        });
  }
}

Keel2ViewController::~Keel2ViewController() {
  // The panes go before this view; their events must not reach it on the way.
  for (MergeToolTextViewController* pane : panes()) watchPane(*pane, false);
}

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

void Keel2ViewController::setWindowController(platform::ui::WindowController* controller) {
  m_windowController = controller;
  linkWindowController(this, controller);
  for (MergeToolTextViewController* each : panes()) each->setWindowController(controller);
  m_tabs->oneWayTextViewController()->setWindowController(controller);
}

void Keel2ViewController::configurePane(MergeToolTextViewController& pane) {
  pane.setWindowController(m_windowController);
  // The headings follow the panes' edges as the divider or the view moves
  // them; presses and keys choose the pane that drives.
  watchPane(pane, true);
  pane.setSyntaxStyler(comparePaneSyntaxStyler(ThemeManager::shared(), [this] { return m_dark; }));
  pane.scrollView()->setWheelForward([this](QWheelEvent* event) { scrollWheel(event); });
  pane.textView()->setRevealRoute(
      [this](MergeToolTextView& view, const std::function<void()>& scroll) { reveal(view, scroll); });
  // Only the right pane shows its scroll bar; the others' text runs up to
  // the strip on their right.
  pane.scroller()->setMiniControlSize(&pane != this->pane(MergePane::right));
  connect(pane.textView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &Keel2ViewController::paneDidScroll);
  MergeToolTextView* view = pane.textView();
  view->layoutManager().setSegmentFillColor(
      [view, this](std::int64_t index) { return segmentBackgroundColour(index, view); });
  // A carriage return in either side pane labels the line endings of every pane.
  view->layoutManager().setDrawsNewlines([this] {
    return std::any_of(kSides.begin(), kSides.end(), [this](Side side) {
      const MergeToolTextView* sideView = this->pane(mergePane(side))->textView();
      return sideView->drawsNewlinesIfCarriageReturnDetected() && sideView->carriageReturnDetected();
    });
  });
}

QColor Keel2ViewController::segmentBackgroundColour(std::int64_t segmentIndex,
                                                    const MergeToolTextView* view) const {
  const auto type = segmentTypeOfSegmentIndex(
      pane(MergePane::left)->textView()->textStorage()->attributedString(), segmentIndex);
  if (m_dynamicMiniDiffs) {
    for (const Side side : kSides) {
      if (view != pane(mergePane(side))->textView()) continue;
      const std::optional<Side> taken = m_dynamicMiniDiffs->side(segmentIndex);
      if (taken && *taken != side) return m_style.textBackground;
    }
  }
  return m_style.shadesOf(type.value_or(SegmentType::context)).faintFillColor;
}

void Keel2ViewController::setThreePanes(bool three) {
  MergeSplitViewController* split = mergeSplitViewController();
  if (three == (split->textViewController(MergePane::middle) != nullptr)) return;
  if (!three) {
    MergeToolTextViewController* middle = pane(MergePane::middle);
    watchPane(*middle, false);
    middle->textView()->setRevealRoute({});
    if (m_overridingDriver == pane(MergePane::middle)) m_overridingDriver = nullptr;
  }
  split->setThreePanes(three);
  if (!three) {
    split->divider(Side::left)->setLinkGradient({}, Side::left);
    return;
  }
  configurePane(*pane(MergePane::middle));
  const auto fade = [this](std::int64_t index, Side link) { return choiceGradient(index, link); };
  for (const Side side : kSides) split->divider(side)->setLinkGradient(fade, side);
}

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

// The platform's small system font against its regular one.
constexpr qreal kSmallFontScale = 0.85;
// The commit card of a summary popover scrolls inside this size, the size
// of the reference buttons' own card.
constexpr QSize kCommitCardSize(420, 360);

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
  return strip->mapTo(this, QPointF(strip->width() / 2.0, 0)).x();
}

void Keel2ViewController::setAppearance(bool dark) {
  // This view's own: another window may be in the other appearance.
  m_dark = dark;
  m_style = comparePaneStyle(dark, ThemeManager::shared().theme(dark));
  std::vector<MergeToolTextViewController*> all = panes();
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
  QPointer<Keel2ViewController> self(this);
  QWidget* sheetWindow = isVisible() ? window() : nullptr;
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

void Keel2ViewController::updateDeltaTypeLabel(std::optional<DeltaType> type) {
  m_deltaTypeLabel->clear();
  m_deltaTypeLabel->hide();
  QFont small = QApplication::font();
  if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * kSmallFontScale);
  m_deltaTypeLabel->setFont(small);
  m_header->swapStack()->setVisible(m_tabs->selectedTab() != OneTwoWayTabViewController::oneWay);
  if (type != DeltaType::added && type != DeltaType::deleted) return;
  const bool added = type == DeltaType::added;
  // Short: the file was added or removed by the changeset shown.
  m_deltaTypeLabel->setText(added ? platform::ui::L("compare.heading.added", "added")
                                  : platform::ui::L("compare.heading.deleted", "deleted"));
  QPalette palette = m_deltaTypeLabel->palette();
  palette.setColor(QPalette::WindowText,
                   platform::ui::SystemColors::color(added ? platform::ui::SystemColor::systemBlue
                                                           : platform::ui::SystemColor::systemPink));
  m_deltaTypeLabel->setPalette(palette);
  m_deltaTypeLabel->show();
  m_header->swapStack()->hide();
}

MergeModel* Keel2ViewController::mergeModel() const {
  return m_mergeModel ? m_mergeModel.data() : m_ownMergeModel;
}

void Keel2ViewController::setMergeModel(MergeModel* model) { m_mergeModel = model; }

void Keel2ViewController::fill(const SharedAttributedString& left, const SharedAttributedString& middle,
                               const SharedAttributedString& right, const std::optional<QString>& path) {
  refreshReferenceModels(path);
  // The first comparison keeps the view to two panes; a merge never does.
  if (!middle && !m_keepsTwoPanes) configureTwoPaneLayout(repositoryController(this) != nullptr);
  m_tabs->selectTab(OneTwoWayTabViewController::multiWay);
  setThreePanes(middle != nullptr);
  pane(MergePane::left)->textView()->textStorage()->setAttributedString(*left);
  if (middle) {
    // Shown first, so that the pane styles the text the load puts in.
    MergeModel* model = mergeModel();
    pane(MergePane::middle)->setMergeModel(model);
    model->load(left, *middle, right);
  }
  pane(MergePane::right)->textView()->textStorage()->setAttributedString(*right);
  // As after an edit: the panes ask for their colours and marks.
  for (MergeToolTextViewController* pane : panes()) pane->textView()->didChangeText();
  if (middle) pane(MergePane::middle)->textView()->setEditable(true);
  MergePaneArray<MergeToolTextView*> views{};
  for (const MergePane each : kMergePanes)
    if (MergeToolTextViewController* shown = pane(each)) views[each] = shown->textView();
  m_miniDiffs = std::make_unique<StaticMiniDiffManager>(
      SideArray<MergeToolTextView*>{{views[MergePane::left], views[MergePane::right]}},
      views[MergePane::left]->drawsNewlinesIfCarriageReturnDetected());
  m_miniDiffs->update();
  m_sideSwitchSink = {};
  m_dynamicMiniDiffs.reset();
  if (middle) {
    m_dynamicMiniDiffs = std::make_unique<DynamicMiniDiffManager>(views);
    m_sideSwitchSink = m_dynamicMiniDiffs->segmentInvalidated().subscribe([this](const std::int64_t& index) {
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
    apply(merged, changeNavigation::nextConflict(
                      changeNavigation::Segments(&merged.textView()->textStorage()->attributedString()), -1));
  } else if (m_delegate && m_delegate->takeOpensAtLastChange()) {
    MergeToolTextViewController& last = *pane(MergePane::right);
    apply(last, changeNavigation::lastChange(
                    changeNavigation::Segments(&last.textView()->textStorage()->attributedString())));
  } else {
    MergeToolTextViewController& first = *pane(MergePane::right);
    apply(first,
          changeNavigation::nextChange(
              changeNavigation::Segments(&first.textView()->textStorage()->attributedString()), -1, true));
  }
  updateScrollPositions(false);
  if (middle && m_delegate) m_delegate->didOpenMergeTool();
}

Keel2ViewController::ScrollDriver Keel2ViewController::scrollDriver() const {
  MergeToolTextViewController* left = pane(MergePane::left);
  MergeToolTextViewController* middle = pane(MergePane::middle);
  MergeToolTextViewController* right = pane(MergePane::right);
  const std::vector<MergeToolTextViewController*> all = panes();
  for (MergeToolTextViewController* pane : all) pane->updateContentInsets();
  if (m_tabs->selectedTab() == OneTwoWayTabViewController::oneWay) return {};
  if (std::find(all.begin(), all.end(), m_overridingDriver) != all.end()) {
    ScrollDriver drive{m_overridingDriver, {}};
    for (MergeToolTextViewController* pane : all) {
      if (pane != m_overridingDriver) drive.followers.push_back(pane);
    }
    return drive;
  }
  // Dragged without its press seen: the right pane drives the left alone.
  if (right->scroller()->isMouseDown()) return {right, {left}};
  if (middle) {
    const MergeToolTextView* view = middle->textView();
    if (view->documentHeight() > view->viewport()->height()) return {middle, {left, right}};
  }
  if (left->scrollMetrics().textHeight > right->scrollMetrics().textHeight) return {left, {right}};
  return {right, {left}};
}

double Keel2ViewController::maximumPaneHeightDifference() const {
  const double left = pane(MergePane::left)->scrollMetrics().textHeight;
  const double right = pane(MergePane::right)->scrollMetrics().textHeight;
  // Two panes and no middle: the difference to an absent middle pane.
  const MergeToolTextViewController* merged = pane(MergePane::middle);
  const double middle = merged ? merged->scrollMetrics().textHeight : 0;
  return std::max(std::abs(middle - left), std::abs(middle - right));
}

void Keel2ViewController::updateScrollPositions(bool force) {
  if (m_isUpdatingScrollPositions) return;
  m_isUpdatingScrollPositions = true;
  const ScrollDriver drive = scrollDriver();
  const bool optionHeld = platform::ui::isOptionHeld(platform::ui::currentModifiers());
  if (drive.driver && (force || !optionHeld)) {
    const scrollAnchoring::ScrollAnchor anchor = drive.driver->scrollAnchor();
    const double difference = maximumPaneHeightDifference();
    for (MergeToolTextViewController* follower : drive.followers) follower->follow(anchor, difference);
  }
  mergeSplitViewController()->invalidateDividerPaths();
  m_isUpdatingScrollPositions = false;
}

void Keel2ViewController::paneDidScroll() { updateScrollPositions(false); }

void Keel2ViewController::refreshScrollPositions() {
  // Now, and once more when the resize has been laid out.
  updateScrollPositions(false);
  QTimer::singleShot(0, this, [self = QPointer<Keel2ViewController>(this)] {
    if (self) self->updateScrollPositions(false);
  });
}

void Keel2ViewController::alignHeader() {
  const QWidget* left = pane(MergePane::left)->textView();
  const QWidget* right = pane(MergePane::right)->textView();
  m_header->alignWithPanes(
      {left->mapTo(this, QPoint(left->width(), 0)).x(), right->mapTo(this, QPoint(0, 0)).x()});
}

void Keel2ViewController::placeReferenceButton(Side side, Side heading, bool leading) {
  FileInReferenceButtonHostingView* button = m_referenceButtons[side];
  for (const Side each : kSides) m_header->heading(each)->removeWidget(button);
  QHBoxLayout* row = m_header->heading(heading);
  leading ? row->insertWidget(0, button) : row->addWidget(button);
  // Moving to another heading's host hides the button until shown again.
  button->setVisible(!m_isReferenceButtonHidden[side]);
}

void Keel2ViewController::placeRightReferenceButton(OneTwoWayTabViewController::Tab tab) {
  // One text or the binary notice has no right heading of its own.
  if (tab == OneTwoWayTabViewController::multiWay) {
    placeReferenceButton(Side::right, Side::right, true);
  } else {
    placeReferenceButton(Side::right, Side::left, false);
  }
}

void Keel2ViewController::setReferenceButtonHidden(Side side, bool hidden) {
  m_isReferenceButtonHidden[side] = hidden;
  m_referenceButtons[side]->setVisible(!hidden);
}

void Keel2ViewController::configureTwoPaneLayout(bool movesReferenceButton) {
  m_keepsTwoPanes = true;
  setThreePanes(false);
  m_header->middleStack()->hide();
  if (movesReferenceButton) placeReferenceButton(Side::left, Side::left, false);
  m_referenceModels[Side::left]->setButtonType(FileInReferenceButtonModel::ButtonType::a);
  m_referenceModels[Side::right]->setButtonType(FileInReferenceButtonModel::ButtonType::b);
}

bool Keel2ViewController::isMerge() const { return m_delegate && m_delegate->isMerge(); }

std::optional<QString> Keel2ViewController::relativePath() const {
  if (m_relativePath) return m_relativePath;
  const ChangesetContext* context = changesetContext(this);
  if (!context) return std::nullopt;
  const QStringList paths = context->selectedRelativePaths().value(DiffContext::commit);
  if (paths.isEmpty()) return std::nullopt;
  return paths.front();
}

void Keel2ViewController::refreshReferenceModels(const std::optional<QString>& path) {
  m_relativePath = path;
  const std::optional<QString> shown = relativePath();
  const ChangesetContext* context = changesetContext(this);
  const SideArray<std::optional<Changeset>> changesets{{context ? context->firstChangeset() : std::nullopt,
                                                        context ? context->secondChangeset() : std::nullopt}};
  m_referenceLoad.start(
      [changesets, shown] {
        SideArray<DeltaType> types{};
        for (const Side side : kSides)
          types[side] = shown ? sideDeltaType(changesets[side], *shown) : DeltaType::deleted;
        return types;
      },
      [this, changesets](const SideArray<DeltaType>& types) {
        const std::shared_ptr<RepositoryController> controller = repositoryController(this);
        for (const Side side : kSides) {
          // The side written last makes the button look again with the
          // controller in place.
          FileInReferenceButtonModel& model = *m_referenceModels[side];
          model.setChangeset(changesets[side]);
          model.setDeltaType(types[side]);
          model.setRepositoryController(controller);
          model.setRefType(CommitInspectorSummaryViewModel::RefType::normal);
        }
        Q_EMIT referenceModelsDidRefresh();
      });
}

std::unique_ptr<ConflictSummaryViewController> Keel2ViewController::makeLeftCommitSummary() const {
  const std::optional<QString> path = relativePath();
  if (!path) return nullptr;
  auto summary = std::make_unique<ConflictSummaryViewController>();
  // The box finds the repository where this view does.
  if (m_windowController) linkWindowController(summary.get(), m_windowController);
  if (isMerge()) {
    summary->setReferenceAndRelativePath(
        ConflictSummaryViewController::ReferenceAndRelativePath{ConflictSummaryReference::mine, *path});
    return summary;
  }
  const ChangesetContext* context = changesetContext(this);
  const std::optional<Changeset> first = context ? context->firstChangeset() : std::nullopt;
  if (!first || !first->isCommitOrStash()) return nullptr;
  summary->setCommitAndRelativePath(
      ConflictSummaryViewController::CommitAndRelativePath{*first->commit(), *path});
  return summary;
}

void Keel2ViewController::presentSummary(QWidget* content, QAbstractButton& anchor) {
  auto* popover = new platform::ui::Popover(content, &anchor);
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->showRelativeTo(anchor.rect(), &anchor, platform::ui::Popover::Edge::bottom);
}

void Keel2ViewController::showLeftCommitSummary(QObject* sender) {
  auto* button = qobject_cast<QAbstractButton*>(sender);
  if (!button) return;
  std::unique_ptr<ConflictSummaryViewController> summary = makeLeftCommitSummary();
  if (!summary) return;
  // The popover is the box's frame: the box draws nothing of its own.
  summary->setBackgroundColour(Qt::transparent);
  summary->backgroundView()->setBorderWidth(0);
  summary->backgroundView()->setColors(Qt::transparent, Qt::transparent);
  presentSummary(summary.release(), *button);
}

void Keel2ViewController::showRightCommitSummary(QObject* sender) {
  auto* button = qobject_cast<QAbstractButton*>(sender);
  if (!button) return;
  const std::optional<QString> path = relativePath();
  if (!path) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  const std::shared_ptr<ConflictStatus> conflicts = controller ? controller->conflictStatus() : nullptr;
  if (!conflicts) return;
  const ChangesetContext* context = changesetContext(this);
  const std::optional<Changeset> second = context ? context->secondChangeset() : std::nullopt;
  const std::optional<DeltaType> theirs =
      isMerge() ? std::optional(deltaType(conflicts->state().theirStatus(*path))) : std::nullopt;
  const QPointer<QAbstractButton> anchor(button);
  m_rightSummaryLoad.start(
      [second, theirs, path = *path] { return theirs ? *theirs : sideDeltaType(second, path); },
      [this, anchor, second, controller](DeltaType type) {
        if (!anchor) return;
        auto* model = new CommitInspectorSummaryViewModel;
        model->setChangeset(second);
        model->setRefType(CommitInspectorSummaryViewModel::RefType::normal);
        model->setRepositoryController(controller);
        model->setDeltaType(type);
        auto* card = new CommitFullView(model);
        // The card's model lives as long as the card.
        model->setParent(card);
        card->setMinimumSize(kCommitCardSize);
        presentSummary(card, *anchor);
      });
}

void Keel2ViewController::scrollWheel(QWheelEvent* event) {
  const ScrollDriver drive = scrollDriver();
  if (!drive.driver) return;
  drive.driver->scrollView()->driveScrollWheel(event);
}

bool Keel2ViewController::wraps(bool option) const {
  return option || !m_delegate || m_delegate->isMerge() || !m_delegate->changesFilesAtEnds();
}

void Keel2ViewController::nextChange(bool option) {
  MergeToolTextViewController* driver = scrollDriver().driver;
  if (!driver) {
    if (!option)
      apply(*pane(MergePane::left),
            {std::nullopt, changeNavigation::Loop::none, changeNavigation::FileChange::next});
    return;
  }
  MergeToolTextView* view = driver->textView();
  apply(*driver,
        changeNavigation::nextChange(changeNavigation::Segments(&view->textStorage()->attributedString()),
                                     view->selectedEntryIndex(), wraps(option)));
}

void Keel2ViewController::previousChange(bool option) {
  MergeToolTextViewController* driver = scrollDriver().driver;
  if (!driver) {
    if (!option)
      apply(*pane(MergePane::left),
            {std::nullopt, changeNavigation::Loop::none, changeNavigation::FileChange::previous});
    return;
  }
  MergeToolTextView* view = driver->textView();
  apply(*driver,
        changeNavigation::previousChange(changeNavigation::Segments(&view->textStorage()->attributedString()),
                                         view->selectedEntryIndex(), wraps(option)));
}

void Keel2ViewController::nextConflict() {
  MergeToolTextViewController* middle = pane(MergePane::middle);
  if (!middle) return;
  MergeToolTextView* view = middle->textView();
  apply(*middle,
        changeNavigation::nextConflict(changeNavigation::Segments(&view->textStorage()->attributedString()),
                                       view->selectedEntryIndex()));
}

void Keel2ViewController::previousConflict() {
  MergeToolTextViewController* middle = pane(MergePane::middle);
  if (!middle) return;
  MergeToolTextView* view = middle->textView();
  apply(*middle, changeNavigation::previousConflict(
                     changeNavigation::Segments(&view->textStorage()->attributedString()),
                     view->selectedEntryIndex()));
}

void Keel2ViewController::apply(MergeToolTextViewController& pane, const changeNavigation::Step& step) {
  if (step.loop != changeNavigation::Loop::none) {
    m_hud->state().show(step.loop == changeNavigation::Loop::toTop ? HUDState::Type::loopToTop
                                                                   : HUDState::Type::loopToBottom);
    Q_EMIT didLoop(step.loop);
  }
  if (step.fileChange != changeNavigation::FileChange::none) {
    // After the step has returned, and only while the host is still there.
    QPointer<Keel2ViewController> self(this);
    const bool next = step.fileChange == changeNavigation::FileChange::next;
    QTimer::singleShot(0, this, [self, next] {
      if (!self || !self->m_delegate) return;
      next ? self->m_delegate->goToNextFile() : self->m_delegate->goToPreviousFile();
    });
  }
  if (!step.selected) return;
  MergeToolTextView* view = pane.textView();
  const std::optional<platform::TextRange> run =
      rangeOfSegmentIndex(view->textStorage()->attributedString(), *step.selected);
  if (!run) return;
  if (view->isEditable()) {
    view->setSelectedRange({std::max<qsizetype>(run->end() - 1, 0), 0});
  } else {
    mergeSplitViewController()->applySelectedEntry(*step.selected);
  }
  view->scrollRangeToVisible(*run);
}

void Keel2ViewController::reveal(MergeToolTextView& view, const std::function<void()>& scroll) {
  MergeToolTextViewController* revealing = paneOf(&view);
  const bool setsDriver = m_overridingDriver == nullptr && revealing;
  if (setsDriver) m_overridingDriver = revealing;
  scroll();
  updateScrollPositions(true);
  if (setsDriver) m_overridingDriver = nullptr;
}

void Keel2ViewController::updateScrollDriver(const QEvent& event, MergeToolTextViewController& pane) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton) m_overridingDriver = &pane;
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton) m_overridingDriver = nullptr;
      break;
    case QEvent::KeyPress:
      // A key scrolls the pane it reaches (typing, paging, moving the
      // caret), read-only or not; the others follow it.
      m_overridingDriver = &pane;
      break;
    default:
      break;
  }
}

bool Keel2ViewController::handleKey(QKeyEvent* event) {
  const bool down = event->key() == Qt::Key_Down;
  if (!down && event->key() != Qt::Key_Up) return false;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::ControlModifier) {
    // The conflict steps; a comparison has none to step to, and the caret
    // does not jump to the end either.
    down ? nextConflict() : previousConflict();
    return true;
  }
  if (modifiers == Qt::AltModifier) {
    down ? nextChange(true) : previousChange(true);
    return true;
  }
  // Plain arrows step through the changes of a comparison and move the
  // caret in a merge.
  if (modifiers != Qt::NoModifier || !m_delegate || m_delegate->isMerge()) return false;
  down ? nextChange(false) : previousChange(false);
  return true;
}

bool Keel2ViewController::eventFilter(QObject* watched, QEvent* event) {
  MergeToolTextViewController* pane = paneOf(watched);
  if (!pane) return QWidget::eventFilter(watched, event);
  const bool isPaneView = watched == pane->textView();
  updateScrollDriver(*event, *pane);
  if (isPaneView && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (isPaneView && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    alignHeader();
    if (event->type() == QEvent::Resize) refreshScrollPositions();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Choose actions ---------------------------------------------------------

bool Keel2ViewController::validateChooseAction(ChooseAction action) const {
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
  const std::int64_t saved = view->selectedEntryIndex();
  if (!mergeModel()->choose(action, saved)) return;
  // Choose All From Right leaves the focus where it is.
  if (action != ChooseAction::allFromRight && view->window()->isVisible()) view->setFocus();
  if (!all) return;
  if (m_dynamicMiniDiffs) {
    m_dynamicMiniDiffs->assignSideToAllSegments(action.side);
  }
  if (const auto range = rangeOfSegmentIndex(view->textStorage()->attributedString(), saved)) {
    view->setSelectedRange(*range);
  }
}

}  // namespace vantry
