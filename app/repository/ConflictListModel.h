#pragma once

#include "GitCore/git/ConflictResolution.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/RepositoryState.h"
#include "GitCore/repository/ConflictStatus.h"
#include "Keel2Kit/documents/ConflictListModelProtocol.h"
#include "app/repository/ConflictActionRefusal.h"
#include "app/repository/ConflictedFileSelectionState.h"
#include "platform/CancellationToken.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class UserDefaults;
}

namespace vantry {

class Repository;
class RepositoryController;
class RepositoryDocument;

// The conflict list of a repository window: one record per conflicted file
// in display order, which one is selected, the repository's state summary,
// and whether the window shows the working copy's changes instead. It
// follows the repository controller's trackers and the document's selected
// paths; the list only grows until the repository state or HEAD changes,
// when it starts over. Every change is announced through objectWillChange
// before it takes effect. Main thread; held by a shared pointer.
class ConflictListModel : public std::enable_shared_from_this<ConflictListModel>,
                          public ConflictListModelProtocol {
 public:
  // Posted by the application's document controller when a merge tool
  // window opens or closes.
  static inline const QString kMergeToolDidOpenOrClose =
      QStringLiteral("com.quendar.vantry.mergeToolDidOpenOrClose");
  // The count of resolutions made through the list, never below 0.
  static inline const QString kResolveCountKey = QStringLiteral("resolveCountUserDefaultsKey");
  // How long the one-time re-selection of the working copy waits.
  static constexpr std::chrono::milliseconds kLocalChangesResetDelay{100};

  // The file URLs of the open merge tool documents.
  using MergeToolFiles = std::function<QList<QUrl>()>;

  // A change of the rows: the list before and after.
  struct SelectionStatesChange {
    QList<ConflictedFileSelectionState> previous;
    QList<ConflictedFileSelectionState> current;
  };

  using ActionRefusal = ConflictActionRefusal;

  // Subscribes to the controller's trackers at once. Without
  // `mergeToolFiles` the merge tool documents of the shared document
  // controller are asked; without `defaults` the standard user defaults
  // keep the resolve count.
  static std::shared_ptr<ConflictListModel> make(const std::shared_ptr<RepositoryController>& controller,
                                                 MergeToolFiles mergeToolFiles = {},
                                                 platform::UserDefaults* defaults = nullptr);
  ~ConflictListModel();
  ConflictListModel(const ConflictListModel&) = delete;
  ConflictListModel& operator=(const ConflictListModel&) = delete;

  std::shared_ptr<RepositoryController> repositoryController() const { return m_repositoryController.lock(); }
  std::shared_ptr<Repository> repository() const;
  // The working folder; none without a repository.
  std::optional<QUrl> repositoryURL() const;

  QList<ConflictedFileSelectionState> selectionStates() const { return m_selectionStates.value(); }
  std::optional<QString> selectedRelativePath() const { return m_selectedRelativePath.value(); }
  void setSelectedRelativePath(std::optional<QString> path);
  bool conflictListIsFocused() const { return m_conflictListIsFocused.value(); }
  void setConflictListIsFocused(bool focused);
  QString summary() const { return m_summary.value(); }
  bool isShowingLocalChanges() const { return m_isShowingLocalChanges.value(); }
  bool hasLocalChanges() const { return m_hasLocalChanges.value(); }
  bool haveLoadedLocalChanges() const { return m_haveLoadedLocalChanges.value(); }
  // The row of selectedRelativePath(); none when nothing is selected or no
  // row has that path.
  std::optional<ConflictedFileSelectionState> selectedSelectionState() const;

  // Each hands a new subscriber the current value first.
  platform::Publisher<QList<ConflictedFileSelectionState>> selectionStatesPublisher() const {
    return m_selectionStates.publisher();
  }
  platform::Publisher<std::optional<QString>> selectedRelativePathPublisher() const {
    return m_selectedRelativePath.publisher();
  }
  platform::Publisher<bool> isShowingLocalChangesPublisher() const {
    return m_isShowingLocalChanges.publisher();
  }
  platform::Publisher<QString> summaryPublisher() const { return m_summary.publisher(); }
  platform::Publisher<bool> conflictListIsFocusedPublisher() const {
    return m_conflictListIsFocused.publisher();
  }
  platform::Publisher<bool> hasLocalChangesPublisher() const { return m_hasLocalChanges.publisher(); }
  platform::Publisher<bool> haveLoadedLocalChangesPublisher() const {
    return m_haveLoadedLocalChanges.publisher();
  }
  // Every replacement of the rows, with the rows before it.
  platform::Publisher<SelectionStatesChange> selectionStatesChangePublisher() const {
    return m_selectionStatesChange.publisher();
  }
  // Before any published value changes.
  platform::Publisher<bool> objectWillChange() const { return m_objectWillChange.publisher(); }
  // Each resolve or revert that found the file not as its row showed it, or
  // that the repository refused.
  platform::Publisher<ActionRefusal> actionRefusedPublisher() const { return m_actionRefused.publisher(); }

  // Adds the newly conflicted paths of `conflictState` in display order, and
  // makes listed rows follow the index: a row whose conflict is gone is
  // resolved (elsewhere, when the list did not resolve it), one whose
  // conflict is back is unresolved. A state read before the list last
  // changed a row says nothing about that row.
  void updateList(const ConflictStatusState& conflictState);
  void updateLocalChangesVisibility();
  void showLocalChanges();
  // Only while rows are listed.
  void showConflicts();
  void toggleLocalChanges();
  // Replaces the row of the record's path, counting a resolution or its
  // revert; nothing for a path not listed.
  void updateSelectionState(const ConflictedFileSelectionState& state);
  bool isMergeToolOpen(const QString& relativePath) const;
  void refreshMergeToolStates();

  // The actions on one file. Those taking an optional row act on the
  // selected row without one, and do nothing when nothing is selected or
  // there is no repository. They run one at a time in the order they were
  // called, each on its path's row as the list holds it when its turn comes
  // (nothing for a path no longer listed), so an action called while another
  // runs acts on what that one left. Resolving and reverting write the file
  // and the index off the main thread and change the row once the write has
  // ended: after the call returns. They decide from the index as it is when
  // they write, not from the row: one that finds the file not as the row
  // showed it changes nothing in the repository, makes the row show the
  // index and is reported through actionRefusedPublisher(), as is a failure,
  // which leaves the row as it was.

  // Flips the choice of a side; choosing one side of a file that cannot be
  // merged drops the other.
  void toggleOurs(const std::optional<ConflictedFileSelectionState>& row = std::nullopt);
  void toggleTheirs(const std::optional<ConflictedFileSelectionState>& row = std::nullopt);
  // With exactly one side chosen, keeps that side's file and stages it;
  // with both or neither, a mergeable file goes to the merge tool, as does
  // a file whose merge tool is open. A resolved row is left alone.
  void resolve(const std::optional<ConflictedFileSelectionState>& row = std::nullopt);
  void resolveWithSelectedSide(const ConflictedFileSelectionState& row);
  // Asks the repository document, when it is a ConflictListHost,
  // on a later turn of the main queue.
  void openMergeTool(const ConflictedFileSelectionState& row);
  // Asks the user whether to revert `listed`, whose resolution reverting
  // would discard; `agreed` reverts it once they do, whoever asked is gone
  // by then, and only while the file is as `listed` shows it.
  using RevertConfirmation =
      std::function<void(const ConflictedFileSelectionState& listed, std::function<void()> agreed)>;
  // Puts a resolved file's conflict back into the index and its conflict
  // text into the working copy, with no side chosen. With `confirm`, a
  // resolution that asks first is reverted only once the user agreed to
  // lose it as it is when the revert's turn comes, not as the row showed it
  // at the press; an agreement that comes after that row changed, or after
  // the list started over, reverts nothing and is reported as
  // changedWhileAsked. A resolve or revert after the merge the rows were
  // listed in has ended writes nothing and is reported as operationEnded.
  void revert(const std::optional<ConflictedFileSelectionState>& row = std::nullopt,
              RevertConfirmation confirm = {});
  // The merge tool has staged the file already: only the row changes.
  void markResolved(const QString& relativePath) override;

  // The display order of paths: case-insensitive, runs of digits by their
  // value, and case deciding between paths that differ only in it.
  static bool displaysBefore(const QString& a, const QString& b);

 private:
  struct ResetState {
    RepositoryState repositoryState = RepositoryState::normal;
    std::optional<Reference> headReference;
    // Head references are equal by name and target.
    static bool equals(const ResetState& a, const ResetState& b);
    friend bool operator==(const ResetState& a, const ResetState& b) { return equals(a, b); }
  };

  ConflictListModel(const std::shared_ptr<RepositoryController>& controller, MergeToolFiles mergeToolFiles,
                    platform::UserDefaults& defaults);
  void setUp();
  std::shared_ptr<RepositoryDocument> document() const;
  void startOver(const ResetState& state);
  void setSelectionStates(QList<ConflictedFileSelectionState> states);
  // Replaces the row of the record's path as the index has it, leaving the
  // count of the list's own resolutions alone.
  void followIndex(const ConflictedFileSelectionState& state);
  void refuse(const QString& relativePath, ActionRefusal::Reason reason, const QString& detail = {});

  // An action at its turn, with its path's row as listed then.
  using Action = std::function<void(const ConflictedFileSelectionState& row)>;
  // What a write of the repository came to: the change it found, or why it
  // failed.
  struct WriteOutcome {
    std::optional<ConflictChange> change;
    ActionRefusal::Reason failure = ActionRefusal::Reason::failed;
    QString detail;
  };
  using Write = std::function<ConflictChange(const Repository& repository)>;
  using WriteDone = std::function<void(const WriteOutcome& outcome)>;
  // `unlisted` runs in place of `action` when the path is no longer listed.
  void enqueueAction(const QString& relativePath, Action action, std::function<void()> unlisted = {});
  void runActions();
  // Runs `write` on the shared pool and `done` on the main thread once it
  // has ended, while the list lives; the actions after it wait until then.
  void writeRepository(const QString& relativePath, Write write, WriteDone done);
  void resolveListedWithSelectedSide(const ConflictedFileSelectionState& row);
  // The row the user agreed to revert, and the list it was in.
  struct Agreement {
    ConflictedFileSelectionState row;
    std::uint64_t generation = 0;
  };
  void revertOnceConfirmed(const QString& relativePath, RevertConfirmation confirm,
                           std::optional<Agreement> agreed);
  static void unresolve(ConflictedFileSelectionState& row);
  void revertListed(const ConflictedFileSelectionState& row);
  std::optional<ConflictedFileSelectionState> listedRow(const QString& relativePath) const;
  void scheduleStatusUpdate();
  std::optional<ConflictedFileSelectionState> rowOrSelected(
      const std::optional<ConflictedFileSelectionState>& row) const;
  template <class T>
  void assign(platform::Published<T>& property, T value);

  std::weak_ptr<RepositoryController> m_repositoryController;
  MergeToolFiles m_mergeToolFiles;
  platform::UserDefaults& m_defaults;
  std::optional<platform::Subscription> m_stateResetter;
  std::optional<platform::Subscription> m_listUpdater;
  std::optional<platform::Subscription> m_mergeToolUpdater;
  std::optional<platform::Subscription> m_summaryUpdater;
  std::optional<platform::Subscription> m_localChangesListener;
  std::optional<platform::Subscription> m_diffFilterListener;
  platform::Published<QList<ConflictedFileSelectionState>> m_selectionStates;
  platform::Published<std::optional<QString>> m_selectedRelativePath{std::nullopt};
  platform::Published<bool> m_conflictListIsFocused{false};
  platform::Published<QString> m_summary;
  platform::Published<bool> m_isShowingLocalChanges{false};
  platform::Published<bool> m_hasLocalChanges{false};
  platform::Published<bool> m_haveLoadedLocalChanges{false};
  platform::Signal<SelectionStatesChange> m_selectionStatesChange;
  platform::Signal<bool> m_objectWillChange;
  platform::Signal<ActionRefusal> m_actionRefused;
  // When each row was last changed by the list's own actions or from the
  // index, on the clock of ConflictStatusState::readAt.
  QHash<QString, std::chrono::steady_clock::time_point> m_rowChangedAt;
  std::optional<ResetState> m_resetState;
  // Counts the starts over, so that an answer tells its list from a later one.
  std::uint64_t m_generation = 0;
  bool m_haveResetLocalChanges = false;
  // The actions waiting for their turn, the path whose write runs now, and
  // whether runActions() is handing out turns (an action's subscribers may
  // call the next one).
  std::deque<std::function<void()>> m_pendingActions;
  std::optional<QString> m_pathBeingWritten;
  bool m_isRunningActions = false;
  // Cancelled when the list goes: a write not begun by then never begins.
  platform::CancellationToken m_writesToken;
};

}  // namespace vantry
