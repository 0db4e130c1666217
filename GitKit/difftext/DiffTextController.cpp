/*
 * Runs each update of a diff's text as a task: setNeedsUpdate cancels the task before and queues
 * the new one on the main queue, where updateDiffText picks one of two ways. rebuildText writes
 * everything in one turn; updateIncrementally hands the work to applyDeltaChanges, which calls
 * back when done. Both ways end in finish. The storage, the represented deltas and the range cache
 * describe the same text, so code that empties one must empty the others. Separate mutexes guard
 * the selected paths, the represented deltas and the newest task.
 */
#include "GitKit/difftext/DiffTextController.h"

#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/difftext/DiffTextDocument.h"
#include "GitKit/difftext/DiffTextUpdatable.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "GitKit/difftext/IncrementalDiffTextUpdate.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/text/TextStorage.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <utility>

namespace vantry {

namespace {

// The line limit of a one-pass build without a document.
constexpr int kDefaultMaxVisibleLineCount = 70;

// Ends the storage's editing batch however the body leaves.
class EditingBatch {
 public:
  explicit EditingBatch(platform::ui::TextStorage& storage) : m_storage(storage) { m_storage.beginEditing(); }
  ~EditingBatch() { m_storage.endEditing(); }
  EditingBatch(const EditingBatch&) = delete;
  EditingBatch& operator=(const EditingBatch&) = delete;

