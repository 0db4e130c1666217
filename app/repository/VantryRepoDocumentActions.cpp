// The conflict actions of the repository document and their menu items.
#include "GitKit/document/RepositoryWindow.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ResolvedFileBadge.h"
#include "app/repository/VantryRepoDocument.h"
#include "handoff/UniversalLink.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentController.h"

namespace vantry {

using platform::ui::L;

namespace {

// A resolution the list cannot make again by itself: the merge tool's
// (neither or both sides were chosen), or one made outside the list.
}  // namespace

// The `validate` callback is shared by the commands whose title or enabled state depends on the
// conflict list or the diff tool. Commands added without it are not checked by `validateCommand`;
// their handlers do nothing when there is nothing to act on.
void VantryRepoDocument::addCommands() {
  const auto validate = [this](const platform::ui::Command& command, platform::ui::CommandItemState& state) {
    validateCommand(command.name, state);
  };
  // A string value names the file to open, so a caller can ask for a file other than the selected
  // one. A command without a string falls back to the list's selection.
  add(kOpenMergeToolCommand, [this](const platform::ui::Command& command) {
    if (command.value.typeId() == QMetaType::QString)
      openMergeTool(command.value.toString());
    else
      openSelectedFileInMergeTool();
  });
  add(
      kToggleOursSelectionCommand, [this](const platform::ui::Command&) { toggleOursSelection(); }, validate);
  add(
      kToggleTheirsSelectionCommand, [this](const platform::ui::Command&) { toggleTheirsSelection(); },
      validate);
  add(
      kResolveSelectedFileCommand, [this](const platform::ui::Command&) { resolveSelectedFile(); }, validate);
  add(
      kRevertCommand, [this](const platform::ui::Command&) { revert(); }, validate);
  add(
      kSwapSidesCommand, [this](const platform::ui::Command&) { swapSides(); }, validate);
  add(kShowWorkspaceCommand, [this](const platform::ui::Command&) { showWorkspace(); });
  add(kShowConflictsCommand, [this](const platform::ui::Command&) { showConflicts(); });
}

// Works from the selected path alone. Unlike the two toggles, it does not ask whether the list has
// the focus.
void VantryRepoDocument::openSelectedFileInMergeTool() {
  if (!m_conflictListModel) return;
  if (const std::optional<QString> path = m_conflictListModel->selectedRelativePath()) openMergeTool(*path);
}

void VantryRepoDocument::openMergeTool(const QString& relativePath) {
  // On a later turn, as the model's own requests arrive: the document stays
  // alive until the link has been handed on.
  const auto self = std::static_pointer_cast<VantryRepoDocument>(shared_from_this());
  platform::DispatchQueue::main().async([self, relativePath] {
    // The folder is read when the queued block runs, not when it was queued. A document without a
    // URL by then opens nothing.
    const QUrl folder = self->fileUrl();
    if (folder.isEmpty()) return;
    // The link needs the full path as well as the folder: with the folder /work/app and the path
    // src/a.c it is built from /work/app/src/a.c.
    const std::optional<QUrl> link =
        mergeLink(folder.toLocalFile() + QLatin1Char('/') + relativePath, folder);
    if (!link) return;
    // The completion handler has an empty body on purpose: its captured `self` is what holds the
    // document until the handler is released.
    platform::ui::DocumentController::shared().openDocument(
        *link, true,
        [self](platform::ui::Document*, bool, const std::optional<platform::ui::DocumentError>&) {});
  });
}

// Tests the same focus condition that `validateCommand` uses to enable the item, so a command that
// arrives without validation still changes nothing while the focus is elsewhere.
void VantryRepoDocument::toggleOursSelection() {
  if (m_conflictListModel && m_conflictListModel->conflictListIsFocused()) m_conflictListModel->toggleOurs();
}

void VantryRepoDocument::toggleTheirsSelection() {
  if (m_conflictListModel && m_conflictListModel->conflictListIsFocused())
    m_conflictListModel->toggleTheirs();
}

void VantryRepoDocument::resolveSelectedFile() {
  if (m_conflictListModel) m_conflictListModel->resolve();
}

void VantryRepoDocument::revert() {
  if (!m_conflictListModel) return;
  // The model keeps this callback for as long as it needs an answer, so it holds the document
  // weakly. If the document is gone by the time the question is due, `lock` gives null and nothing
  // is asked.
  const std::weak_ptr<VantryRepoDocument> weak =
      std::static_pointer_cast<VantryRepoDocument>(shared_from_this());
  m_conflictListModel->revert(std::nullopt, [weak](const ConflictedFileSelectionState& listed,
                                                   std::function<void()> agreed) {
    const std::shared_ptr<VantryRepoDocument> self = weak.lock();
    QWidget* window = self ? self->repositoryWindow() : nullptr;
    // Returning here drops `agreed` uncalled: without a window to ask in, no consent is given.
    if (!window) return;
    platform::ui::Alert alert;
    alert.messageText = L("Revert Changes", "Revert Changes");
    // The warning is worded from the state the model passes in, not from the current selection,
    // which may have moved on to another file.
    alert.informativeText = ResolvedFileBadge::revertWarning(ResolvedFileBadge::stateFor(listed));
    // Return keeps the resolution: reverting discards it for good.
    alert.buttons = {L("Cancel", "Cancel"), L("Revert", "Revert")};
    // `button` is an index into `alert.buttons`: 0 is Cancel, 1 is Revert. The order of that list
    // and the test for 1 must change together. Any other result counts as a refusal.
    platform::ui::AlertPresenter::current().present(alert, window, [agreed = std::move(agreed)](int button) {
      if (button == 1) agreed();
    });
  });
}

// Has two effects depending on what is on screen: the first call switches to the workspace, and a
// call while it is already showing toggles the local changes instead. The usage signal is sent
// only for the switch.
void VantryRepoDocument::showWorkspace() {
  RepositoryDocumentState current = state();
  if (current.isShowingWorkspace) {
    if (m_conflictListModel) m_conflictListModel->toggleLocalChanges();
    return;
  }
  sendUsageSignal(
      {repositoryUsage::kShowCommitList,
       {{repositoryUsage::kNumberOfConflictedFiles, QString::number(current.numberOfConflicts)}}});
  // Both flags are changed on the local copy and handed over in one `setState`, so no state is set
  // in which the workspace and the diff tool are both showing.
  current.isShowingWorkspace = true;
  current.isShowingDiffTool = false;
  setState(current);
}

// The windows are shown even when there is no list model yet.
void VantryRepoDocument::showConflicts() {
  showWindows();
  if (m_conflictListModel) m_conflictListModel->showConflicts();
}

void VantryRepoDocument::validateCommand(const QString& command, platform::ui::CommandItemState& item) const {
  // Answered before the model check because it depends on the document's own state, not on the
  // conflict list.
  if (command == kSwapSidesCommand) {
    item.enabled = state().isShowingDiffTool && secondChangeset().has_value();
    return;
  }
  if (!m_conflictListModel) return;
  // A selection counts only while the list has the focus. Otherwise `selected` is empty, and each
  // branch below disables its item and gives it the plain title.
  const std::optional<ConflictedFileSelectionState> selected =
      m_conflictListModel->conflictListIsFocused() ? m_conflictListModel->selectedSelectionState()
                                                   : std::nullopt;
  if (command == kToggleOursSelectionCommand) {
    // A resolved file offers no side to toggle. `available` also guards the title: it is tested
    // first, so an empty `selected` is never dereferenced.
    const bool available = selected && !selected->isResolved;
    item.enabled = available;
    item.title = available && selected->isOursSelected() ? L("Deselect 'Ours'", "Deselect 'Ours'")
                                                         : L("Select 'Ours'", "Select 'Ours'");
  } else if (command == kToggleTheirsSelectionCommand) {
    const bool available = selected && !selected->isResolved;
    item.enabled = available;
    item.title = available && selected->isTheirsSelected() ? L("Deselect 'Theirs'", "Deselect 'Theirs'")
                                                           : L("Select 'Theirs'", "Select 'Theirs'");
  } else if (command == kResolveSelectedFileCommand) {
    const bool ours = selected && selected->isOursSelected();
    const bool theirs = selected && selected->isTheirsSelected();
    // Resolving needs an unresolved file with at least one side chosen. Reverting below needs a
    // resolved one, so the two items are never enabled for the same selection.
    item.enabled = selected && !selected->isResolved && (ours || theirs);
    // The title tells what the command will do. With neither side chosen it is a disabled
    // "Resolve", with theirs alone "Resolve With Theirs", and with both sides of a mergeable file
    // "Open Merge Tool".
    if (!item.enabled)
      item.title = L("Resolve", "Resolve");
    else if (selected->isMergeable && ours && theirs)
      item.title = L("Open Merge Tool", "Open Merge Tool");
    else
      item.title = ours ? L("Resolve With Ours", "Resolve With Ours")
                        : L("Resolve With Theirs", "Resolve With Theirs");
  } else if (command == kRevertCommand) {
    item.enabled = selected && selected->isResolved;
    // The ellipsis announces a question, so it appears only when reverting this file asks first.
    item.title = item.enabled && selected->revertAsksFirst() ? L("Revert\u2026", "Revert\u2026")
                                                             : L("Revert", "Revert");
  }
}

// Turns the reason for a refused action into one warning alert. `detail` has no fixed meaning: its
// use depends on the reason.
void VantryRepoDocument::presentActionRefusal(const ConflictActionRefusal& refusal) {
  using Reason = ConflictActionRefusal::Reason;
  const QString name = refusal.relativePath;
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::warning;
  // There is no `default`, so a reason added to the enum needs its own case here, or its alert
  // appears without any text.
  switch (refusal.reason) {
    // The name is filled in after the lookup, so a translation can place %1 wherever its sentence
    // needs it.
    case Reason::notConflicted:
      alert.messageText =
          L("conflicts.refused.not-conflicted.title", "\u201c%1\u201d is no longer conflicted").arg(name);
      alert.informativeText =
          L("conflicts.refused.not-conflicted.text",
            "It was resolved outside Vantry, for example with git add. Nothing was changed.");
      break;
    // This title speaks of the whole merge, so the file name goes into the text below instead.
    case Reason::operationEnded:
      alert.messageText = L("conflicts.refused.operation-ended.title", "The merge is no longer in progress");
      alert.informativeText =
          L("conflicts.refused.operation-ended.text",
            "It was ended outside Vantry, for example with git merge --abort, so \u201c%1\u201d has no "
            "conflict to resolve or bring back. Nothing was changed.")
              .arg(name);
      break;
    // Covers the time between the question in `revert` and its answer, when the file's resolution
    // can still change.
    case Reason::changedWhileAsked:
      alert.messageText =
          L("conflicts.refused.changed-while-asked.title", "\u201c%1\u201d changed meanwhile").arg(name);
      alert.informativeText =
          L("conflicts.refused.changed-while-asked.text",
            "Its resolution changed while you were asked whether to revert it, so it was not reverted. "
            "Nothing was changed.");
      break;
    case Reason::alreadyConflicted:
      alert.messageText =
          L("conflicts.refused.already-conflicted.title", "\u201c%1\u201d is conflicted again").arg(name);
      alert.informativeText = L("conflicts.refused.already-conflicted.text",
                                "Its conflict was brought back outside Vantry. Nothing was changed.");
      break;
    case Reason::noRecord:
      alert.messageText =
          L("conflicts.refused.no-record.title", "The conflict of \u201c%1\u201d cannot be brought back")
              .arg(name);
      alert.informativeText = L("conflicts.refused.no-record.text",
                                "Git keeps no record of this file\u2019s conflict. Nothing was changed.");
      break;
    // Here `detail`, not the file's name, fills %1: it names what a crashed git command left
    // behind.
    case Reason::indexLocked:
      alert.messageText = L("conflicts.refused.index-locked.title", "Git is busy");
      alert.informativeText = L("conflicts.refused.index-locked.text",
                                "Another git command is changing this repository at this moment. Nothing was "
                                "changed: try again when "
                                "it has finished. If no git command is running, a crashed one left "
                                "\u201c%1\u201d behind: remove it.")
                                  .arg(refusal.detail);
      break;
    case Reason::failed:
      alert.messageText =
          L("conflicts.refused.failed.title", "\u201c%1\u201d could not be changed").arg(name);
      // No prepared wording fits a general failure, so `detail` is shown as it is.
      alert.informativeText = refusal.detail;
      break;
  }
  // The alert only informs: it sets no buttons of its own and passes an empty callback, as no
  // answer is awaited.
  platform::ui::AlertPresenter::current().present(alert, repositoryWindow(), {});
}

}  // namespace vantry
