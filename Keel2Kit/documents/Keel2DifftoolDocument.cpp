/*
 * Shows the file pairs that a difftool session folder names, and follows the folder while more
 * pairs arrive. read() loads the metadata, opens the session's repository and watches the folder;
 * a change loads the metadata again and adds only the entries that are new. Pairs are kept in a
 * map by relative path, with the pathspec giving their order, and the file list and the texts are
 * drawn from these two. The selected changesets come from the session's revisions, once the
 * repository is there, while the texts are made from the paired files. Closing the document or
 * quitting ends the session and removes its folder.
 */
#include "Keel2Kit/documents/Keel2DifftoolDocument.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryWindow.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "Utilities/FSEventsWatcher.h"
#include "Utilities/Logging.h"
#include "Utilities/PathText.h"
#include "handoff/HandoffError.h"
#include "handoff/SessionFolderHold.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace vantry {

namespace {

using platform::ui::L;

// Git names the absent side of an added or deleted file /dev/null; an empty path counts the same.
bool isMissingSide(const QString& side) { return side.isEmpty() || side == QLatin1String("/dev/null"); }

// Judged by the names alone, without a look at the disk: "/dev/null" and "/tmp/s/a.c" make an
// added file, the reverse a deleted one. A pair with no side at all has no type, and the list
// leaves it out.
std::optional<DeltaType> deltaType(const Keel2DifftoolDocument::LocalAndRemote& pair) {
  const bool noLocal = isMissingSide(pair.first);
  const bool noRemote = isMissingSide(pair.second);
  if (noLocal && noRemote) return std::nullopt;
  if (noLocal) return DeltaType::added;
  if (noRemote) return DeltaType::deleted;
  return DeltaType::modified;
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Both paths must be canonical, since this compares text only. The added slash keeps "/tmp/s2/a"
// from counting as inside "/tmp/s". An empty folder contains nothing; without that check the
// prefix would be "/" and match every absolute path.
bool isInside(const QString& canonicalPath, const QString& canonicalFolder) {
  return !canonicalFolder.isEmpty() &&
         (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/')));
}

// The files below `folder`, hidden ones included, as paths relative to it;
// none when it cannot be listed.
std::optional<std::vector<QString>> filesBelow(const QString& folder) {
  const QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) return std::nullopt;
  std::vector<QString> files;
  // Links to folders are not followed, so a link that points back up cannot make the walk endless.
  // The entries come in no sorted order.
  QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    if (QFileInfo(path).isDir()) continue;  // a link to a folder counts as one
    files.push_back(dir.relativeFilePath(path));
  }
  return files;
}

// Lets an empty revision in the metadata count as an absent one.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

Keel2DifftoolDocument::Keel2DifftoolDocument() = default;
Keel2DifftoolDocument::~Keel2DifftoolDocument() = default;

void Keel2DifftoolDocument::read(const QUrl& url, const QString& type) {
  try {
    m_metadata = DiffToolMetaData::load(url);
  } catch (const HandoffError& error) {
    throw platform::ui::DocumentError(L("difftool.error.open", "The difftool session could not be opened."),
                                      error.description());
  }
  // Checked before the folder is held and the base opens anything, so a refused repository leaves
  // neither behind.
  if (const std::optional<QString> problem =
          Keel2DocumentController::sessionRepositoryProblem(m_metadata->repo()))
    throw platform::ui::DocumentError(L("difftool.error.open", "The difftool session could not be opened."),
                                      *problem);
  // Canonical, because isAllowedSide() and removeSessionFolder() compare it with canonical paths.
  // It is empty when the folder does not resolve, and then reloading and removal do nothing.
  m_sessionFolder = QFileInfo(url.toLocalFile()).canonicalFilePath();
  m_hold = std::make_unique<SessionFolderHold>(m_sessionFolder);
  // The base is opened on the repository that the metadata names, not on the session folder.
  Keel2BaseDocument::read(QUrl::fromLocalFile(m_metadata->repo()), type);
  setDiffContext(DiffContext::commit);
  // The callbacks hold the document weakly, so that neither the watcher nor the application keeps
  // a closed document alive.
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  auto cleanUp = [weak] {
    if (const auto self = std::static_pointer_cast<Keel2DifftoolDocument>(weak.lock()))
      self->removeSessionFolder();
  };
  // Closing and quitting can both happen to one document. A second clean-up finds the folder gone,
  // the pairs cleared and the watcher dropped, and changes nothing more.
  connect(this, &platform::ui::Document::closed, this, cleanUp);
  if (QCoreApplication* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, cleanUp);
  // No previous metadata means that the entries loaded so far all count as new. They are added
  // before the watcher starts, so a later change is compared with a state already applied.
  applyNewEntries(std::nullopt);
  m_watcher = std::make_unique<FSEventsWatcher>(QStringList{url.toLocalFile()});
  m_watcher->watch([weak](const std::vector<FileEvent>&) {
    if (const auto self = std::static_pointer_cast<Keel2DifftoolDocument>(weak.lock()))
      self->sessionFolderDidChange();
  });
}

void Keel2DifftoolDocument::setUp() {
  Keel2BaseDocument::setUp();
  // The attempt made while reading gives up if the repository controller does not exist yet, so
  // the sides are chosen again here.
  updateSelectedChangesets();
}

void Keel2DifftoolDocument::setMetadata(std::optional<DiffToolMetaData> metadata) {
  // The old metadata is kept for the comparison, and the new one stored before applyNewEntries()
  // reads it from the member.
  std::optional<DiffToolMetaData> previous = std::move(m_metadata);
  m_metadata = std::move(metadata);
  applyNewEntries(previous);
}

void Keel2DifftoolDocument::sessionFolderDidChange() {
  if (m_sessionFolder.isEmpty()) return;
  try {
    setMetadata(DiffToolMetaData::load(QUrl::fromLocalFile(m_sessionFolder)));
  } catch (const HandoffError& error) {
    // A failed load keeps the metadata and pairs already shown; the next change in the folder
    // tries again.
    logError(nullptr, "difftool: %{public}@", QString::fromUtf8(error.what()));
  }
}

void Keel2DifftoolDocument::applyNewEntries(const std::optional<DiffToolMetaData>& previous) {
  m_revspecA = m_metadata ? m_metadata->revspecA() : std::nullopt;
  m_revspecB = m_metadata ? m_metadata->revspecB() : std::nullopt;
  // The sides are chosen when metadata first arrives. Later loads leave the selection alone and
  // only add pairs.
  if (!previous) updateSelectedChangesets();
  if (!m_metadata) return;
  for (const DifftoolOptions& options : m_metadata->newOptions(previous)) add(options);
}

// Chooses the sides from the metadata and selects them. Without a first side the selection stays
// as it was; a missing second side still leaves the first one selected alone. The "unstaged" and
// "staged" flags win over the revision named for their side.
void Keel2DifftoolDocument::updateSelectedChangesets() {
  // Asks only for a controller that already exists, so that calling this during read() does not
  // create one.
  const std::shared_ptr<RepositoryController> controller = repositoryControllerIfMade();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository) return;
  std::optional<Changeset> first;
  try {
    if (m_metadata && m_metadata->unstaged()) {
      first = Changeset::unstaged(repository);
    } else if (nonEmpty(m_revspecA)) {
      const std::optional<Commit> commit = repository->commit(*m_revspecA);
      if (!commit) return;
      first = Changeset::forCommit(*commit);
    } else {
      return;
    }
  } catch (const std::exception& error) {
    logError(nullptr, "difftool: the first revision does not resolve: %{public, redact.paths}@",
             QString::fromUtf8(error.what()));
    return;
  }
  std::optional<Changeset> second;
  if (m_metadata && m_metadata->staged()) {
    second = Changeset::staged(repository);
  } else if (nonEmpty(m_revspecB)) {
    try {
      if (const std::optional<Commit> commit = repository->commit(*m_revspecB))
        second = Changeset::forCommit(*commit);
    } catch (const std::exception& error) {
      // The first revision is still shown, against the work tree.
      logError(nullptr, "difftool: the second revision does not resolve: %{public, redact.paths}@",
               QString::fromUtf8(error.what()));
    }
  }
  // Compares from the point where the two lines of history parted, as git's three-dot diff does.
  // For main and topic the first side becomes their merge base; when the second side is absent or
  // no commit, the base is taken with HEAD. A first side that is not a commit has no base and is
  // left alone.
  if (m_metadata && m_metadata->useMergeBase() && first->kind() == Changeset::Kind::commit) {
    const std::optional<Commit> other =
        second && second->kind() == Changeset::Kind::commit ? second->commit() : repository->headCommit();
    if (other) {
      try {
        if (const std::optional<Commit> base = first->commit()->mergeBase(*other)) {
          first = Changeset::forCommit(*base);
          // The name follows the side, so that the subtitle shows the commit really compared.
          m_revspecA = base->oid().shortRawValue();
        }
      } catch (const std::exception& error) {
        // The first revision itself is compared instead.
        logError(nullptr, "difftool: no merge base: %{public, redact.paths}@",
                 QString::fromUtf8(error.what()));
      }
    }
  }
  std::vector<Changeset> changesets{*first};
  if (second) changesets.push_back(*second);
  setSelectedChangesets(std::move(changesets));
  Q_EMIT subtitleChanged();
}

