/*
 * Translates the closed set of user actions and property keys into the strings that usage signals
 * and breadcrumbs carry. Constant tables indexed by enumerator value hold the names, so their
 * order is part of the contract with the enums in the header. send() builds the payload and the
 * signal name, hands both to the analytics service, and adds a breadcrumb only if the service
 * reports the signal as sent.
 */
#include "app/analytics/ActionAnalytics.h"

#include "platform/CrashReporter.h"
#include "platform/UsageAnalytics.h"

#include <array>

namespace vantry::app::ActionAnalytics {

namespace {

struct ActionName {
  const char* name;
  int category;
};

// In the order of Action: its name and its category's place in kCategories.
constexpr std::array<ActionName, 34> kActions{{
    {"showAbout", 0},
    {"showPreferences", 0},
    {"sendFeedback", 0},
    {"showSidebar", 0},
    {"hideSidebar", 0},
    {"showInfoSidebar", 0},
    {"hideInfoSidebar", 0},
    {"showCommandLineDialog", 1},
    {"installCommandLineTool", 1},
    {"openRepository", 2},
    {"closeRepository", 2},
    {"showCommitList", 2},
    {"selectOneCommit", 2},
    {"selectTwoCommits", 2},
    {"selectedConflictedFile", 2},
    {"choseOneSideOfConflictedFile", 2},
    {"choseBothSidesOfConflictedFile", 2},
    {"resolveWithSide", 2},
    {"openGitMerge", 2},
    {"closeGitMerge", 2},
    {"openGitDiffWindow", 2},
    {"closeGitDiffWindow", 2},
    {"openGitDiffTool", 2},
    {"closeGitDiffTool", 2},
    {"selectReference", 2},
    {"resolvedAllFiles", 2},
    {"openFileComparison", 3},
    {"closeFileComparison", 3},
    {"addEntriesToComparisonShelf", 3},
    {"removeEntriesFromComparisonShelf", 3},
    {"setAEntry", 3},
    {"setBEntry", 3},
    {"openFileMerge", 4},
    {"closeFileMerge", 4},
}};
// This compares sizes, not order: a new action needs its row at the same position as its
// enumerator. One added at the end of the enum also has to replace closeFileMerge here.
static_assert(kActions.size() == std::size_t(Action::closeFileMerge) + 1);

constexpr std::array<const char*, 5> kCategories{"misc", "cli", "git", "compareFiles", "mergeFiles"};

constexpr std::array<const char*, 7> kPropertyKeys{
    "fileExtension",         "numberOfConflictedFiles", "stringLength",        "numberOfFilesInGitDiff",
    "numberOfChangesInDiff", "numberOfConflictsInDiff", "numberOfShelfEntries"};
// The same holds for the property keys: the strings follow the enumerators one for one.
static_assert(kPropertyKeys.size() == std::size_t(PropertyKey::numberOfShelfEntries) + 1);

}  // namespace

QString rawValue(Action action) { return QString::fromLatin1(kActions[std::size_t(action)].name); }

std::optional<Action> action(const QString& rawValue) {
  for (std::size_t index = 0; index < kActions.size(); ++index) {
    // The position in the table is the enumerator's value, so the index converts straight back and
    // undoes rawValue().
    if (rawValue == QLatin1String(kActions[index].name)) return Action(index);
  }
  return std::nullopt;
}

QString category(Action action) {
  // Two lookups: openRepository has category 2 in its row, and place 2 of kCategories is "git".
  return QString::fromLatin1(kCategories[std::size_t(kActions[std::size_t(action)].category)]);
}

QString rawValue(PropertyKey key) { return QString::fromLatin1(kPropertyKeys[std::size_t(key)]); }

QMap<QString, QString> payload(Action action, const Properties& properties) {
  QMap<QString, QString> payload;
  for (auto entry = properties.cbegin(); entry != properties.cend(); ++entry)
    payload.insert(rawValue(entry.key()), entry.value());
  // No property key is named "category", so this insertion replaces none of the properties.
  payload.insert(QStringLiteral("category"), category(action));
  return payload;
}

void send(Action action, const Properties& properties) {
  auto& analytics = platform::UsageAnalytics::shared();
  // The same values go into the signal and, as text, into the breadcrumb, so the two agree.
  const QMap<QString, QString> values = payload(action, properties);
  const QString name = QStringLiteral("action:") + rawValue(action);
  // The opt-out covers the breadcrumb too: it names what the user did.
  if (!analytics.send(name, std::nullopt, values)) return;
  platform::CrashReporter::addBreadcrumb(
      {name + QStringLiteral(" - ") + platform::UsageAnalytics::payloadText(values),
       2,
       std::nullopt,
       QStringLiteral("default"),
       {}});
}

}  // namespace vantry::app::ActionAnalytics
