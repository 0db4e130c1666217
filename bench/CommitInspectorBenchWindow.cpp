/*
 * Opens a repository window on the large generated commit and times when its changed files have
 * been painted. A caller first gets the document, inspector and changeset from open(), then
 * attaches a probe to the outline's viewport, resets it, changes the selection and runs the event
 * loop until the probe holds a time. The row check serves both to wait for an emptied outline and
 * as a probe's ready condition.
 */
#include "bench/CommitInspectorBenchWindow.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "app/documents/DocumentController.h"
#include "app/repository/VantryRepoDocument.h"
#include "bench/ApplicationDocumentsForBench.h"
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"

#include <QEvent>

namespace vantry::bench {

bool listsFiles(const CommitInspectorOutlineView& outline) {
  for (int row = 0; row < outline.numberOfRows(); ++row)
    if (outline.itemAtRow(row).file()) return true;
  return false;
}

std::optional<CommitInspectorBenchWindow> CommitInspectorBenchWindow::open() {
  const LargeCommit large = largeCommit();
  VantryRepoDocument* document = openRepositoryFolder(large.repository);
  if (!document) return std::nullopt;
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  auto* controller =
      document->windowControllers().empty()
          ? nullptr
          : qobject_cast<Keel2BaseRepoWindowController*>(document->windowControllers().front());
  if (!window || !controller) return std::nullopt;
  controller->showInfo();
  InfoTabViewController* info = window->infoTabViewController();
  CommitInspectorViewController* inspector = info ? info->commitInspectorViewController() : nullptr;
  // selectCommitFromNothing() dereferences both pointers unchecked, so a window lacking either is
  // refused here.
  if (!inspector || !inspector->outlineView()) return std::nullopt;
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  const std::optional<OID> oid = OID::fromRawValue(large.commit);
  if (!repository || !oid) return std::nullopt;
  return CommitInspectorBenchWindow{document, inspector, Changeset::forCommit(*repository->commit(*oid))};
}

void CommitInspectorBenchWindow::selectCommitFromNothing() const {
  document->setSelectedChangesets({});
  // The wait ends after five seconds at most, and the commit is then selected regardless.
  pumpMainUntil([&] { return !listsFiles(*inspector->outlineView()); }, std::chrono::seconds(5));
  document->setSelectedChangesets({commit});
}

OutlinePaintProbe::OutlinePaintProbe(CommitInspectorOutlineView& outline, std::function<bool()> ready)
    : m_ready(std::move(ready)) {
  outline.viewport()->installEventFilter(this);
}

bool OutlinePaintProbe::eventFilter(QObject*, QEvent* event) {
  // m_ready() comes last so that its possible walk over the rows is skipped for other events and
  // once a paint is pending or recorded.
  if (event->type() != QEvent::Paint || m_firstPaint || m_pending || !m_ready()) return false;
  // The cells, children of the viewport, are drawn after it in the same
  // pass; a call queued now runs once the whole pass is done.
  m_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this, generation = m_generation] {
        // If a paint queues this with generation 0 and reset() then makes it 1, the call leaves
        // without touching m_pending, which may by now belong to a newer paint.
        if (generation != m_generation) return;
        m_pending = false;
        m_firstPaint = Clock::now();
      },
      Qt::QueuedConnection);
  // False lets the viewport handle the event as usual; the probe only observes.
  return false;
}

}  // namespace vantry::bench
