#include "GitCore/git/Repository.h"

#include "GitCore/git/CheckedObjectDatabase.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitGraphCopy.h"
#include "GitCore/git/FilterDriver.h"
#include "GitCore/git/GitFolderFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitInitialisation.h"
#include "GitCore/git/ObjectCacheBudget.h"
#include "GitCore/git/ShallowExclusiveWalk.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUrl.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <mutex>

namespace vantry {

namespace {

// libgit2's object cache, in the stored bytes of the objects it holds.
constexpr ssize_t kObjectCacheBudget = ssize_t(32) << 20;

// libgit2 maps a pack in windows of up to 1 GiB and keeps up to 8 GiB
// mapped, so that every page a walk over the history's trees reads stays
// resident: most of a large repository's pack. In smaller windows, the
// least recently used unmapped past the limit, the pages read stay bounded,
// and a page read again comes from the page cache.
constexpr size_t kPackWindowSize = size_t(16) << 20;
constexpr size_t kPackMappedLimit = size_t(64) << 20;

// The process's own pack windows where it set none, as a service may have.
void boundPackWindows() {
  size_t windowSize = 0;
  size_t mappedLimit = 0;
  git_libgit2_opts(GIT_OPT_GET_MWINDOW_SIZE, &windowSize);
  git_libgit2_opts(GIT_OPT_GET_MWINDOW_MAPPED_LIMIT, &mappedLimit);
  if (windowSize > kPackWindowSize) git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, kPackWindowSize);
  if (mappedLimit > kPackMappedLimit) git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, kPackMappedLimit);
}

// git keeps the file in the common folder, which all work trees share.
// Throws LibGitError when something other than a regular file stands there.
QSet<OID> shallowCommitsOf(git_repository* handle) {
  QSet<OID> commits;
  const char* folder = git_repository_commondir(handle);
  if (!folder) return commits;
  const std::optional<QByteArray> bytes =
      GitFolderFile::read(QDir(QFile::decodeName(folder)).filePath(QStringLiteral("shallow")));
  if (!bytes) return commits;
  // One id a line; a line that is none names no commit.
  for (const QByteArray& line : bytes->split('\n')) {
    const QByteArray digits = line.trimmed();
    if (const std::optional<OID> oid =
            OID::fromHex(std::string_view(digits.constData(), size_t(digits.size()))))
      commits.insert(*oid);
  }
  return commits;
}

// `text` as one word of a POSIX shell: unchanged when nothing in it is
// special, else in single quotes.
QString shellWord(const QString& text) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
  if (plain.match(text).hasMatch()) return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// libgit2 refuses a repository owned by another user unless safe.directory
// allows it, and 1.5 words the refusal as the absence of that setting
// (GIT_ENOTFOUND) when none is set at all. The user is told what git tells
// and how git lets it be opened; the line is quoted for a shell, as it is
// meant to be pasted into one.
LibGitError ownershipExplained(LibGitError error, const QString& path) {
  const bool unowned = error.code() == GIT_EOWNER ||
                       (error.code() == GIT_ENOTFOUND &&
                        error.message().value_or(QString()).contains(QStringLiteral("'safe.directory'")));
  if (!unowned) return error;
  const QString folder = QDir::cleanPath(path);
  return LibGitError(GIT_EOWNER, QStringLiteral("detected dubious ownership in repository at '%1'\n"
                                                "To add an exception for this directory, call:\n\n"
                                                "\tgit config --global --add safe.directory %2")
                                     .arg(folder, shellWord(folder)));
}

}  // namespace

int& Repository::lockDepthSlot() { return platform::DispatchQueue::mainWaitForbiddingDepth(); }

int Repository::lockDepthOfCurrentThread() { return lockDepthSlot(); }

void Repository::decrementLockDepthOfCurrentThread() {
  int& depth = lockDepthSlot();
  if (depth > 0) --depth;
}

std::shared_ptr<Repository> Repository::make(const QUrl& url, bool create, bool readsCommitGraph) {
  initialiseLibGit();
  // Objects read are not hashed again, as git does not hash them: the
  // stored bytes are already checked by zlib's own checksum as they are
  // inflated, and hashing every commit and tree a history walk reads costs
  // about a tenth of the walk. Objects libgit2 writes are hashed as ever.
  //
  // The object cache of every repository together is held to a budget that
  // counts the stored size of its objects, while a read tree takes about
  // twice that and more: the default budget let a walk over every commit's
  // trees (the search index's first pass) keep over half a gigabyte.
  static std::once_flag configured;
  std::call_once(configured, [] {
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
    ObjectCacheBudget::applyDefault(kObjectCacheBudget);
    boundPackWindows();
  });
  // Before anything reads a working tree.
  FilterDriver::install();
  const QByteArray path = QFile::encodeName(url.toLocalFile());
  LibGitHandle<git_repository> handle;
  QSet<OID> shallow;
  std::optional<LibGitError> failure;
  // libgit2 opens these files with a blocking read of its own.
  try {
    GitFolderFile::checkRepository(url.toLocalFile());
  } catch (const LibGitError& refused) {
    failure = refused;
  }
  // The making counts as a lock section of this thread, although no lock
  // exists for others to wait on yet.
  ++lockDepthSlot();
  if (!failure) {
    int status = create ? git_repository_init(out(handle), path.constData(), 0)
                        : git_repository_open(out(handle), path.constData());
    // Before anything reads an object: libgit2's own loose reader never does.
    if (status == 0 && handle) status = CheckedObjectDatabase::install(handle.get());
    if (status != 0) failure = ownershipExplained(LibGitError::fromFailedCall(status), url.toLocalFile());
  }
  // A shallow file that is no regular one is refused as the others are.
  if (!failure && handle && !create) {
    try {
      shallow = shallowCommitsOf(handle.get());
    } catch (const LibGitError& refused) {
      failure = refused;
    }
  }
  decrementLockDepthOfCurrentThread();
  if (failure) {
    handle.reset();
    git_libgit2_shutdown();
    throw *failure;
  }
  if (!handle) {
    git_libgit2_shutdown();
    return nullptr;
  }
  // The checked database reads no commit-graph of its own accord.
  std::shared_ptr<const CommitGraphFile> graph;
  if (readsCommitGraph && !create && shallow.isEmpty()) graph = CommitGraphCopy::install(handle.get());
  return std::shared_ptr<Repository>(
      new Repository(url, std::move(handle), std::move(graph), readsCommitGraph));
}

