/*
 * Turns two changesets into a diff link and has the shared document controller open it. The file
 * selection cannot travel in that call, so it is applied to the opened document in a later turn of
 * the main queue.
 */
#include "Keel2Kit/documents/ChangesetComparison.h"

#include "GitCore/git/Commit.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "handoff/UniversalLink.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/document/DocumentController.h"

#include <QApplication>
#include <QPointer>

namespace vantry {

std::optional<QString> comparisonRevision(const std::optional<Changeset>& changeset) {
  // A missing commit is answered like a working copy: with no revision.
  if (!changeset || !changeset->isCommitOrStash()) return std::nullopt;
  const std::optional<Commit> commit = changeset->commit();
  if (!commit) return std::nullopt;
  return commit->oid().rawValue();
}

void openChangesetComparison(const std::optional<QUrl>& repository,
                             const std::optional<Changeset>& changesetA,
                             const std::optional<Changeset>& changesetB,
                             const std::optional<QString>& selectedPath, const QStringList& paths) {
  // Two missing sides count as equal, while a missing side and a present one differ, so a commit
  // can be compared with no second changeset.
  const bool equal =
      changesetA.has_value() == changesetB.has_value() && (!changesetA || *changesetA == *changesetB);
  if (!repository || equal) return QApplication::beep();
  const std::optional<QUrl> link = diffLink(repository->toLocalFile(), comparisonRevision(changesetA),
                                            comparisonRevision(changesetB), paths);
  if (!link) return QApplication::beep();
  platform::ui::DocumentController::shared().openDocument(
      *link, true, [selectedPath](platform::ui::Document* document, bool, const auto&) {
        if (!selectedPath || !document) return;
        // After the new window has set itself up.
        const QPointer<platform::ui::Document> opened(document);
        platform::DispatchQueue::main().async([opened, path = *selectedPath] {
          // The cast gives null both for a document closed in the meantime and for one of another
          // kind.
          auto* diff = qobject_cast<Keel2DiffDocument*>(opened.data());
          if (!diff) return;
          // Only the commit entry is replaced; the selections of the other contexts are kept.
          SelectedRelativePaths selection = diff->selectedRelativePaths();
          selection[DiffContext::commit] = QStringList{path};
          diff->setSelectedRelativePaths(std::move(selection));
        });
      });
}

}  // namespace vantry