bool Keel2DifftoolDocument::isAllowedSide(const QString& side) const {
  if (isMissingSide(side)) return true;
  const QFileInfo info(side);
  if (!info.exists()) return true;  // nothing is read from it
  // Links are resolved first, so a link in the session folder counts by where it leads, not by
  // where it lies. Without metadata the repository is empty and only the session folder can match.
  const QString canonical = info.canonicalFilePath();
  const QString repository = m_metadata ? QFileInfo(m_metadata->repo()).canonicalFilePath() : QString();
  return isInside(canonical, m_sessionFolder) || isInside(canonical, repository);
}

void Keel2DifftoolDocument::add(const DifftoolOptions& options) {
  // The session file is outside input: a side is only read where the tool
  // puts them.
  for (const QString& side : {options.local(), options.remote()}) {
    if (isAllowedSide(side)) continue;
    logShell(platform::LogLevel::info,
             "difftool: ignoring a file pair outside the session: %{public, redact.paths}@",
             options.merged());
    // One refused side drops the whole pair, so the path enters neither the map nor the list. The
    // message is collected here and shown once the current call is over.
    m_ignoredPairs.append(L("difftool.error.pair-outside",
                            "The pair for %1 names %2, which is neither in the session folder nor in the "
                            "repository %3.")
                              .arg(options.merged(), side, m_metadata ? m_metadata->repo() : QString()));
    presentIgnoredPairsLater();
    return;
  }
  // Two folders are what git's directory diff hands over; their files are paired one by one
  // instead.
  if (isFolder(options.local()) && isFolder(options.remote())) {
    addDirectoryPair(options.local(), options.remote());
    return;
  }
  const QUrl merged = QUrl::fromLocalFile(options.merged());
  // The map, the pathspec and the selection share one key, the path relative to the repository:
  // "/r/src/a.c" in the repository "/r" becomes "src/a.c".
  const std::optional<QUrl> root = enclosingRepositoryURL(merged);
  const QString relative = root ? pathRelativeTo(merged, *root) : QString();
  // A later pair for the same path replaces the earlier one. The pathspec assignment after it
  // makes the base forget its file list, so the next load includes the new pair.
  m_localAndRemoteForPath.insert(relative, {options.local(), options.remote()});
  setPathspec(pathspec() << relative);
}

