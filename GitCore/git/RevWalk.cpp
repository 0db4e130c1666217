#include "GitCore/git/RevWalk.h"

#include "GitCore/git/CommitGraphCopy.h"
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/GenerationTopoWalk.h"
#include "GitCore/git/GenerationTopoWalkStarts.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantry {

RevWalk::RevWalk(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {}

const LibGitObject<git_revwalk>& RevWalk::libgitObject() const {
  if (m_libgitObjectMade.load(std::memory_order_acquire)) return m_libgitObject;
  // Not under the repository lock, which the status's and the reference
  // labels' long reads hold while a window opens its history: libgit2 makes
  // a walker from the repository's object database, loaded as the
  // repository opened, which it takes atomically. The making's own mutex
  // is taken with no other lock held inside it, so the order of locks does
  // not matter to it. A failure leaves it unmade, for the next operation to
  // try again.
  std::lock_guard making(m_makingMutex);
  if (m_libgitObjectMade.load(std::memory_order_relaxed)) return m_libgitObject;
  LibGitHandle<git_revwalk> walker;
  LibGitError::check(git_revwalk_new(out(walker), m_repository->handle()));
  m_libgitObject = LibGitObject<git_revwalk>(std::move(walker));
  m_libgitObjectMade.store(true, std::memory_order_release);
  return m_libgitObject;
}

RevWalk::~RevWalk() = default;

std::shared_ptr<RevWalkClient> RevWalk::client() const {
  std::lock_guard guard(m_mutex);
  return m_client.lock();
}

void RevWalk::setClient(const std::shared_ptr<RevWalkClient>& client) {
  std::lock_guard guard(m_mutex);
  m_client = client;
}

void RevWalk::setSorting(RevWalkOptions options, const std::shared_ptr<RevWalkClient>& client) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  m_client = client;
  LibGitError::check(
      git_revwalk_sorting(m_libgitObject.object(), static_cast<unsigned int>(options.rawValue)));
  // A new order drops the walk in progress, as libgit2 drops its own.
  if (m_generationWalk) endWalk();
  if (m_libgitWalking) {
    m_libgitWalks = m_libgitHasStarts = m_libgitWalking = m_libgitHides = false;
    m_handedStarts.clear();
  }
  m_sorting = options;
}

std::optional<OID> RevWalk::startCommit(const OID& oid, bool fromGlob) const {
  if (const std::shared_ptr<const CommitGraphFile>& graph = m_repository->commitGraph()) {
    if (graph->find(QByteArrayView(reinterpret_cast<const char*>(oid.oid().id), GIT_OID_RAWSZ))) return oid;
  }
  LibGitHandle<git_object> object;
  LibGitError::check(git_object_lookup(out(object), m_repository->handle(), oid.get(), GIT_OBJECT_ANY));
  LibGitHandle<git_object> commit;
  const int status = git_object_peel(out(commit), object.get(), GIT_OBJECT_COMMIT);
  if (fromGlob && (status == GIT_ENOTFOUND || status == GIT_EINVALIDSPEC || status == GIT_EPEEL)) {
    // A tag of a tree or a blob is no start of a glob, and no failure.
    git_error_clear();
    return std::nullopt;
  }
  LibGitError::check(status);
  return OID(*git_object_id(commit.get()));
}

void RevWalk::pushStart(const OID& commit) {
  if (!m_libgitWalks) {
    m_starts.append(commit);
    return;
  }
  LibGitError::check(git_revwalk_push(m_libgitObject.object(), commit.get()));
  m_handedStarts.append(commit);
  m_libgitHasStarts = true;
}

void RevWalk::pushStartReference(const QString& name, bool fromGlob) {
  git_oid oid;
  const int status = git_reference_name_to_id(&oid, m_repository->handle(), name.toUtf8().constData());
  if (fromGlob && (status == GIT_ENOTFOUND || status == GIT_EINVALIDSPEC || status == GIT_EPEEL)) {
    git_error_clear();
    return;
  }
  LibGitError::check(status);
  std::optional<OID> commit;
  try {
    commit = startCommit(OID(oid), fromGlob);
  } catch (const LibGitError& error) {
    // libgit2's text names the object only; the reader wants the reference.
    throw LibGitError(error.code(), name + QStringLiteral(": ") + error.message().value_or(QString()));
  }
  if (commit) pushStart(*commit);
}

bool RevWalk::pushStartInGraph(const git_reference& reference) {
  const std::shared_ptr<const CommitGraphFile>& graph = m_repository->commitGraph();
  if (!graph || git_reference_type(&reference) != GIT_REFERENCE_DIRECT) return false;
  for (const git_oid* oid : {git_reference_target(&reference), git_reference_target_peel(&reference)}) {
    if (oid && graph->find(QByteArrayView(reinterpret_cast<const char*>(oid->id), GIT_OID_RAWSZ))) {
      pushStart(OID(*oid));
      return true;
    }
  }
  return false;
}

void RevWalk::pushHead() {
  libgitObject();
  std::lock_guard guard(m_mutex);
  pushStartReference(QStringLiteral("HEAD"), false);
}

