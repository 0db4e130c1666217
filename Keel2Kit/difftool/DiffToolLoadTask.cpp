/*
 * Loads one file into the diff tool's view in steps. run() asks the repository whether the path is
 * binary and picks loadBinary() or loadText(); the latter waits for the document's answer, which
 * goes to present(). These paths end in finish(), which clears the loading state and announces the
 * end unless the task was cancelled or the controller is gone. The queued call and the document's
 * callback each hold the task, so it lives on between steps even if the caller drops it.
 */
#include "Keel2Kit/difftool/DiffToolLoadTask.h"

#include "GitCore/repository/RepositoryAttributes.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "platform/DispatchQueue.h"

namespace vantry {

namespace {

// A file that exists on one side only is shown alone.
bool isOneSided(std::optional<DeltaType> type) {
  // An empty type equals none of these, so an unknown change is not one-sided.
  return type == DeltaType::added || type == DeltaType::deleted || type == DeltaType::untracked;
}

}  // namespace

DiffToolLoadTask::DiffToolLoadTask(DiffToolViewController& controller, QString relativePath)
    : m_controller(&controller), m_relativePath(std::move(relativePath)) {
  // The lambda holds the token and not the task, so the connection does not keep the task alive.
  m_viewGone =
      QObject::connect(&controller, &QObject::destroyed, [token = m_token]() mutable { token.cancel(); });
}

// The connection has no receiver to end it, so without this each task would leave one on the
// controller until that is destroyed.
DiffToolLoadTask::~DiffToolLoadTask() { QObject::disconnect(m_viewGone); }

std::shared_ptr<DiffToolLoadTask> DiffToolLoadTask::start(DiffToolViewController& controller,
                                                          QString relativePath) {
  std::shared_ptr<DiffToolLoadTask> task(new DiffToolLoadTask(controller, std::move(relativePath)));
  // Queued, so that a caller on the main thread holds the returned task before run() can report an
  // end.
  platform::DispatchQueue::main().async([task] { task->run(); });
  return task;
}

void DiffToolLoadTask::run() {
  if (!m_controller) return finish();
  const std::shared_ptr<RepositoryController> controller = m_controller->repositoryController();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  // Without a repository the path cannot be tested and goes the text way, where present() can
  // still find binary content.
  if (repository && isBinary(*repository, m_relativePath)) {
    loadBinary();
  } else {
    loadText();
  }
}

void DiffToolLoadTask::loadBinary() {
  if (isCancelled()) return finish();
  if (Keel2ViewController* keel2 = m_controller->keel2ViewController()) {
    keel2->refreshReferenceModels(m_relativePath);
    keel2->showBinary();
  }
  m_controller->showDiff();
  finish();
}

void DiffToolLoadTask::loadText() {
  // The option as it is now, not as it was when the reload started.
  const bool ignoreWhitespace = m_controller->ignoreWhitespace();
  // The task stays alive until the document answers. The engine the
  // document starts takes the current token with it.
  const platform::CancellationToken::Scope scope(m_token);
  m_controller->attributedStringsProvider(
      ignoreWhitespace,
      [self = shared_from_this()](std::shared_ptr<const Keel2AttributedStringsProvider> texts) {
        self->present(texts);
      });
}

void DiffToolLoadTask::present(const std::shared_ptr<const Keel2AttributedStringsProvider>& texts) {
  // The answer may come after a cancel or after the controller has gone, so both are checked anew.
  if (isCancelled() || !m_controller) return finish();
  if (!texts) {
    m_controller->showPlaceholder();
    return finish();
  }
  Keel2ViewController* keel2 = m_controller->keel2ViewController();
  if (keel2) {
    const std::optional<DiffToolViewController::Selection> selection =
        m_controller->relativePathAndDeltaType();
    const std::optional<DeltaType> type = selection ? selection->second : std::nullopt;
    // Before the tab is chosen, which places the swap button for itself.
    if (!texts->hasMiddleContent()) keel2->updateDeltaTypeLabel(type);
    if (dynamic_cast<const BinaryAttributedStringsProvider*>(texts.get())) {
      keel2->refreshReferenceModels(m_relativePath);
      keel2->showBinary();
    } else if (!texts->hasMiddleContent() && isOneSided(type)) {
      keel2->refreshReferenceModels(m_relativePath);
      const SharedAttributedString left = texts->leftAttributedString();
      const SharedAttributedString right = texts->rightAttributedString();
      // The side that has the file is taken to be the longer text; at equal lengths the right one
      // is shown.
      keel2->loadSingleText(left->length() > right->length() ? *left : *right);
    } else {
      keel2->load(*texts, m_relativePath);
    }
  }
  m_controller->showDiff();
  finish();
}

void DiffToolLoadTask::finish() {
  // Set for a cancelled task too, though that one leaves the loading indicator as it is and sends
  // no signal.
  m_finished = true;
  if (isCancelled() || !m_controller) return;
  if (Keel2ViewController* keel2 = m_controller->keel2ViewController())
    keel2->hud()->state().setLoading(false);
  // Sent last, so that listeners find the loading state already cleared.
  Q_EMIT m_controller->loadDidFinish();
}

}  // namespace vantry
