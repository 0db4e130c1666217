/*
 * Checks that the preference accessors, the registered defaults and the wrap-lines publisher agree
 * with what the standard store holds. That store and the registration flag are shared by the whole
 * process, so the tests isolate themselves in two ways. The registration checks run in a child
 * process, which reports the first failed check through its exit code. The other tests write to
 * the store of the test process and hold a StandardDefaultsRestored, which puts the stored values
 * back when the test ends.
 */
#include "GitCore/git/Preferences.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <cstdlib>
#include <vector>

using platform::Subscription;
using platform::UserDefaults;
using vantry::Preferences;

namespace {

// Runs in a process of its own (the registration flag lives for the
// process); answers the number of the first failed check, 0 when all pass.
int registrationChecks() {
  auto& defaults = UserDefaults::standard();
  // A value stored under either key would be read in place of the fallback, so both go before the
  // first checks.
  defaults.remove(Preferences::kWrapLinesKey);
  defaults.remove(Preferences::kNumberOfContextLinesKey);
  if (Preferences::wrapLines()) return 1;
  if (Preferences::numberOfContextLines() != 0) return 2;
  if (Preferences::promptForTemporaryStash() || Preferences::fetchWithPrune() || Preferences::soundsEnabled())
    return 3;

  // From here the same getters must answer the registered values: true for the four switches of
  // checks 4 and 6, and 5 context lines where the fallback was 0.
  Preferences::registerDefaults();
  if (!Preferences::wrapLines()) return 4;
  if (Preferences::numberOfContextLines() != 5) return 5;
  if (!Preferences::promptForTemporaryStash() || !Preferences::fetchWithPrune() ||
      !Preferences::soundsEnabled())
    return 6;
  if (Preferences::pullWithRebase() || Preferences::bigSectionLabels()) return 7;
  if (defaults.contains(Preferences::kWrapLinesKey)) return 8;  // registered, not stored

  // A second registration changes nothing: neither another registration made
  // meanwhile nor what the user stored.
  defaults.registerDefaults({{Preferences::kWrapLinesKey, false}});
  // Sounds were registered as on, so reading off below can only come from this stored value. Wrap
  // lines was just registered as off, so a second registration that took effect would turn it on
  // again and end in 9.
  Preferences::setSoundsEnabled(false);
  Preferences::registerDefaults();
  if (Preferences::wrapLines()) return 9;
  if (Preferences::soundsEnabled()) return 10;
  return 0;
}

// Puts the standard store back as it was, so that what a test stored
// there is not what the tests after it read.
class StandardDefaultsRestored {
 public:
  StandardDefaultsRestored() {
    for (const QString& key : m_defaults.storedKeys()) m_stored.insert(key, m_defaults.value(key));
  }
  // Removes the keys the test added, then writes every remembered value back, which covers both
  // changed and removed keys.
  ~StandardDefaultsRestored() {
    for (const QString& key : m_defaults.storedKeys())
      if (!m_stored.contains(key)) m_defaults.remove(key);
    for (auto stored = m_stored.cbegin(); stored != m_stored.cend(); ++stored)
      m_defaults.setValue(stored.key(), stored.value());
  }

 private:
  UserDefaults& m_defaults = UserDefaults::standard();
  QVariantMap m_stored;
};

}  // namespace

// GoogleTest runs suites whose name ends in DeathTest before the others.
TEST(PreferencesDeathTest, RegistersTheDefaultsOncePerProcess) {
  // The threadsafe style starts the test program anew for the child, so the registration flag is
  // unset there even if this process has already registered. A plain fork would inherit the flag.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(registrationChecks()), ::testing::ExitedWithCode(0), "");
}

