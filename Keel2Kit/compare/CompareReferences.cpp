/*
 * Fills the headings above the compare panes with a revision button for each side and a marker for
 * added or deleted files, and opens commit summaries from them. A refresh takes the changesets
 * from the window's context, works out each side's change in the background and then writes the
 * button models on the main thread. The remembered path is shared by the refresh and the
 * summaries, so they speak of the same file. Button placement and hiding are kept apart, so that a
 * hidden button stays hidden when it moves.
 */
#include "Keel2Kit/compare/CompareReferences.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/summary/CommitFullView.h"
#include "GitKit/historyview/summary/ConflictSummaryView.h"
#include "GitKit/historyview/summary/ConflictSummaryViewController.h"
#include "GitKit/historyview/summary/FileInReferenceButtonHostingView.h"
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/compare/SideDeltaType.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"
#include "platform/ui/document/WindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace vantry {

namespace {

// The platform's small system font against its regular one.
constexpr qreal kSmallFontScale = 0.85;
// The commit card of a summary popover scrolls inside this size, the size
// of the reference buttons' own card.
constexpr QSize kCommitCardSize(420, 360);

// The popover deletes itself when it closes, so callers give up the content and keep no pointer to
// it.
void presentSummary(QWidget* content, QAbstractButton& anchor) {
  auto* popover = new platform::ui::Popover(content, &anchor);
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->showRelativeTo(anchor.rect(), &anchor, platform::ui::Popover::Edge::bottom);
}

}  // namespace

CompareReferences::CompareReferences(Keel2ViewController& view, Keel2HeaderViewController& header)
    : m_view(view),
      m_header(header),
      m_deltaTypeLabel(new QLabel),
      m_models{
          {std::make_shared<FileInReferenceButtonModel>(FileInReferenceButtonModel::ButtonType::ours),
           std::make_shared<FileInReferenceButtonModel>(FileInReferenceButtonModel::ButtonType::theirs)}} {
  m_deltaTypeLabel->setObjectName(QStringLiteral("DeltaTypeLabel"));
  m_deltaTypeLabel->setTextFormat(Qt::PlainText);
  m_deltaTypeLabel->hide();
  // First of the right heading's trailing end, after its stretch.
  m_header.heading(Side::right)->addWidget(m_deltaTypeLabel);
  for (const Side side : kSides) {
    m_buttons[side] = new FileInReferenceButtonHostingView(m_models[side]);
    placeButton(side, side, true);
    // The button shows once it is given its model.
    m_buttons[side]->setModel(m_models[side]);
  }
}

// Moves a button within or between the headings; it is the one place that puts buttons into a row.
void CompareReferences::placeButton(Side side, Side heading, bool leading) {
  FileInReferenceButtonHostingView* button = m_buttons[side];
  // The button may be in either row, so it is taken out of both before it is added again.
  for (const Side each : kSides) m_header.heading(each)->removeWidget(button);
  QHBoxLayout* row = m_header.heading(heading);
  // Index 0 comes before the heading's stretch, while appending lands after everything already in
  // the row.
  leading ? row->insertWidget(0, button) : row->addWidget(button);
  // Moving to another heading's host hides the button until shown again.
  button->setVisible(!m_isButtonHidden[side]);
}

void CompareReferences::selectedTabDidChange(OneTwoWayTabViewController::Tab tab) {
  m_header.swapStack()->setVisible(tab != OneTwoWayTabViewController::oneWay);
  // One text or the binary notice has no right heading of its own.
  if (tab == OneTwoWayTabViewController::multiWay) {
    placeButton(Side::right, Side::right, true);
  } else {
    // Appended last, so a left button that was moved to the trailing end earlier keeps its place
    // before this one.
    placeButton(Side::right, Side::left, false);
  }
}

void CompareReferences::setButtonHidden(Side side, bool hidden) {
  // Remembered because placeButton sets the visibility again from this flag after every move.
  m_isButtonHidden[side] = hidden;
  m_buttons[side]->setVisible(!hidden);
}

void CompareReferences::useTwoPaneButtons(bool movesReferenceButton) {
  // With the flag off the left button stays where it is and only the letters change.
  if (movesReferenceButton) placeButton(Side::left, Side::left, false);
  m_models[Side::left]->setButtonType(FileInReferenceButtonModel::ButtonType::a);
  m_models[Side::right]->setButtonType(FileInReferenceButtonModel::ButtonType::b);
}

void CompareReferences::updateDeltaTypeLabel(std::optional<DeltaType> type) {
  // Marker and swap button are first put into the state for an unmarked file, so the early return
  // below leaves nothing behind from the file shown before.
  m_deltaTypeLabel->clear();
  m_deltaTypeLabel->hide();
  QFont small = QApplication::font();
  // A font sized in pixels reports a point size of -1 and is left alone; one of 10 points becomes
  // 8.5.
  if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * kSmallFontScale);
  m_deltaTypeLabel->setFont(small);
  m_header.swapStack()->setVisible(m_view.oneTwoWayTabViewController()->selectedTab() !=
                                   OneTwoWayTabViewController::oneWay);
  // An empty type differs from both values, so it returns here as well.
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
  // Must follow the visibility set from the tab above, which would otherwise leave the swap button
  // beside the marker.
  m_header.swapStack()->hide();
}

// A view without a delegate counts as a plain comparison.
bool CompareReferences::isMerge() const {
  const Keel2ViewControllerDelegate* delegate = m_view.delegate();
  return delegate && delegate->isMerge();
}

