#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/repository/RefreshTrigger.h"
#include "GitKit/difftext/DeltaRangeCache.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "GitKit/difftext/DiffTextUpdateAction.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "platform/Subscription.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::ui {
class TextStorage;
}

namespace vantry {

class DiffTextDocument;
class DiffTextUpdatable;

// Keeps one text storage, its owner's, in step with the owner's changing
// list of deltas, narrowed to the files the user selected. An update
// rebuilds the whole text in one pass when every delta's text is at hand
// (all cached, or few enough lines to build at once), and otherwise brings
// the text to the new list one delta at a time, building off the main
// thread, so that a large diff shows its first files early.
//
// It keeps no deltas of its own: `representedDeltas` are the deltas whose
// text the storage holds now, in text order, and every edit changes both
// in one step, so an update cut short leaves them agreeing.
//
// Main thread, except setNeedsUpdate() and the selected paths (any thread)
// and the reading of representedDeltas. Always held by a shared pointer;
// a running update holds it until the update ends.
class DiffTextController : public QObject, public std::enable_shared_from_this<DiffTextController> {
  Q_OBJECT

 public:
  // The owner's current deltas in display order, shared rather than
  // copied: a whole working copy's list holds every line of it. None reads
  // as an empty list.
  using SharedDeltas = std::shared_ptr<const std::vector<Delta>>;
  using DiffUpdater = std::function<SharedDeltas()>;

  // Unless `withoutRefreshSubscription`, the controller also updates on the
  // document's refresh notifications of `refreshTrigger`.
  static std::shared_ptr<DiffTextController> make(std::weak_ptr<DiffTextDocument> document,
                                                  std::weak_ptr<DiffTextUpdatable> diffTextUpdatable,
                                                  RefreshTrigger refreshTrigger,
                                                  bool withoutRefreshSubscription, DiffUpdater diffUpdater);
  ~DiffTextController() override;

  // Starts an update on a later turn of the main queue, cancelling the one
  // before: only the newest update edits the text.
  void setNeedsUpdate();
  // Whether the newest update has not ended yet.
  bool isUpdating() const;

  // The repository-relative paths of the files to show; empty shows all.
  // Setting a different list (order counts) starts an update.
  QStringList selectedRelativePaths() const;
  void setSelectedRelativePaths(QStringList paths);

  std::vector<Delta> representedDeltas() const;
  // The owner's deltas narrowed to the selected paths: a delta is kept when
  // its old or its new path is selected.
  std::vector<Delta> deltasToShow() const;
  // Whether an incremental update must first empty the text: always while
  // a conflicted file is shown or without an owner, else when the owner
  // wants it.
  bool needsFullReload() const;

  // The edits of an incremental update (main thread):
  // changes representedDeltas as `action` changed the text, moving the
  // action's new delta into the list rather than copying it, with all its
  // lines;
  void applyToRepresentedDeltas(DiffTextUpdateAction&& action);
  // runs `body` on the owner's storage inside one editing batch; false,
  // without running it, when there is no owner or storage;
  bool editTextStorage(const std::function<void(platform::ui::TextStorage&)>& body);
  DeltaRangeCache& deltaRangeCache() { return m_deltaRangeCache; }
  std::shared_ptr<DiffTextUpdatable> diffTextUpdatable() const { return m_diffTextUpdatable.lock(); }

 Q_SIGNALS:
  // Main thread, after every change of representedDeltas.
  void representedDeltasDidChange();
  // Main thread, when an update that brings the text in over several turns
  // begins and when an update ends: isUpdating() tells which.
  void updatingDidChange();

 private:
  struct UpdateTask;

  DiffTextController(std::weak_ptr<DiffTextDocument> document, std::weak_ptr<DiffTextUpdatable> owner,
                     DiffUpdater diffUpdater);

  void updateDiffText(const std::shared_ptr<UpdateTask>& task);
  // deltasToShow() without a copy when no path is selected.
  SharedDeltas sharedDeltasToShow() const;
  // Every delta's text when all are cached or all can be built now (no
  // more lines than the window shows); none otherwise or when cancelled.
  std::optional<std::vector<DeltaRichText>> immediateRichTexts(const std::vector<Delta>& deltas,
                                                               const IsCancelled& isCancelled) const;
  void rebuildText(const std::vector<Delta>& deltas, const std::vector<DeltaRichText>& richTexts);
  void updateIncrementally(SharedDeltas deltas, const std::shared_ptr<UpdateTask>& task);
  void finish(UpdateTask& task);
  void setRepresentedDeltas(std::vector<Delta> deltas);
  // Runs `change` on the represented deltas under their lock and, when it
  // returns true, tells the observers.
  void changeRepresentedDeltas(const std::function<bool(std::vector<Delta>&)>& change);
  void clearText();

  std::weak_ptr<DiffTextDocument> m_document;
  std::weak_ptr<DiffTextUpdatable> m_diffTextUpdatable;
  const DiffUpdater m_diffUpdater;
  std::optional<platform::Subscription> m_refreshHelper;
  mutable std::mutex m_selectedRelativePathsMutex;
  QStringList m_selectedRelativePaths;
  mutable std::mutex m_representedDeltasMutex;
  std::vector<Delta> m_representedDeltas;
  DeltaRangeCache m_deltaRangeCache;
  mutable std::mutex m_updateTaskMutex;
  std::shared_ptr<UpdateTask> m_updateTask;  // the newest update
};

}  // namespace vantry