TEST(Preferences, AccessorsReadAndWriteTheirKeys) {
  // Declared first and so destroyed last, after everything else the test has set up.
  const StandardDefaultsRestored restored;
  struct Case {
    const QString& key;
    bool (*get)();
    void (*set)(bool);
  };
  // Each row ties one key to its getter and setter, so a new switch is covered by adding a row.
  const std::vector<Case> cases{
      {Preferences::kWrapLinesKey, Preferences::wrapLines, Preferences::setWrapLines},
      {Preferences::kPromptForTemporaryStashKey, Preferences::promptForTemporaryStash,
       Preferences::setPromptForTemporaryStash},
      {Preferences::kFetchWithPruneKey, Preferences::fetchWithPrune, Preferences::setFetchWithPrune},
      {Preferences::kSoundsEnabledKey, Preferences::soundsEnabled, Preferences::setSoundsEnabled},
      {Preferences::kPullWithRebaseKey, Preferences::pullWithRebase, Preferences::setPullWithRebase},
      {Preferences::kFetchAllRemotesKey, Preferences::fetchAllRemotes, Preferences::setFetchAllRemotes},
      {Preferences::kStashUntrackedFilesKey, Preferences::stashUntrackedFiles,
       Preferences::setStashUntrackedFiles},
      {Preferences::kReinstateStagingOnApplyStashKey, Preferences::reinstateStagingOnApplyStash,
       Preferences::setReinstateStagingOnApplyStash},
      {Preferences::kDeleteStashAfterApplyingKey, Preferences::deleteStashAfterApplying,
       Preferences::setDeleteStashAfterApplying},
      {Preferences::kReapplyStashAfterOperationKey, Preferences::reapplyStashAfterOperation,
       Preferences::setReapplyStashAfterOperation},
      {Preferences::kAlwaysAutoUpdateSubmodulesKey, Preferences::alwaysAutoUpdateSubmodules,
       Preferences::setAlwaysAutoUpdateSubmodules},
      {Preferences::kBigSectionLabelsKey, Preferences::bigSectionLabels, Preferences::setBigSectionLabels},
  };
  auto& defaults = UserDefaults::standard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_TRUE(c.key.endsWith(QLatin1String("Key")));
    // Both values are needed: false is also what an absent key answers, and true may be a
    // registered default.
    c.set(true);
    EXPECT_TRUE(c.get());
    // Reading the store directly catches a getter and setter that agree with each other but use
    // another key.
    EXPECT_EQ(defaults.value(c.key), QVariant(true));
    c.set(false);
    EXPECT_FALSE(c.get());
    EXPECT_EQ(defaults.value(c.key), QVariant(false));
  }

  Preferences::setNumberOfContextLines(3);
  EXPECT_EQ(Preferences::numberOfContextLines(), 3);
  // The key is spelled out here, and again for wrap lines below, because renaming a constant's
  // text would leave values already stored under the old key unread.
  EXPECT_EQ(defaults.integerValue(QStringLiteral("numberOfContextLinesKey")), 3);
  vantry::setWrapLinesKey(defaults, true);
  EXPECT_TRUE(Preferences::wrapLines());
  EXPECT_EQ(Preferences::kWrapLinesKey, QStringLiteral("wrapLinesKey"));
}

TEST(Preferences, WrapLinesPublisherDeliversTheCurrentValueThenChanges) {
  const StandardDefaultsRestored restored;
  // Gives the first delivery a known value, whatever the store held before.
  Preferences::setWrapLines(true);
  std::vector<bool> first, second;
  Subscription s1 = Preferences::wrapLinesPublisher().subscribe([&](const bool& v) { first.push_back(v); });
  // Checked without running an event loop: the current value must arrive during subscribe itself,
  // and changes during the setter.
  EXPECT_EQ(first, (std::vector<bool>{true}));
  Preferences::setWrapLines(false);
  EXPECT_EQ(first, (std::vector<bool>{true, false}));

  Subscription s2 = Preferences::wrapLinesPublisher().subscribe([&](const bool& v) { second.push_back(v); });
  // A late subscriber gets only the value of the moment, false, and not the true that came before
  // it.
  EXPECT_EQ(second, (std::vector<bool>{false}));
  Preferences::setBigSectionLabels(true);  // another key: nothing
  s1.cancel();
  Preferences::setWrapLines(true);
  // After the cancel the first list stays at two values, while the second goes on to receive true.
  EXPECT_EQ(first, (std::vector<bool>{true, false}));
  EXPECT_EQ(second, (std::vector<bool>{false, true}));
}