void Keel2DifftoolDocument::addDirectoryPair(const QString& local, const QString& remote) {
  // From here on loadSelectedDeltas() compares the two folders instead of going through the listed
  // pairs.
  m_isDirDiff = true;
  const std::optional<std::vector<QString>> localFiles = filesBelow(local);
  if (!localFiles) return;
  // The first pass takes the left folder's files, the second those found only on the right. With a
  // and b on the left and b and c on the right, a is paired with /dev/null and so deleted, b is
  // modified and c is added.
  for (const QString& relative : *localFiles) {
    const QString counterpart = addSubpath(remote, relative);
    m_localAndRemoteForPath.insert(
        relative, {addSubpath(local, relative),
                   QFileInfo::exists(counterpart) ? counterpart : QStringLiteral("/dev/null")});
    setPathspec(pathspec() << relative);
  }
  const std::optional<std::vector<QString>> remoteFiles = filesBelow(remote);
  if (!remoteFiles) return;
  for (const QString& relative : *remoteFiles) {
    // A path from the first pass already has its pair; inserting it again would replace its left
    // side by /dev/null.
    if (pathspec().contains(relative)) continue;
    m_localAndRemoteForPath.insert(relative, {QStringLiteral("/dev/null"), addSubpath(remote, relative)});
    setPathspec(pathspec() << relative);
  }
}

