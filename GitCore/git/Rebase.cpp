/*
 * Opens the repository's rebase in progress and answers questions about it from the libgit2
 * handle. The plain getters take the lock and call their unlocked twins, which expect the caller
 * to hold it; rebase() and openRebase() divide the work the same way.
 */
#include "GitCore/git/Rebase.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <QCoreApplication>

namespace vantry {

namespace {

std::optional<QString> optionalText(const char* text) {
  // Keeps a missing name apart from an empty one: fromUtf8 would turn null into an empty string.
  if (!text) return std::nullopt;
  return QString::fromUtf8(text);
}

}  // namespace

Rebase::Rebase(LibGitHandle<git_rebase> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString Rebase::name() const { return QCoreApplication::translate("Rebase", "Rebasing\u2026"); }

std::optional<Commit> Rebase::peeledCommit() const { return std::nullopt; }

OID Rebase::oid() const { return OID::zero(); }

std::optional<QString> Rebase::unlockedOrigHeadName() const {
  return optionalText(git_rebase_orig_head_name(m_libgitObject.object()));
}

std::optional<QString> Rebase::origHeadName() const {
  return withLock([this] { return unlockedOrigHeadName(); });
}

std::optional<QString> Rebase::unlockedOntoName() const {
  return optionalText(git_rebase_onto_name(m_libgitObject.object()));
}

std::optional<QString> Rebase::ontoName() const {
  return withLock([this] { return unlockedOntoName(); });
}

int Rebase::unlockedOperationCount() const {
  return int(git_rebase_operation_entrycount(m_libgitObject.object()));
}

int Rebase::operationCount() const {
  return withLock([this] { return unlockedOperationCount(); });
}

int Rebase::unlockedCurrentOperationIndex() const {
  const size_t current = git_rebase_operation_current(m_libgitObject.object());
  // GIT_REBASE_NO_OPERATION is the largest size_t, so it is compared before narrowing to int. A
  // current index of 2 is returned as 2.
  return current == GIT_REBASE_NO_OPERATION ? -1 : int(current);
}

int Rebase::currentOperationIndex() const {
  return withLock([this] { return unlockedCurrentOperationIndex(); });
}

// --- Repository: the rebase in progress -----------------------------------

std::optional<Rebase> Repository::openRebase() const {
  // git_rebase_open reports an error when there is no rebase to open, so the ordinary idle state
  // is answered here, before check sees a failure.
  if (!isRebasing(state())) return std::nullopt;
  git_rebase_options options;
  // `options` holds indeterminate values until this call fills in the version and defaults, so it
  // must come before git_rebase_open.
  LibGitError::check(git_rebase_options_init(&options, GIT_REBASE_OPTIONS_VERSION));
  LibGitHandle<git_rebase> rebase;
  LibGitError::check(git_rebase_open(out(rebase), handle(), &options));
  if (!rebase) return std::nullopt;
  return Rebase(std::move(rebase), repository());
}

std::optional<Rebase> Repository::rebase() const {
  return withLock([this] { return openRebase(); });
}

}  // namespace vantry