Repository::Repository(QUrl url, LibGitHandle<git_repository> handle,
                       std::shared_ptr<const CommitGraphFile> commitGraph, bool readsCommitGraph)
    : m_url(std::move(url)),
      m_libgitObject(std::move(handle)),
      m_commitGraph(std::move(commitGraph)),
      m_readsCommitGraph(readsCommitGraph) {}

Repository::~Repository() {
  // The handle goes before libgit2 is shut down, never after.
  m_libgitObject = LibGitObject<git_repository>();
  git_libgit2_shutdown();
}

QString Repository::name() const {
  QString path = m_url.path();
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::shared_ptr<Repository> Repository::repository() const {
  return std::const_pointer_cast<Repository>(shared_from_this());
}

std::optional<Commit> Repository::peeledCommit() const { return headCommit(); }

RepositoryState Repository::state() const {
  return withLock([this] { return unlockedState(); });
}

RepositoryState Repository::unlockedState() const {
  return repositoryStateFromRawValue(git_repository_state(handle())).value_or(RepositoryState::normal);
}

namespace {

// libgit2's 1/0/negative answers; a negative one is a failure, logged.
bool isOne(int answer) {
  if (answer < 0) LibGitError::succeeded(answer);
  return answer == 1;
}

}  // namespace

bool Repository::isHEADDetached() const {
  return withLock([this] { return unlockedIsHEADDetached(); });
}

bool Repository::isHEADUnborn() const {
  return withLock([this] { return unlockedIsHEADUnborn(); });
}

bool Repository::unlockedIsHEADDetached() const { return isOne(git_repository_head_detached(handle())); }

bool Repository::unlockedIsHEADUnborn() const { return isOne(git_repository_head_unborn(handle())); }

bool Repository::isIgnored(const QString& path) const {
  return withLock([&] {
    int ignored = 0;
    const QByteArray bytes = path.toUtf8();
    if (!LibGitError::succeeded(git_status_should_ignore(&ignored, handle(), bytes.constData())))
      return false;
    return ignored == 1;
  });
}

std::optional<QString> Repository::path(git_repository_item_t item) const {
  LibGitBuffer buffer;
  if (git_repository_item_path(buffer.get(), handle(), item) != 0) {
    // Not reported: an item that does not apply (a bare repository's
    // working tree) is an expected answer here.
    git_error_clear();
    return std::nullopt;
  }
  if (buffer.isEmpty()) return std::nullopt;
  return QFile::decodeName(QByteArray(buffer.data(), qsizetype(buffer.size())));
}

std::optional<QUrl> Repository::url(git_repository_item_t item) const {
  const std::optional<QString> itemPath = path(item);
  if (!itemPath) return std::nullopt;
  return platform::fileUrl(*itemPath);
}

QSet<OID> Repository::shallowCommits() const {
  // The file was judged when the repository was opened; one swapped in
  // since is refused without a wait and taken for no shallow roots.
  try {
    return shallowCommitsOf(handle());
  } catch (const LibGitError& error) {
    static const platform::Logger log(QStringLiteral("com.quendar.GitCore"), QStringLiteral("repository"));
    log.error("shallow roots not read: %{public, redact.paths}@", {error.message().value_or(QString())});
    return {};
  }
}

QString Repository::workdirPath() const {
  return withLock([this] { return unlockedWorkdirPath(); });
}

QString Repository::unlockedWorkdirPath() const {
  const char* workdir = git_repository_workdir(handle());
  return workdir ? QFile::decodeName(workdir) : QString();
}

std::pair<size_t, size_t> Repository::aheadBehind(const OID& local, const OID& upstream) const {
  return withLock([&] { return unlockedAheadBehind(local, upstream); });
}

std::pair<size_t, size_t> Repository::unlockedAheadBehind(const OID& local, const OID& upstream) const {
  // libgit2 fails on the parents a shallow clone never fetched, where git
  // counts the clone's roots as having none.
  if (!shallowCommits().isEmpty()) {
    const auto count = [this](const OID& pushing, const OID& hiding) {
      ShallowExclusiveWalk walk(shared_from_this(), pushing, hiding);
      size_t commits = 0;
      while (walk.next()) ++commits;
      return commits;
    };
    return {count(local, upstream), count(upstream, local)};
  }
  size_t ahead = 0;
  size_t behind = 0;
  LibGitError::check(git_graph_ahead_behind(&ahead, &behind, handle(), local.get(), upstream.get()));
  return {ahead, behind};
}

void Repository::unlockedSetHEADDetached(const OID& oid) const {
  LibGitError::check(git_repository_set_head_detached(handle(), oid.get()));
}

}  // namespace vantry