// The pathspec gives the order and the map the pairs. A path that is in the filter without a pair
// is skipped, as is one whose two sides are both missing.
std::vector<std::pair<QString, DeltaType>> Keel2DifftoolDocument::listedPairs() const {
  std::vector<std::pair<QString, DeltaType>> list;
  for (const QString& path : pathspec()) {
    const auto found = m_localAndRemoteForPath.constFind(path);
    if (found == m_localAndRemoteForPath.constEnd()) continue;
    if (const std::optional<DeltaType> type = deltaType(*found)) list.emplace_back(path, *type);
  }
  return list;
}

// Replaces the base's diff between changesets by the session's own pairs, and answers before it
// returns.
void Keel2DifftoolDocument::loadRelativePathsAndDeltaTypes(ListCompletion done) { done(listedPairs()); }

void Keel2DifftoolDocument::loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) {
  if (m_isDirDiff) {
    done(loadDirectoryDiff());
    return;
  }
  std::vector<DeltaLite> deltas;
  for (const auto& [path, type] : listedPairs()) {
    // The absent side gets no file: an added path has only a new file, a deleted path only an old
    // one, and a modified path has both.
    std::optional<File> oldFile =
        type == DeltaType::added ? std::nullopt : std::optional(File::withPath(path));
    std::optional<File> newFile =
        type == DeltaType::deleted ? std::nullopt : std::optional(File::withPath(path));
    deltas.emplace_back(std::move(oldFile), std::move(newFile), type);
  }
  done(std::move(deltas));
}

std::vector<DeltaLite> Keel2DifftoolDocument::loadDirectoryDiff() const {
  std::vector<DeltaLite> deltas;
  // Reads the folders afresh from the metadata rather than from the map, and only for a session of
  // exactly one entry whose two sides are folders. Anything else gives an empty list.
  if (!m_metadata || m_metadata->entries().size() != 1) return deltas;
  const QString local = m_metadata->entries().front().local;
  const QString remote = m_metadata->entries().front().remote;
  if (!isFolder(local) || !isFolder(remote)) return deltas;
  const std::optional<std::vector<QString>> localFiles = filesBelow(local);
  if (!localFiles) return deltas;
  // One-sided files are labelled as the file list labels them.
  for (const QString& relative : *localFiles) {
    const DeltaType type =
        QFileInfo::exists(addSubpath(remote, relative)) ? DeltaType::modified : DeltaType::deleted;
    deltas.emplace_back(File::withPath(relative), File::withPath(relative), type);
  }
  const std::optional<std::vector<QString>> remoteFiles = filesBelow(remote);
  if (!remoteFiles) return deltas;
  for (const QString& relative : *remoteFiles) {
    if (!QFileInfo::exists(addSubpath(local, relative)))
      deltas.emplace_back(File::withPath(relative), File::withPath(relative), DeltaType::added);
  }
  return deltas;
}

void Keel2DifftoolDocument::attributedStringsProvider(bool /*ignoreWhitespace*/, ProviderCompletion done) {
  // The selected file comes first, then the first one listed. An empty selection yields an empty
  // path here, which is what leads to the list.
  QString path = selectedRelativePaths().value(DiffContext::commit).value(0);
  if (path.isEmpty()) {
    const RelativePathsAndDeltaTypes list = relativePathsAndDeltaTypes().value_or(listedPairs());
    if (!list.empty()) path = list.front().first;
  }
  const std::shared_ptr<RepositoryController> controller = repositoryControllerIfMade();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  const auto found = m_localAndRemoteForPath.constFind(path);
  // The caller is answered with null rather than left waiting. The map entry may only be read
  // after this check.
  if (path.isEmpty() || !repository || found == m_localAndRemoteForPath.constEnd()) {
    done(nullptr);
    return;
  }
  QString left = found->first;
  QString right = found->second;
  // The map keeps the pairs as the session gave them and the order is turned only here, so pairs
  // added after a swap are shown the same way round as the older ones.
  if (m_isSwapped) std::swap(left, right);
  makeDiffToolAttributedStrings(left, right, path, repository)
      .then(this, [done = std::move(done)](DiffToolResult result) {
        // Texts and binary files each become a provider of their own; any other result is told as
        // nothing to compare.
        if (auto* texts = std::get_if<DiffToolAttributedStrings>(&result)) {
          done(std::make_shared<DiffToolAttributedStrings>(std::move(*texts)));
        } else if (auto* binary = std::get_if<BinaryAttributedStringsProvider>(&result)) {
          done(std::make_shared<BinaryAttributedStringsProvider>(std::move(*binary)));
        } else {
          done(nullptr);
        }
      });
}

