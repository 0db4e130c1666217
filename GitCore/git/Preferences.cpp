/*
 * Reads and writes the git layer's settings in the standard user defaults, with a typed accessor
 * pair over each key. Most Booleans pass through boolFor and setBoolFor, while line wrapping has
 * free functions that take the defaults to use. The context line count can also be overridden per
 * thread, and that override is looked at before the stored value. registerDefaults has to run
 * before the first read for the built-in defaults to count.
 */
#include "GitCore/git/Preferences.h"

#include "platform/UserDefaults.h"

#include <QVariantMap>

#include <atomic>

namespace vantry {

namespace {

std::atomic<bool> g_defaultsRegistered{false};

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

bool boolFor(const QString& key) { return defaults().boolValue(key); }

void setBoolFor(const QString& key, bool value) { defaults().setValue(key, value); }

}  // namespace

bool wrapLinesKey(const platform::UserDefaults& defaults) {
  return defaults.boolValue(Preferences::kWrapLinesKey);
}

void setWrapLinesKey(platform::UserDefaults& defaults, bool wrap) {
  defaults.setValue(Preferences::kWrapLinesKey, wrap);
}

void Preferences::registerDefaults() {
  if (g_defaultsRegistered) return;
  defaults().registerDefaults({
      {kPromptForTemporaryStashKey, true},
      {kFetchWithPruneKey, true},
      {kSoundsEnabledKey, true},
      {kWrapLinesKey, true},
      {kNumberOfContextLinesKey, 5},
  });
  // Raised only after the registration, so a caller that returns early because of it finds the
  // defaults in place.
  g_defaultsRegistered = true;
}

// --- Per-request context lines (git worker services) ---
namespace {
// Empty means no override. Each thread has its own, so a scope on one thread leaves the count seen
// by the others alone.
thread_local std::optional<qint64> t_contextLinesOverride;
}  // namespace

// Saves the override it replaces, which is what lets scopes nest. With 5 stored, a scope of 10
// holding a scope of 0 answers 0 inside, 10 once the inner one ends and 5 after both.
Preferences::ContextLinesScope::ContextLinesScope(qint64 lines) : m_previous(t_contextLinesOverride) {
  t_contextLinesOverride = lines;
}

// Scopes must end in reverse order of their making, or an older count would be put back over a
// newer one.
Preferences::ContextLinesScope::~ContextLinesScope() { t_contextLinesOverride = m_previous; }

qint64 Preferences::numberOfContextLines() {
  // Tests whether an override is present, not its value, so an override of 0 lines counts.
  if (t_contextLinesOverride) return *t_contextLinesOverride;
  return defaults().integerValue(kNumberOfContextLinesKey);
}
// Changes the stored setting only; a scope alive on this thread still hides it from
// numberOfContextLines.
void Preferences::setNumberOfContextLines(qint64 lines) {
  defaults().setValue(kNumberOfContextLinesKey, lines);
}

bool Preferences::wrapLines() { return wrapLinesKey(defaults()); }
void Preferences::setWrapLines(bool wrap) { setWrapLinesKey(defaults(), wrap); }

platform::Publisher<bool> Preferences::wrapLinesPublisher() {
  return platform::Publisher<bool>([](platform::Publisher<bool>::Callback callback) {
    return defaults().observe(
        kWrapLinesKey,
        [callback = std::move(callback)](const QVariant& value) {
          // An invalid variant, one that holds no value, is published as false.
          callback(value.isValid() && value.toBool());
        },
        true);
  });
}

bool Preferences::promptForTemporaryStash() { return boolFor(kPromptForTemporaryStashKey); }
void Preferences::setPromptForTemporaryStash(bool prompt) { setBoolFor(kPromptForTemporaryStashKey, prompt); }
bool Preferences::fetchWithPrune() { return boolFor(kFetchWithPruneKey); }
void Preferences::setFetchWithPrune(bool prune) { setBoolFor(kFetchWithPruneKey, prune); }
bool Preferences::soundsEnabled() { return boolFor(kSoundsEnabledKey); }
void Preferences::setSoundsEnabled(bool enabled) { setBoolFor(kSoundsEnabledKey, enabled); }
// registerDefaults leaves out this key and those below, so they read false until written.
bool Preferences::pullWithRebase() { return boolFor(kPullWithRebaseKey); }
void Preferences::setPullWithRebase(bool rebase) { setBoolFor(kPullWithRebaseKey, rebase); }
bool Preferences::fetchAllRemotes() { return boolFor(kFetchAllRemotesKey); }
void Preferences::setFetchAllRemotes(bool all) { setBoolFor(kFetchAllRemotesKey, all); }
bool Preferences::stashUntrackedFiles() { return boolFor(kStashUntrackedFilesKey); }
void Preferences::setStashUntrackedFiles(bool stash) { setBoolFor(kStashUntrackedFilesKey, stash); }
bool Preferences::reinstateStagingOnApplyStash() { return boolFor(kReinstateStagingOnApplyStashKey); }
void Preferences::setReinstateStagingOnApplyStash(bool reinstate) {
  setBoolFor(kReinstateStagingOnApplyStashKey, reinstate);
}
bool Preferences::deleteStashAfterApplying() { return boolFor(kDeleteStashAfterApplyingKey); }
void Preferences::setDeleteStashAfterApplying(bool remove) {
  setBoolFor(kDeleteStashAfterApplyingKey, remove);
}
bool Preferences::reapplyStashAfterOperation() { return boolFor(kReapplyStashAfterOperationKey); }
void Preferences::setReapplyStashAfterOperation(bool reapply) {
  setBoolFor(kReapplyStashAfterOperationKey, reapply);
}
bool Preferences::alwaysAutoUpdateSubmodules() { return boolFor(kAlwaysAutoUpdateSubmodulesKey); }
void Preferences::setAlwaysAutoUpdateSubmodules(bool update) {
  setBoolFor(kAlwaysAutoUpdateSubmodulesKey, update);
}
bool Preferences::bigSectionLabels() { return boolFor(kBigSectionLabelsKey); }
void Preferences::setBigSectionLabels(bool big) { setBoolFor(kBigSectionLabelsKey, big); }

}  // namespace vantry