namespace {

// libgit2's reading of a glob: under refs/, and a plain name means the
// references inside it.
QByteArray libgitPattern(const QString& glob) {
  const QByteArray given = glob.toUtf8();
  QByteArray pattern = given.startsWith("refs/") ? given : QByteArrayLiteral("refs/") + given;
  if (std::strcspn(given.constData(), "?*[") == std::size_t(given.size())) pattern += "/*";
  return pattern;
}

// The folder a pattern names all references inside ("refs/heads/" for
// "refs/heads/*", whose star matches slashes too); none for another pattern.
std::optional<QByteArray> folderOf(const QByteArray& pattern) {
  if (!pattern.endsWith("/*")) return std::nullopt;
  QByteArray folder = pattern.chopped(1);
  if (std::strcspn(folder.constData(), "?*[\\") != std::size_t(folder.size())) return std::nullopt;
  return folder;
}

struct GlobReferences {
  std::vector<LibGitHandle<git_reference>> references;
  // The iterator cannot go on past a failure of its own.
  std::optional<LibGitError> failure;
};

GlobReferences readReferences(git_repository* repository, const QByteArray& pattern) {
  GlobReferences read;
  LibGitHandle<git_reference_iterator> iterator;
  if (const int status = git_reference_iterator_glob_new(out(iterator), repository, pattern.constData())) {
    read.failure = LibGitError::fromFailedCall(status);
    return read;
  }
  for (;;) {
    LibGitHandle<git_reference> reference;
    const int status = git_reference_next(out(reference), iterator.get());
    if (status == GIT_ITEROVER) {
      git_error_clear();
      break;
    }
    if (status != 0) {
      read.failure = LibGitError::fromFailedCall(status);
      break;
    }
    read.references.push_back(std::move(reference));
  }
  return read;
}

std::vector<const git_reference*> pointers(const GlobReferences& read) {
  std::vector<const git_reference*> references;
  references.reserve(read.references.size());
  for (const LibGitHandle<git_reference>& reference : read.references) references.push_back(reference.get());
  return references;
}

}  // namespace

void RevWalk::pushGlobReferences(const std::vector<const git_reference*>& references,
                                 std::optional<LibGitError>& failure) {
  for (const git_reference* reference : references) {
    try {
      if (pushStartInGraph(*reference)) continue;
      pushStartReference(QString::fromUtf8(git_reference_name(reference)), true);
    } catch (const LibGitError& error) {
      if (!failure) failure = error;
    }
  }
}

void RevWalk::pushGlob(const QString& glob) { pushGlobs({glob}); }

void RevWalk::pushGlobs(const QStringList& globs) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  QList<QByteArray> patterns;
  QList<std::optional<QByteArray>> folders;
  for (const QString& glob : globs) {
    patterns.append(libgitPattern(glob));
    folders.append(folderOf(patterns.constLast()));
  }
  // Each glob's iterator copies libgit2's whole packed-refs cache and
  // matches every packed reference: folders share one read of all
  // references, each taking its own in the read's order, which is its own
  // iterator's (loose ones by path, then packed ones by name). After a
  // failed read each glob reads its own, as it did alone; libgit2 tells a
  // damaged packed-refs file to the first read only, so that read's
  // failure is the first.
  // One damaged reference hides none of the others: each failure is logged
  // as it happens and the first is thrown once the rest are pushed.
  std::optional<LibGitError> failure;
  std::optional<GlobReferences> all;
  if (std::count_if(folders.cbegin(), folders.cend(), [](const auto& folder) { return folder.has_value(); }) >
      1) {
    all = readReferences(m_repository->handle(), QByteArrayLiteral("refs/*"));
    if (all->failure) {
      failure = all->failure;
      all.reset();
    }
  }
  for (qsizetype k = 0; k < patterns.size(); ++k) {
    if (all && folders[k]) {
      std::vector<const git_reference*> inside;
      for (const LibGitHandle<git_reference>& reference : all->references)
        if (QByteArrayView(git_reference_name(reference.get())).startsWith(*folders[k]))
          inside.push_back(reference.get());
      pushGlobReferences(inside, failure);
      continue;
    }
    const GlobReferences read = readReferences(m_repository->handle(), patterns[k]);
    pushGlobReferences(pointers(read), failure);
    if (read.failure && !failure) failure = read.failure;
  }
  if (failure) throw *failure;
}

void RevWalk::push(const OID& oid) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  if (const std::optional<OID> commit = startCommit(oid, false)) pushStart(*commit);
}

bool RevWalk::pushIfCommit(const OID& oid) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  const std::optional<OID> commit = startCommit(oid, true);
  if (commit) pushStart(*commit);
  return commit.has_value();
}

void RevWalk::pushReference(const QString& name) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  pushStartReference(name, false);
}

void RevWalk::hideReference(const QString& name) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  handOverToLibGit();
  m_libgitHides = true;
  LibGitError::check(git_revwalk_hide_ref(m_libgitObject.object(), name.toUtf8().constData()));
}