void Keel2DifftoolDocument::swapSides() {
  // Turned before the base announces the swap, so that texts requested in answer to it already
  // come in the new order. A second swap restores the first order.
  m_isSwapped = !m_isSwapped;
  if (m_revspecA && m_revspecB) {
    std::swap(m_revspecA, m_revspecB);
    Q_EMIT subtitleChanged();
  }
  Keel2BaseDocument::swapSides();
}

void Keel2DifftoolDocument::removeSessionFolder() {
  // Only the folder the document was opened from is removed, and only when
  // the session's own name for it agrees: the metadata is outside input.
  m_hold.reset();
  // Both names are compared in canonical form, so a different spelling of the same folder still
  // agrees. The check for an empty name matters because a path that does not exist resolves to an
  // empty one, and two such names would otherwise count as equal.
  if (m_metadata && !m_sessionFolder.isEmpty() &&
      QFileInfo(m_metadata->sessionFolderPath()).canonicalFilePath() == m_sessionFolder) {
    QDir(m_sessionFolder).removeRecursively();
  }
  // Cleared even when the folder stays, so later requests for texts are answered with null.
  m_localAndRemoteForPath.clear();
  if (m_watcher) {
    m_watcher->pause();
    m_watcher.reset();
  }
}

// Built from what the session says of each side: "main" and "topic" give the two names with an
// arrow between them, a first side alone gives just its name, and a second side alone gives
// nothing.
std::optional<QString> Keel2DifftoolDocument::subtitle() const {
  std::optional<QString> left = m_metadata && m_metadata->unstaged()
                                    ? std::optional(L("difftool.unstaged", "Unstaged Changes"))
                                    : m_revspecA;
  // Only the first side is shortened, and only when its text is the full id of the commit selected
  // there; a branch name stays as it is.
  if (const std::optional<Changeset> first = firstChangeset(); left && first && first->isCommitOrStash()) {
    if (const std::optional<Commit> commit = first->commit(); commit && *left == commit->oid().rawValue())
      left = commit->oid().shortRawValue();
  }
  std::optional<QString> right = m_revspecB;
  if (m_metadata && m_metadata->staged()) right = L("difftool.staged", "Staged Changes");
  // Comes last because a merge's label wins over both the staged label and the second revision.
  if (m_metadata && m_metadata->isMerge()) right = L("difftool.merge-parents", "Merge Parents");
  if (!left || left->isEmpty()) return std::nullopt;
  if (!right || right->isEmpty()) return left;
  return *left + QStringLiteral(" \u27F7 ") + *right;
}

void Keel2DifftoolDocument::presentIgnoredPairsLater() {
  // After the call that added the pairs, so that a window made for them
  // carries the alert.
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  // Each ignored pair queues a call of its own. With three ignored in one go, the first call shows
  // all three messages in one alert and the other two find the list empty.
  platform::DispatchQueue::main().async([weak] {
    if (const auto self = std::static_pointer_cast<Keel2DifftoolDocument>(weak.lock()))
      self->presentIgnoredPairs();
  });
}

void Keel2DifftoolDocument::presentIgnoredPairs() {
  if (m_ignoredPairs.isEmpty()) return;
  platform::ui::Alert alert;
  alert.messageText = L("difftool.error.ignored-pairs", "Some files of the difftool session are not shown.");
  alert.informativeText = m_ignoredPairs.join(QLatin1Char('\n'));
  // Emptied before the alert is presented, so that a pair ignored while it is open starts a new
  // list.
  m_ignoredPairs.clear();
  platform::ui::AlertPresenter::current().present(alert, repositoryWindow(), {});
}

void Keel2DifftoolDocument::makeWindowControllers() {
  const auto& factory = Keel2WindowFactories::shared().diffTool;
  if (!factory) {
    logError(nullptr, "difftool: no difftool window is registered; %{public, redact.paths}@ is not shown",
             displayName());
    return;
  }
  Keel2WindowFactories::DiffWindow made = factory(QStringLiteral("DiffTool"));
  // The plain pointer is taken before the controller is moved, and bounds the connection below to
  // the window's life.
  const QObject* window = made.controller.get();
  addRepositoryWindowController(std::move(made.controller));
  // Sets the subtitle as it stands now, since changes announced before the window existed did not
  // reach it.
  made.setSubtitle(subtitle());
  connect(this, &Keel2DifftoolDocument::subtitleChanged, window,
          [this, setSubtitle = std::move(made.setSubtitle)] { setSubtitle(subtitle()); });
}

}  // namespace vantry
