#include "GitCore/git/RevWalk.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

RevWalk::RevWalk(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {
  m_libgitObject = m_repository->withLock([this] {
    LibGitHandle<git_revwalk> walker;
    LibGitError::check(git_revwalk_new(out(walker), m_repository->handle()));
    return LibGitObject<git_revwalk>(std::move(walker));
  });
}

std::shared_ptr<RevWalkClient> RevWalk::client() const {
  std::lock_guard guard(m_mutex);
  return m_client.lock();
}

void RevWalk::setClient(const std::shared_ptr<RevWalkClient>& client) {
  std::lock_guard guard(m_mutex);
  m_client = client;
}

void RevWalk::setSorting(RevWalkOptions options, const std::shared_ptr<RevWalkClient>& client) {
  std::lock_guard guard(m_mutex);
  m_client = client;
  LibGitError::check(
      git_revwalk_sorting(m_libgitObject.object(), static_cast<unsigned int>(options.rawValue)));
}

void RevWalk::pushHead() {
  std::lock_guard guard(m_mutex);
  LibGitError::check(git_revwalk_push_head(m_libgitObject.object()));
}

void RevWalk::pushGlob(const QString& glob) {
  std::lock_guard guard(m_mutex);
  LibGitError::check(git_revwalk_push_glob(m_libgitObject.object(), glob.toUtf8().constData()));
}

void RevWalk::push(const OID& oid) {
  std::lock_guard guard(m_mutex);
  LibGitError::check(git_revwalk_push(m_libgitObject.object(), oid.get()));
}

void RevWalk::pushReference(const QString& name) {
  std::lock_guard guard(m_mutex);
  LibGitError::check(git_revwalk_push_ref(m_libgitObject.object(), name.toUtf8().constData()));
}

void RevWalk::hideReference(const QString& name) {
  std::lock_guard guard(m_mutex);
  LibGitError::check(git_revwalk_hide_ref(m_libgitObject.object(), name.toUtf8().constData()));
}

std::optional<OID> RevWalk::unlockedNext(const RevWalkClient* caller) {
  const std::shared_ptr<RevWalkClient> current = m_client.lock();
  if (!current || current.get() != caller) return std::nullopt;
  git_oid oid{};
  const int status = git_revwalk_next(&oid, m_libgitObject.object());
  if (status == GIT_ITEROVER) {
    // libgit2 leaves its end-of-walk message behind; it is no failure.
    git_error_clear();
    return std::nullopt;
  }
  LibGitError::check(status);
  return OID(oid);
}

std::optional<OID> RevWalk::next(const RevWalkClient* caller) {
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
