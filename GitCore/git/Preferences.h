#pragma once

#include "platform/Published.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {
class UserDefaults;
}

namespace vantry {

// The settings of the git layer, kept in the standard user defaults of the
// running process. No state of its own besides the registration flag; every
// accessor may be used from any thread.
class Preferences {
 public:
  static inline const QString kNumberOfContextLinesKey = QStringLiteral("numberOfContextLinesKey");
  static inline const QString kWrapLinesKey = QStringLiteral("wrapLinesKey");
  static inline const QString kPromptForTemporaryStashKey = QStringLiteral("promptForTemporaryStashKey");
  static inline const QString kFetchWithPruneKey = QStringLiteral("fetchWithPruneKey");
  static inline const QString kSoundsEnabledKey = QStringLiteral("soundsEnabledKey");
  static inline const QString kPullWithRebaseKey = QStringLiteral("pullWithRebaseKey");
  static inline const QString kFetchAllRemotesKey = QStringLiteral("fetchAllRemotesKey");
  static inline const QString kStashUntrackedFilesKey = QStringLiteral("stashUntrackedFilesKey");
  static inline const QString kReinstateStagingOnApplyStashKey =
      QStringLiteral("reinstateStagingOnApplyStashKey");
  static inline const QString kDeleteStashAfterApplyingKey = QStringLiteral("deleteStashAfterApplyingKey");
  static inline const QString kReapplyStashAfterOperationKey =
      QStringLiteral("reapplyStashAfterOperationKey");
  static inline const QString kAlwaysAutoUpdateSubmodulesKey =
      QStringLiteral("alwaysAutoUpdateSubmodulesKey");
  static inline const QString kBigSectionLabelsKey = QStringLiteral("bigSectionLabelsKey");

  // Registers the defaults (wrap lines, prompt for a temporary stash, fetch
  // with prune and sounds on; 5 context lines) once per process; later calls
  // do nothing.
  static void registerDefaults();

  // 0 when unset and the defaults are not registered. Inside a
  // ContextLinesScope on the calling thread, the scope's count instead.
  static qint64 numberOfContextLines();
  static void setNumberOfContextLines(qint64 lines);

  // --- Per-request context lines (git worker services) ---
  // Makes numberOfContextLines() answer `lines` on the constructing thread
  // while the scope lives, so that concurrent requests of one process each
  // build their diff options with their own count; scopes nest. Destroyed on
  // the thread that made it.
  class ContextLinesScope {
   public:
    explicit ContextLinesScope(qint64 lines);
    ~ContextLinesScope();
    ContextLinesScope(const ContextLinesScope&) = delete;
    ContextLinesScope& operator=(const ContextLinesScope&) = delete;

   private:
    std::optional<qint64> m_previous;
  };

  // Through the `wrapLinesKey` property of the standard user defaults.
  static bool wrapLines();
  static void setWrapLines(bool wrap);
  // The current value on subscription, then every value written.
  static platform::Publisher<bool> wrapLinesPublisher();

  // Unset keys read false unless a default is registered.
  static bool promptForTemporaryStash();
  static void setPromptForTemporaryStash(bool prompt);
  static bool fetchWithPrune();
  static void setFetchWithPrune(bool prune);
  static bool soundsEnabled();
  static void setSoundsEnabled(bool enabled);
  static bool pullWithRebase();
  static void setPullWithRebase(bool rebase);
  static bool fetchAllRemotes();
  static void setFetchAllRemotes(bool all);
  static bool stashUntrackedFiles();
  static void setStashUntrackedFiles(bool stash);
  static bool reinstateStagingOnApplyStash();
  static void setReinstateStagingOnApplyStash(bool reinstate);
  static bool deleteStashAfterApplying();
  static void setDeleteStashAfterApplying(bool remove);
  static bool reapplyStashAfterOperation();
  static void setReapplyStashAfterOperation(bool reapply);
  static bool alwaysAutoUpdateSubmodules();
  static void setAlwaysAutoUpdateSubmodules(bool update);
  static bool bigSectionLabels();
  static void setBigSectionLabels(bool big);
};

// The Boolean under "wrapLinesKey" of `defaults`, observable through
// `UserDefaults::observe` with that key.
bool wrapLinesKey(const platform::UserDefaults& defaults);
void setWrapLinesKey(platform::UserDefaults& defaults, bool wrap);

}  // namespace vantry