void RevWalk::hide(const OID& commit) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  handOverToLibGit();
  m_libgitHides = true;
  LibGitError::check(git_revwalk_hide(m_libgitObject.object(), commit.get()));
}

void RevWalk::handOverToLibGit() {
  if (m_libgitWalks) return;
  m_libgitWalks = true;
  // pushStart keeps each start it hands over in m_handedStarts.
  const QList<OID> starts = std::exchange(m_starts, {});
  for (const OID& commit : starts) pushStart(commit);
}

void RevWalk::endWalk() {
  m_generationWalk.reset();
  m_walkGraph.reset();
  m_starts.clear();
  // Whatever libgit2 was given meanwhile goes too, as at the end of its own
  // walk.
  git_revwalk_reset(m_libgitObject.object());
  m_libgitWalks = m_libgitHasStarts = m_libgitWalking = m_libgitHides = false;
  m_handedStarts.clear();
  m_sorting = RevWalkOptions::none();
}

std::optional<OID> RevWalk::unlockedNext(const RevWalkClient* caller) {
  const std::shared_ptr<RevWalkClient> current = m_client.lock();
  if (!current || current.get() != caller) return std::nullopt;
  const bool topological = m_sorting == RevWalkOptions::topological() ||
                           m_sorting == (RevWalkOptions::topological() | RevWalkOptions::time());
  if (!m_generationWalk && !m_libgitWalks && !m_starts.isEmpty() && topological) {
    // libgit2's walker fails at the first parent a shallow clone lacks.
    QSet<OID> shallow = m_repository->shallowCommits();
    std::shared_ptr<const CommitGraphFile> graph = m_repository->commitGraph();
    // Without a graph of git's, libgit2 would read and keep every commit
    // before its first; a graph of the walk's own reads each once, keeps
    // none, and serves the next open.
    if (!graph && shallow.isEmpty() && m_repository->readsCommitGraph())
      graph = CommitGraphCopy::forWalk(m_repository->handle(), m_starts);
    if (graph || !shallow.isEmpty()) {
      m_walkGraph = graph;
      m_generationWalk = std::make_unique<GenerationTopoWalk>(
          std::move(graph), m_repository->handle(), m_starts, m_sorting.contains(RevWalkOptions::time()),
          std::move(shallow), &GenerationTopoWalkStarts::shared(),
          CommitGraphCopy::walkStartsPath(m_repository->handle()).value_or(QString()));
      m_starts.clear();
    }
  }
  if (m_generationWalk) {
    std::optional<OID> oid;
    try {
      oid = m_generationWalk->next();
    } catch (const LibGitError&) {
      endWalk();
      throw;
    }
    if (!oid) endWalk();
    return oid;
  }
  handOverToLibGit();
  git_oid oid{};
  const int status = git_revwalk_next(&oid, m_libgitObject.object());
  if (status == GIT_ITEROVER) {
    // libgit2 leaves its end-of-walk message behind; it is no failure.
    git_error_clear();
    // A walk that had starts has reset itself.
    if (m_libgitHasStarts) {
      m_libgitWalks = m_libgitHasStarts = m_libgitWalking = m_libgitHides = false;
      m_handedStarts.clear();
      m_sorting = RevWalkOptions::none();
    }
    return std::nullopt;
  }
  if (status != 0 && !m_libgitWalking && !m_libgitHides && topological && !m_handedStarts.isEmpty()) {
    // libgit2 reads the whole history before its first commit: one commit
    // it cannot read deep in it would show no history at all. The walk
    // that reads a commit at a time gives every commit it can read, and
    // the failure after them.
    LibGitError::fromFailedCall(status);
    const QList<OID> starts = std::exchange(m_handedStarts, {});
    git_revwalk_reset(m_libgitObject.object());
    m_libgitWalks = m_libgitHasStarts = false;
    m_generationWalk = std::make_unique<GenerationTopoWalk>(
        m_repository->commitGraph(), m_repository->handle(), starts,
        m_sorting.contains(RevWalkOptions::time()), m_repository->shallowCommits());
    return unlockedNext(caller);
  }
  LibGitError::check(status);
  m_libgitWalking = true;
  return OID(oid);
}

std::shared_ptr<const CommitGraphFile> RevWalk::walkGraph() const {
  std::lock_guard guard(m_mutex);
  return m_walkGraph;
}

std::optional<OID> RevWalk::next(const RevWalkClient* caller) {
  libgitObject();
  std::lock_guard guard(m_mutex);
  return unlockedNext(caller);
}

std::optional<Commit> RevWalk::nextCommit(const RevWalkClient* caller) {
  std::optional<OID> oid;
  try {
    oid = next(caller);
  } catch (const LibGitError&) {
    return std::nullopt;
  }
  if (!oid) return std::nullopt;
  // Outside the walker's mutex: a caller that pulls while holding the
  // repository lock must never meet one that waits for it here.
  return m_repository->withLock([&] { return m_repository->lookupCommit(*oid); });
}

}  // namespace vantry
