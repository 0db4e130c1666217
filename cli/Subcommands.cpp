/*
 * Carries each subcommand from its arguments to an exit status, by bringing up the application and
 * handing it paths or a link. merge and mergetool meet in startMergeSession, which stays connected
 * until the application closes or the wait runs out. difftool collects its options from the
 * parent's command line, and handOffDifftoolSession records them in a session folder that later
 * runs can extend. In both session flows the folder is removed again when the hand-over throws.
 */
#include "cli/Subcommands.h"

#include "cli/ApplicationLauncher.h"
#include "cli/MergeToolState.h"
#include "cli/Parser.h"
#include "cli/RepositoryLocator.h"
#include "cli/ToolError.h"
#include "cli/VerboseLog.h"
#include "handoff/DiffToolMetaData.h"
#include "handoff/DifftoolOptions.h"
#include "handoff/HandoffError.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/MergeToolStatusWatcher.h"
#include "handoff/PrivateFolder.h"
#include "handoff/SessionFolderHold.h"
#include "handoff/UniversalLink.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

// A path that names nothing is reported before the application comes up:
// there is nothing it could show.
void requireExisting(const std::optional<QString>& path) {
  // An absent path passes, as the callers then fall back to the current directory.
  if (path && !RepositoryLocator::exists(*path)) throw ToolError::noSuchPath(*path);
}

}  // namespace

int Subcommands::open(const std::optional<QString>& repo) {
  requireExisting(repo);
  ApplicationLauncher::launchApplication();
  // A folder that exists but lies in no repository is reported only here, after the launch.
  const QString root = RepositoryLocator::repositoryPath(repo);
  ApplicationLauncher::openDocument(HandoffRequest{{root}, std::nullopt});
  return 0;
}

int Subcommands::compare(const QStringList& files) {
  ApplicationLauncher::launchApplication();
  QStringList paths;
  for (const QString& file : files) paths.append(RepositoryLocator::resolvedFilePath(file));
  ApplicationLauncher::openDocument(HandoffRequest{paths, std::nullopt});
  return 0;
}

int Subcommands::diff(const std::optional<QString>& repo, const QString& revspecA,
                      const std::optional<QString>& revspecB, const QStringList& paths, bool separated) {
  requireExisting(repo);
  ApplicationLauncher::launchApplication();
  // The folder goes into the link as resolved, without a climb to the repository root.
  const QString repository = RepositoryLocator::resolvedFilePath(repo.value_or(QStringLiteral(".")));
  // Which words are revisions and which paths is the application's to
  // tell, as it alone reads the repository.
  const auto link = diffLink(repository, revspecA, revspecB, paths, separated);
  if (!link) throw ToolError::noRepository(repository);
  ApplicationLauncher::openDocument(HandoffRequest{{}, *link});
  return 0;
}

int Subcommands::merge(const QString& file) {
  verboseLog(QStringLiteral("Running Merge Command…"));
  const int status = startMergeSession(file, ApplicationLauncher::homeFromEnvironment());
  verboseLog(QStringLiteral("Finished"));
  return status;
}

int Subcommands::mergetool(const QString& merged) {
  return startMergeSession(merged, ApplicationLauncher::homeFromEnvironment());
}

