/*
 * Turns the references of one commit into coloured chips. A rebuild clears the row, asks
 * commitReferences for the current list and adds a chip for each entry, with chipStyle choosing
 * colour and weight from the kind. Rebuilds follow a new commit, a refresh notification or
 * moveToWindow, which ties the view to the window it now sits in and replaces the earlier
 * subscription.
 */
#include "GitKit/historyview/references/CommitReferenceStackView.h"

#include "GitCore/repository/RefreshTrigger.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/references/CommitReferences.h"
#include "UtilityKit/Colourway.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QPointer>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

struct ChipStyle {
  QColor color;
  QFont::Weight weight;
};

// Colours are read from SystemColors at the call, and the chip keeps the one it was given until
// the next rebuild.
ChipStyle chipStyle(CommitReferenceKind kind) {
  switch (kind) {
    case CommitReferenceKind::ours:
    case CommitReferenceKind::theirs:
      return {
          ColourwayShades::blend(KitColors::conflict(), SystemColors::color(SystemColor::systemOrange), 0.8),
          QFont::Bold};
    case CommitReferenceKind::head:
    case CommitReferenceKind::localBranch:
      return {SystemColors::color(SystemColor::controlAccent), QFont::Light};
    case CommitReferenceKind::tag:
      return {SystemColors::color(SystemColor::systemOrange), QFont::Light};
    case CommitReferenceKind::remoteBranch:
      return {SystemColors::color(SystemColor::systemGray), QFont::Light};
  }
  return {SystemColors::color(SystemColor::systemGray), QFont::Light};
}

}  // namespace

CommitReferenceStackView::CommitReferenceStackView(QWidget* parent) : ReferenceStackView(parent) {
  // Made inside its window, it gets no parent change to tell it so.
  moveToWindow();
}

void CommitReferenceStackView::setOid(std::optional<OID> oid) {
  const auto text = [](const std::optional<OID>& id) { return id ? id->rawValue() : QString(); };
  // Presence is compared apart from the text, since no commit and an id with empty text both give
  // an empty QString.
  if (oid.has_value() == m_oid.has_value() && text(oid) == text(m_oid)) return;
  m_oid = std::move(oid);
  updateReferences();
}

void CommitReferenceStackView::updateReferences() {
  // Cleared before the checks, so a view without a repository, reference manager or commit ends up
  // empty instead of keeping the chips of the previous commit.
  removeAllReferences();
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  if (!controller || !controller->referenceManager() || !m_oid) return;
  const QList<CommitReference> references =
      commitReferences(controller->referenceManager().get(), controller->conflictStatus().get(), *m_oid,
                       m_includeConflictReferences, true);
  for (const CommitReference& reference : references) {
    const ChipStyle style = chipStyle(reference.kind);
    addReference(reference.title, style.color, std::nullopt, style.weight);
  }
}

void CommitReferenceStackView::changeEvent(QEvent* event) {
  ReferenceStackView::changeEvent(event);
  if (event->type() == QEvent::ParentChange) moveToWindow();
}

void CommitReferenceStackView::moveToWindow() {
  // Given up before the lookup, so isObservingRefreshes() is false once the view sits in no
  // repository window.
  m_refreshHelper.reset();
  RepositoryWindow* window = repositoryWindow(this);
  if (!window) return;
  // Held weakly: a view gone before its window had a document needs nothing.
  QPointer<CommitReferenceStackView> view(this);
  window->perform(true, [view] {
    if (!view) return;
    view->m_refreshHelper = WidgetRepositoryLink(view).observeRefresh(
        {RefreshTrigger::referencesChange, RefreshTrigger::headChange},
        [view](const platform::Notification&) {
          if (view) view->updateReferences();
        });
    // The subscription brings only refreshes, so the row is filled once here for the references as
    // they stand.
    view->updateReferences();
  });
}

}  // namespace vantry