 private:
  platform::ui::TextStorage& m_storage;
};

}  // namespace

// One update. Its strong reference keeps the controller alive until the
// update ends; it is taken and dropped on the main thread only.
struct DiffTextController::UpdateTask {
  platform::CancellationToken token;
  // Empty until the task's turn begins. The controller holds its newest task and the task holds
  // the controller, so this must be reset when the update ends, or neither would be freed.
  std::shared_ptr<DiffTextController> controller;
  std::atomic<bool> finished{false};
};

DiffTextController::DiffTextController(std::weak_ptr<DiffTextDocument> document,
                                       std::weak_ptr<DiffTextUpdatable> owner, DiffUpdater diffUpdater)
    : m_document(std::move(document)),
      m_diffTextUpdatable(std::move(owner)),
      m_diffUpdater(std::move(diffUpdater)) {}

DiffTextController::~DiffTextController() = default;

std::shared_ptr<DiffTextController> DiffTextController::make(
    std::weak_ptr<DiffTextDocument> document, std::weak_ptr<DiffTextUpdatable> diffTextUpdatable,
    RefreshTrigger refreshTrigger, bool withoutRefreshSubscription, DiffUpdater diffUpdater) {
  std::shared_ptr<DiffTextController> controller(
      new DiffTextController(std::move(document), std::move(diffTextUpdatable), std::move(diffUpdater)));
  if (!withoutRefreshSubscription) {
    if (const std::shared_ptr<DiffTextDocument> strong = controller->m_document.lock()) {
      // The subscription lives in the controller, so a strong capture here could keep the
      // controller alive through its own member.
      const std::weak_ptr<DiffTextController> weak = controller;
      controller->m_refreshHelper =
          strong->refreshPublisher(refreshTrigger).subscribe([weak](const platform::Notification&) {
            if (const auto self = weak.lock()) self->setNeedsUpdate();
          });
    }
  }
  return controller;
}

void DiffTextController::setNeedsUpdate() {
  auto task = std::make_shared<UpdateTask>();
  {
    std::lock_guard lock(m_updateTaskMutex);
    // A cancelled task that has not begun still gets its turn, sees its token in updateDiffText
    // and finishes without an edit. For two calls in a row, the first turn ends at once and the
    // second does the work.
    if (m_updateTask) m_updateTask->token.cancel();
    m_updateTask = task;
  }
  // Started on a later turn, like a task on the main actor, so that two
  // calls in a row leave only the second one to edit.
  const std::weak_ptr<DiffTextController> weak = weak_from_this();
  platform::DispatchQueue::main().async([weak, task] {
    task->controller = weak.lock();
    if (!task->controller) return;
    task->controller->updateDiffText(task);
    // An update done within this turn releases the controller here; an incremental one that is
    // still running releases it in its completion callback.
    if (task->finished) task->controller.reset();
  });
}

bool DiffTextController::isUpdating() const {
  std::lock_guard lock(m_updateTaskMutex);
  // True from setNeedsUpdate on, before the turn begins, and still true when a replaced update
  // finishes while the newest one waits.
  return m_updateTask && !m_updateTask->finished;
}

QStringList DiffTextController::selectedRelativePaths() const {
  std::lock_guard lock(m_selectedRelativePathsMutex);
  return m_selectedRelativePaths;
}

void DiffTextController::setSelectedRelativePaths(QStringList paths) {
  std::lock_guard lock(m_selectedRelativePathsMutex);
  // After the swap `paths` holds the old list. setNeedsUpdate runs under this lock, so it must not
  // read the selected paths itself: std::mutex is not recursive.
  std::swap(m_selectedRelativePaths, paths);
  if (paths != m_selectedRelativePaths) setNeedsUpdate();
}

std::vector<Delta> DiffTextController::representedDeltas() const {
  std::lock_guard lock(m_representedDeltasMutex);
  return m_representedDeltas;
}

void DiffTextController::setRepresentedDeltas(std::vector<Delta> deltas) {
  changeRepresentedDeltas([&](std::vector<Delta>& represented) {
    represented = std::move(deltas);
    return true;
  });
}

// Changed in place: a delta holds its hunks' lines, so copying the list at
// every step of an update made it quadratic in the lines shown.
void DiffTextController::changeRepresentedDeltas(const std::function<bool(std::vector<Delta>&)>& change) {
  {
    std::lock_guard lock(m_representedDeltasMutex);
    if (!change(m_representedDeltas)) return;
  }
  // Sent after the lock is released, so that an observer may call representedDeltas(); `change`
  // itself runs under the lock and may not.
  Q_EMIT representedDeltasDidChange();
}

std::vector<Delta> DiffTextController::deltasToShow() const { return *sharedDeltasToShow(); }

DiffTextController::SharedDeltas DiffTextController::sharedDeltasToShow() const {
  SharedDeltas deltas = m_diffUpdater();
  if (!deltas) deltas = std::make_shared<const std::vector<Delta>>();
  const QStringList selected = selectedRelativePaths();
  if (selected.isEmpty()) return deltas;
  // Paths match whole and exactly: selecting "src" does not keep "src/a.cpp". A file renamed from
  // a.txt to b.txt is kept when either name is selected. The deltas keep their order.
  const QSet<QString> paths(selected.begin(), selected.end());
  std::vector<Delta> shown;
  std::copy_if(deltas->begin(), deltas->end(), std::back_inserter(shown), [&](const Delta& delta) {
    return (delta.newFile && paths.contains(delta.newFile->path)) ||
           (delta.oldFile && paths.contains(delta.oldFile->path));
  });
  return std::make_shared<const std::vector<Delta>>(std::move(shown));
}

bool DiffTextController::needsFullReload() const {
  {
    // This looks at what the text shows now, not at the list to come, so it has to be asked before
    // the represented deltas are emptied.
    std::lock_guard lock(m_representedDeltasMutex);
    if (std::any_of(m_representedDeltas.begin(), m_representedDeltas.end(),
                    [](const Delta& delta) { return delta.type == DeltaType::conflicted; }))
      return true;
  }
  const std::shared_ptr<DiffTextUpdatable> owner = diffTextUpdatable();
  return !owner || owner->wantsFullReload();
}

void DiffTextController::updateDiffText(const std::shared_ptr<UpdateTask>& task) {
  if (task->token.isCancelled()) {
    finish(*task);
    return;
  }
  SharedDeltas deltas = sharedDeltasToShow();
  const platform::CancellationToken token = task->token;
  if (const auto richTexts = immediateRichTexts(*deltas, [token] { return token.isCancelled(); })) {
    rebuildText(*deltas, *richTexts);
    finish(*task);
    return;
  }
  updateIncrementally(std::move(deltas), task);
}

std::optional<std::vector<DeltaRichText>> DiffTextController::immediateRichTexts(
    const std::vector<Delta>& deltas, const IsCancelled& isCancelled) const {
  const std::shared_ptr<DiffTextDocument> document = m_document.lock();
  if (const std::shared_ptr<DeltaRichTextManager> manager =
          document ? document->richTextManager() : nullptr) {
    if (auto cached = manager->cachedRichTexts(deltas)) return cached;
  }
  const int limit = document ? document->maxVisibleLineCount() : kDefaultMaxVisibleLineCount;
  if (!totalLineCount(deltas, limit)) return std::nullopt;
  // Few lines: built here, on the main thread, and not cached.
  std::vector<DeltaRichText> texts;
  texts.reserve(deltas.size());
  for (const Delta& delta : deltas) {
    std::optional<DeltaRichText> text = DeltaRichTextBuilder(delta).build(isCancelled);
    if (!text) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  return texts;
}

void DiffTextController::rebuildText(const std::vector<Delta>& deltas,
                                     const std::vector<DeltaRichText>& richTexts) {
  // Emptied before the edit: without a storage the body below does not run, and the list stays
  // empty.
  setRepresentedDeltas({});
  m_deltaRangeCache.removeAll();
  editTextStorage([&](platform::ui::TextStorage& storage) {
    clearText();
    for (size_t i = 0; i < std::min(deltas.size(), richTexts.size()); ++i) {
      richTexts[i].attributedStringStore().read([&](const platform::AttributedString& text) {
        storage.replaceCharacters({storage.length(), 0}, text);
      });
      changeRepresentedDeltas([&](std::vector<Delta>& represented) {
        represented.push_back(deltas[i]);
        return true;
      });
      // Each text gets a footer of one character, and the last is taken off again. Texts of 10 and
      // 20 characters put footers at 10 and 31; removing the one at 31 leaves a length of 31.
      storage.replaceCharacters({storage.length(), 0}, footerString());
    }
    // The last footer separates nothing.
    if (storage.length() > 0) storage.replaceCharacters({storage.length() - 1, 1}, QString());
  });
  if (const std::shared_ptr<DiffTextUpdatable> owner = diffTextUpdatable()) owner->diffTextDidUpdate();
}

void DiffTextController::updateIncrementally(SharedDeltas deltas, const std::shared_ptr<UpdateTask>& task) {
  const std::shared_ptr<DiffTextDocument> document = m_document.lock();
  const std::shared_ptr<DeltaRichTextManager> manager = document ? document->richTextManager() : nullptr;
  if (!manager) {
    finish(*task);
    return;
  }
  if (needsFullReload()) {
    clearText();
    if (const std::shared_ptr<DiffTextUpdatable> owner = diffTextUpdatable()) owner->diffTextDidUpdate();
    setRepresentedDeltas({});
    m_deltaRangeCache.removeAll();
  }
  // Read after the possible reload, so a full reload plans from an empty list. An empty list also
  // means that the text starts from nothing, which is when scrolling to the top is asked for.
  std::vector<Delta> old = representedDeltas();
  const bool scrollToTop = old.empty();
  Q_EMIT updatingDidChange();
  // Planning and building run on the shared pool, each edit on a later turn
  // of the main thread, where the task also finishes and its hold on the
  // controller ends.
  // Shared, not copied: the pool copies only the deltas the text takes in.
  applyDeltaChanges(std::move(deltas), manager, std::move(old), weak_from_this(), scrollToTop, task->token,
                    [task] {
                      // finish comes first, since dropping this reference may destroy the
                      // controller.
                      task->controller->finish(*task);
                      task->controller.reset();
                    });
}

void DiffTextController::finish(UpdateTask& task) {
  // A cancelled update may have stopped partway, so the next one starts with no remembered ranges.
  if (task.token.isCancelled()) m_deltaRangeCache.removeAll();
  // Set before the signal, so a slot that calls isUpdating() reads the new state.
  task.finished = true;
  Q_EMIT updatingDidChange();
}

void DiffTextController::clearText() {
  editTextStorage([](platform::ui::TextStorage& storage) {
    storage.replaceCharacters({0, storage.length()}, QString());
  });
}

namespace {

// Changes `deltas` as `action` changed the text, moving its new delta in;
// false when it changed nothing.
bool applyToDeltas(std::vector<Delta>& deltas, DiffTextUpdateAction& action) {
  const auto firstEqual = [&](const Delta& wanted) {
    return std::find(deltas.begin(), deltas.end(), wanted);
  };
  if (auto* insert = std::get_if<DiffTextUpdateAction::Insert>(&action.change)) {
    auto at = deltas.begin();
    if (insert->after) {
      // Searched from the back, so the new delta goes after the last equal one: in [A, B, A],
      // inserting after A gives index 3. With no `after`, or one not found, it goes to the front,
      // as the text edit does.
      const auto last = std::find(deltas.rbegin(), deltas.rend(), *insert->after);
      if (last != deltas.rend()) at = last.base();
    }
    deltas.insert(at, std::move(insert->cooked.delta));
  } else if (auto* replace = std::get_if<DiffTextUpdateAction::Replace>(&action.change)) {
    const auto found = firstEqual(replace->old);
    if (found == deltas.end()) return false;
    *found = std::move(replace->replacement.delta);
  } else {
    const auto found = firstEqual(std::get<DiffTextUpdateAction::Delete>(action.change).delta);
    if (found == deltas.end()) return false;
    deltas.erase(found);
  }
  return true;
}

}  // namespace

// Call it after the text edit: the new delta is moved out of `action` here, while
// applyUpdateAction still reads it to record its range.
void DiffTextController::applyToRepresentedDeltas(DiffTextUpdateAction&& action) {
  changeRepresentedDeltas([&](std::vector<Delta>& deltas) { return applyToDeltas(deltas, action); });
}

bool DiffTextController::editTextStorage(const std::function<void(platform::ui::TextStorage&)>& body) {
  // Held for the whole call, so the owner cannot go away while `body` works on its storage.
  const std::shared_ptr<DiffTextUpdatable> owner = diffTextUpdatable();
  platform::ui::TextStorage* storage = owner ? owner->textStorage() : nullptr;
  if (!storage) return false;
  const EditingBatch batch(*storage);
  body(*storage);
  return true;
}

}  // namespace vantry