int Subcommands::startMergeSession(const QString& file, const std::optional<QString>& home,
                                   std::chrono::milliseconds wait) {
  ApplicationLauncher::launchApplication(home);
  // The file given is the one to merge, also when it is a link.
  const QString path = RepositoryLocator::resolvedFolderPath(file);
  // The climb starts at the file itself, which is no directory and so only leads on to its folder.
  const auto root = RepositoryLocator::repositoryRoot(path);
  if (!root) throw ToolError::invalidPath(path);

  const MergeToolMetaData metadata = MergeToolMetaData::create(*root, path);
  // Lets go of the shared watcher before deleting the folder it watches. The three throws below
  // each run this first; it captures locals by reference and must not outlive the call.
  auto removeSession = [&] {
    MergeToolState::shared().setWatcher(nullptr);
    QDir(metadata.path()).removeRecursively();
  };
  auto watcher = MergeToolStatusWatcher::create(metadata);
  // The watch is in place before the application hears of the session, so
  // no outcome can be written unseen.
  if (!watcher->waitUntilStarted()) {
    removeSession();
    throw HandoffError(QStringLiteral("Could not watch the session folder ") + metadata.path());
  }
  MergeToolState::shared().setWatcher(watcher);

  // Declared outside the try block because the connection has to stay open for the wait that
  // follows it.
  std::unique_ptr<HandoffConnection> connection;
  try {
    connection = ApplicationLauncher::openDocument(HandoffRequest{{metadata.path()}, std::nullopt}, home);
  } catch (...) {
    removeSession();
    throw;
  }
  // False means the wait ran out with the connection still open. The session folder stays in place
  // on this exit, unlike on those that throw.
  if (!connection->waitForClose(wait)) return kNotResolvedStatus;
  // The application ended; an outcome it wrote just before is still read.
  watcher->checkNow();
  // Must follow the last check, since it deletes the folder an outcome would be read from. Getting
  // this far means that check did not end the process.
  removeSession();
  throw HandoffError(QStringLiteral("Vantry quit before the merge of %1 was finished").arg(path));
}

int Subcommands::difftool(const QString& local, const QString& remote, const QString& merged) {
  verboseLog(QStringLiteral("local: ") + local);
  verboseLog(QStringLiteral("remote: ") + remote);
  verboseLog(QStringLiteral("merged: ") + merged);
  // Outside a repository the root is simply absent; unlike in a merge, that is no error here.
  const auto root = RepositoryLocator::repositoryRoot(QDir::cleanPath(QDir::currentPath()));
  const auto parsed = Parser::readParentCommandLine(root);
  // When the parent's command line gives nothing, the optional values are empty and the four flags
  // false, and the session goes ahead with the three paths alone.
  const DifftoolOptions options(root, parsed ? std::optional<int32_t>(parsed->pid) : std::nullopt,
                                parsed ? parsed->revspecA : std::nullopt,
                                parsed ? parsed->revspecB : std::nullopt, local, remote, merged,
                                parsed && parsed->useMergeBase, parsed && parsed->unstaged,
                                parsed && parsed->staged, parsed && parsed->isMerge);
  return handOffDifftoolSession(options);
}

int Subcommands::handOffDifftoolSession(const DifftoolOptions& options) {
  verboseLog(QStringLiteral("options: ") + options.description());
  verboseLog(QStringLiteral("running vantry difftool…"));
  PrivateFolder::ensure();
  // The options alone decide the folder, so two runs share a session only when theirs yield the
  // same path.
  const QString folder = options.sessionFolderPath();
  std::optional<DiffToolMetaData> existing;
  // Only a session that a document still shows is extended; a folder left
  // behind by an earlier run is replaced.
  if (SessionFolderHold::isHeld(folder)) {
    // This can still come back empty for a held folder; the run then creates a new record below
    // instead of appending.
    existing = DiffToolMetaData::existing(options);
  } else if (QFileInfo::exists(folder)) {
    QDir(folder).removeRecursively();
  }

  std::optional<DiffToolMetaData> metadata;
  if (existing) {
    metadata = existing->appending(options);
    verboseLog(QStringLiteral("found metadata"));
  } else {
    verboseLog(QStringLiteral("creating metadata"));
    metadata.emplace(options);
  }
  verboseLog(QStringLiteral("writing metadata"));
  // The record has to be on disk before the application is called, because the request carries
  // nothing but the folder's path.
  metadata->writeToSessionFolder();
  // An extended session needs no launch and no request. When git difftool runs the tool for three
  // files in turn, the first run opens the document, and the other two append and leave here,
  // provided they reach the same folder while it is held.
  if (existing) {
    verboseLog(QStringLiteral("exiting"));
    return 0;
  }

  try {
    ApplicationLauncher::launchApplication();
    verboseLog(QStringLiteral("calling open…"));
    ApplicationLauncher::openDocument(HandoffRequest{{folder}, std::nullopt});
  } catch (...) {
    // The launch is inside the try block too, so a failure of either step leaves no folder behind.
    // Only a folder newly written by this run gets here, never an extended one.
    QDir(folder).removeRecursively();
    throw;
  }
  verboseLog(QStringLiteral("open exited"));
  return 0;
}

}  // namespace vantry