std::optional<QString> CompareReferences::relativePath() const {
  // A refresh without a path clears this, and the look-up then falls through to the selection in
  // the window.
  if (m_relativePath) return m_relativePath;
  const ChangesetContext* context = changesetContext(&m_view);
  if (!context) return std::nullopt;
  const QStringList paths = context->selectedRelativePaths().value(DiffContext::commit);
  if (paths.isEmpty()) return std::nullopt;
  return paths.front();
}

void CompareReferences::refresh(const std::optional<QString>& path) {
  m_relativePath = path;
  const std::optional<QString> shown = relativePath();
  const ChangesetContext* context = changesetContext(&m_view);
  // Copied here on the main thread, so the background work touches neither the view nor its
  // context.
  const SideArray<std::optional<Changeset>> changesets{{context ? context->firstChangeset() : std::nullopt,
                                                        context ? context->secondChangeset() : std::nullopt}};
  m_load.start(
      [changesets, shown] {
        // The work uses only its captured copies; without a path both sides count as deleted and
        // no diff is read.
        SideArray<DeltaType> types{};
        for (const Side side : kSides)
          types[side] = shown ? sideDeltaType(changesets[side], *shown) : DeltaType::deleted;
        return types;
      },
      [this, changesets](const SideArray<DeltaType>& types) {
        // Looked up when the results arrive, so the models get the controller the window has then,
        // not the one it had at the start.
        const std::shared_ptr<RepositoryController> controller = repositoryController(&m_view);
        for (const Side side : kSides) {
          // The side written last makes the button look again with the
          // controller in place.
          FileInReferenceButtonModel& model = *m_models[side];
          model.setChangeset(changesets[side]);
          model.setDeltaType(types[side]);
          model.setRepositoryController(controller);
          model.setRefType(CommitInspectorSummaryViewModel::RefType::normal);
        }
        // Sent after the loop, so a listener finds both sides filled.
        Q_EMIT didRefresh();
      });
}

std::unique_ptr<ConflictSummaryViewController> CompareReferences::makeLeftCommitSummary() const {
  const std::optional<QString> path = relativePath();
  if (!path) return nullptr;
  auto summary = std::make_unique<ConflictSummaryViewController>();
  // The box finds the repository where the view does.
  if (platform::ui::WindowController* controller = m_view.windowController())
    linkWindowController(summary.get(), controller);
  // A merge names our side by reference and needs no changeset, so it is settled before the
  // context is asked.
  if (isMerge()) {
    summary->setReferenceAndRelativePath(
        ConflictSummaryViewController::ReferenceAndRelativePath{ConflictSummaryReference::mine, *path});
    return summary;
  }
  const ChangesetContext* context = changesetContext(&m_view);
  const std::optional<Changeset> first = context ? context->firstChangeset() : std::nullopt;
  // The commit is dereferenced below, which this test has to allow first; a changeset of another
  // kind gives no summary, and the box made above is freed on return.
  if (!first || !first->isCommitOrStash()) return nullptr;
  summary->setCommitAndRelativePath(
      ConflictSummaryViewController::CommitAndRelativePath{*first->commit(), *path});
  return summary;
}

void CompareReferences::showLeftCommitSummary(QObject* sender) {
  auto* button = qobject_cast<QAbstractButton*>(sender);
  // A sender that is no button, or null, gives no anchor and opens nothing.
  if (!button) return;
  std::unique_ptr<ConflictSummaryViewController> summary = makeLeftCommitSummary();
  if (!summary) return;
  // The popover is the box's frame: the box draws nothing of its own.
  summary->setBackgroundColour(Qt::transparent);
  summary->backgroundView()->setBorderWidth(0);
  summary->backgroundView()->setColors(Qt::transparent, Qt::transparent);
  // Ownership passes to the popover here, after the last return that could drop the box.
  presentSummary(summary.release(), *button);
}

void CompareReferences::showRightCommitSummary(QObject* sender) {
  auto* button = qobject_cast<QAbstractButton*>(sender);
  if (!button) return;
  const std::optional<QString> path = relativePath();
  if (!path) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController(&m_view);
  // The tracker is required outside a merge too, although its state is read only in one.
  const std::shared_ptr<ConflictStatus> conflicts = controller ? controller->conflictStatus() : nullptr;
  if (!conflicts) return;
  const ChangesetContext* context = changesetContext(&m_view);
  const std::optional<Changeset> second = context ? context->secondChangeset() : std::nullopt;
  // Their status is read now, on the main thread, so in a merge the background work merely hands
  // it back; otherwise that work derives the change from the second changeset.
  const std::optional<DeltaType> theirs =
      isMerge() ? std::optional(deltaType(conflicts->state().theirStatus(*path))) : std::nullopt;
  // The button can be destroyed while the load runs, so it is held by a pointer that turns null
  // and is tested before the card is built.
  const QPointer<QAbstractButton> anchor(button);
  // A loader apart from the one refresh uses, so opening a card does not replace a refresh under
  // way. The captured controller stays alive until the card's model has it.
  m_rightSummaryLoad.start(
      [second, theirs, path = *path] { return theirs ? *theirs : sideDeltaType(second, path); },
      [anchor, second, controller](DeltaType type) {
        if (!anchor) return;
        // Made without a parent because the card needs it first; nothing returns between here and
        // the line that gives it to the card.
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

}  // namespace vantry
