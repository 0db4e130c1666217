#include "bench/WorkingCopyDiffWindow.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/GrowingCommitRowItemList.h"
#include "GitCore/history/SourcedCommitList.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/RepositoryDocument.h"
#include "bench/BenchInputs.h"
#include "platform/ui/text/TextStorage.h"

namespace vantry::bench {

namespace {

// A repository document whose window shows the working copy's changes.
class WorkingCopyDocument final : public RepositoryDocument {
 public:
  WorkingCopyDocument() { setShowingLocalChanges(true); }
  bool showsWorkingCopyChanges() const override { return true; }
};

}  // namespace

WorkingCopyDiffWindow::WorkingCopyDiffWindow(const QString& folder, bool probed,
                                             HighlightTransport& transport)
    : m_window(std::make_shared<WorkingCopyDocument>(), folder) {
  RepositoryDocument& document = m_window.document();
  if (!pumpMainUntil(
          [&] { return document.localChangesDiffManager() && document.localChangesDiffManager()->result(); }))
    endRun(QStringLiteral("the working-copy diff service did not answer in %1").arg(folder));
  // A window of a running application has read its history by the time
  // the working copy changes: the reading, a thread's work for seconds on
  // a large history, is not the diff's.
  const auto historyRead = [&] {
    const std::shared_ptr<CommitListFacade> history = document.commitList();
    const std::shared_ptr<SourcedCommitList> list = history ? history->commitList() : nullptr;
    const std::shared_ptr<GrowingCommitRowItemList> rows = list ? list->commitRowItems() : nullptr;
    return rows && !rows->isLoading();
  };
  if (!pumpMainUntil(historyRead)) endRun(QStringLiteral("the history was not read in %1").arg(folder));
  m_client = document.localChangesDiffManager();
  m_firstAnswer = m_client->result()->diff();
  m_client->setResult(nullptr);
  // A container of no owner, which keeps it nowhere but here.
  const std::shared_ptr<DiffTextContainerViewController> container =
      LocalChangesDiffTextViewController::embeddedContainer({}, transport);
  m_controller =
      std::static_pointer_cast<LocalChangesDiffTextViewController>(container->contentViewController());
  m_window.show(container, probed);
  if (!pumpMainUntil([&] {
        return m_controller->diffTextController() && !m_controller->diffTextController()->isUpdating();
      }))
    endRun(QStringLiteral("the working-copy diff view did not start in %1").arg(folder));
  // The view takes a result after its throttle: until then the update
  // before it may still be the one running, or none.
  const std::shared_ptr<DiffTextController> diffText = m_controller->diffTextController();
  QObject::connect(diffText.get(), &DiffTextController::updatingDidChange, &m_watch,
                   [this, watched = diffText.get()] {
                     if (m_client->result() && watched->isUpdating()) m_resultUpdateBegan = true;
                   });
}

void WorkingCopyDiffWindow::publish(std::shared_ptr<const LocalChangesDiffResult> result) {
  m_resultUpdateBegan = false;
  m_client->setResult(std::move(result));
}

// Every file, or the first files when they are more than an update brings
// in.
bool WorkingCopyDiffWindow::isWhole() const {
  return m_resultUpdateBegan && m_client->result() && !m_controller->diffTextController()->isUpdating() &&
         m_controller->textStorage()->length() > 0;
}

std::optional<WorkingCopyDiffWindow::Timing> WorkingCopyDiffWindow::request() {
  PaintProbe* probe = m_window.probe();
  if (probe) probe->reset();
  m_resultUpdateBegan = false;
  const Clock::time_point start = Clock::now();
  m_client->scheduleRequest();
  if (probe && !pumpMainUntil([&] { return probe->firstPaint().has_value(); })) return std::nullopt;
  if (!pumpMainUntil([this] { return isWhole(); })) return std::nullopt;
  m_controller->textView()->viewport()->repaint();
  const Clock::time_point whole = Clock::now();
  return Timing{probe ? *probe->firstPaint() - start : whole - start, whole - start};
}

}  // namespace vantry::bench
