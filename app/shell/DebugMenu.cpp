/*
 * Holds the developer menu's items as one fixed table and registers a command that does nothing
 * for each. The table is the single source: addCommands() walks items(), so a new row gets its
 * inert command with no further change.
 */
#include "app/shell/DebugMenu.h"

#include "platform/ui/commands/Responder.h"

namespace vantry::app {

// Built on the first call and kept until the program ends, so references to the list and its items
// stay valid between calls.
const std::vector<DebugMenu::Item>& DebugMenu::items() {
  // Rows fill Item by position: command, title key, English title. The last two are both const
  // char*, so swapping them would still compile. They point at string literals, which nobody has
  // to free.
  static const std::vector<Item> list = {
      {QStringLiteral("createRepositoryWithManyConflicts"), "debug.many-conflicts",
       "Create Repository With Many Conflicts"},
      {QStringLiteral("createRepositoryWithInjectedConflicts"), "debug.injected-conflicts",
       "Create Repository With Injected Conflicts"},
      {QStringLiteral("toggleHighlightCenterSegment"), "debug.highlight-center-segment",
       "Highlight Centre Segment"},
      {QStringLiteral("createBlankTempRepository"), "debug.blank-repository",
       "Create Blank Temporary Repository"},
      {QStringLiteral("createRepositoryWithOnlyWhitespaceChanges"), "debug.whitespace-changes",
       "Create Repository With Only Whitespace Changes"},
      {QStringLiteral("createRepoWithBinaryConflict"), "debug.binary-conflict",
       "Create Repository With a Binary Conflict"},
      {QStringLiteral("createRepositoryWithMergeConflict"), "debug.merge-conflict",
       "Create Repository With a Merge Conflict"},
      {QStringLiteral("createRepositoryWithStashConflict"), "debug.stash-conflict",
       "Create Repository With a Stash Conflict"},
      {QStringLiteral("openMergeToolViaGit"), "debug.merge-tool-git", "Open Merge Tool Through Git"},
      {QStringLiteral("openDiffToolViaGit"), "debug.diff-tool-git", "Open Diff Tool Through Git"},
      {QStringLiteral("logMemoryUsage"), "debug.memory-usage", "Log Memory Usage"},
      {QStringLiteral("resetOpenedMergeToolState"), "debug.reset-merge-tool",
       "Reset Opened Merge Tool State"},
      {QStringLiteral("resetUnlockScrollState"), "debug.reset-unlock-scroll", "Reset Unlock Scroll State"},
      {QStringLiteral("resetTips"), "debug.reset-tips", "Reset Tips"},
      {QStringLiteral("purgeRepositoryBookmarks"), "debug.purge-bookmarks", "Purge Repository Bookmarks"},
      {QStringLiteral("openMergeToolViaCLI"), "debug.merge-tool-cli",
       "Open Merge Tool Through the Command Line"},
      {QStringLiteral("resetReviewRequestState"), "debug.reset-review-request", "Reset Review Request State"},
  };
  return list;
}

// Takes only the command name from each row; the key and title play no part here. The empty
// handler ignores the command it is given, so sending "resetTips", for example, is accepted and
// resets nothing.
void DebugMenu::addCommands(platform::ui::CommandTable& table) {
  for (const Item& item : items()) table.add(item.command, [](const platform::ui::Command&) {});
}

}  // namespace vantry::app
