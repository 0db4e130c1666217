/*
 * Wraps libgit2 references: reading their names and targets, peeling them to commits, moving them
 * and opening their reflogs. The Repository methods look up or create a handle and hand it to a
 * Reference, which copies name and target at once. A separate walk collects the targets of HEAD,
 * branches and tags without building Reference objects.
 */
#include "GitCore/git/Reference.h"

#include "GitCore/git/Branch.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reflog.h"
#include "GitCore/git/Repository.h"

#include <QCoreApplication>

#include <cstring>

namespace vantry {

Repository::ReferenceTargets Repository::branchAndTagTargets() const {
  return withLock([this] {
    ReferenceTargets targets;
    git_oid head;
    // Follows a symbolic HEAD through its branch to an id. `head` is written only on success, so
    // it is read nowhere else.
    if (git_reference_name_to_id(&head, handle(), "HEAD") == 0) targets.head = OID(head);
    git_error_clear();  // an unborn HEAD is no failure
    LibGitHandle<git_reference_iterator> iterator;
    const int status = git_reference_iterator_new(out(iterator), handle());
    // Without an iterator the answer still carries the HEAD found above, with no references.
    if (!LibGitError::succeeded(status) || !iterator) return targets;
    static constexpr const char* kWalked[] = {"refs/heads/", "refs/remotes/", "refs/tags/"};
    git_reference* reference = nullptr;
    // Any non-zero status ends the walk, an error as well as the end, and what was gathered so far
    // is returned.
    while (git_reference_next(&reference, iterator.get()) == 0) {
      // Each reference from the iterator belongs to the caller; owning it here frees it on the
      // `continue` path too.
      LibGitHandle<git_reference> owned(reference);
      const git_oid* target = git_reference_target(reference);
      // Symbolic references, such as refs/remotes/origin/HEAD, have no direct target and are left
      // out.
      if (!target) continue;
      const char* name = git_reference_name(reference);
      for (const char* prefix : kWalked) {
        if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) continue;
        // The full name is kept: "refs/heads/main" matches the first prefix, while "refs/stash"
        // matches none and is dropped. For an annotated tag the id is that of the tag object, not
        // of its commit.
        targets.references.emplace_back(QString::fromUtf8(name), OID(*target));
        break;
      }
    }
    git_error_clear();  // the iterator's end is no failure
    return targets;
  });
}

// `repository` must not be null: the body locks through it, using the member because the parameter
// has been moved from. A symbolic reference keeps the zero target set here.
Reference::Reference(LibGitHandle<git_reference> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)), m_target(OID::zero()) {
  // A handle is made inside a lock section, which this one joins.
  m_repository->withLock([this] {
    m_name = QString::fromUtf8(git_reference_name(m_libgitObject.object()));
    if (const git_oid* target = git_reference_target(m_libgitObject.object())) m_target = OID(*target);
  });
}

QString Reference::branchName() const {
  return withLock([this] {
    const char* name = nullptr;
    LibGitError::check(git_branch_name(&name, m_libgitObject.object()));
    return QString::fromUtf8(name);
  });
}

bool Reference::isBranch() const {
  return withLock([this] {
    // git_reference_is_branch accepts only names under refs/heads/, so remote-tracking branches
    // need the second test.
    return git_reference_is_branch(m_libgitObject.object()) == 1 ||
           git_reference_is_remote(m_libgitObject.object()) == 1;
  });
}

bool Reference::isRemote() const {
  return withLock([this] { return git_reference_is_remote(m_libgitObject.object()) == 1; });
}

QString Reference::shortName() const {
  //: The example is "Ref: 1a2b3c4".
  return QCoreApplication::translate("Reference", "Ref: %1", "reference.short.label")
      .arg(oid().shortRawValue());
}

// Takes no lock itself: commit() and commitOfReference() hold it around the call. The peel follows
// symbolic references and annotated tags until it reaches a commit.
std::optional<Commit> Reference::peelToCommit() const {
  LibGitHandle<git_object> peeled;
  LibGitError::checkPeel(git_reference_peel(out(peeled), m_libgitObject.object(), GIT_OBJECT_COMMIT));
  if (!peeled) return std::nullopt;
  // The cast is valid because GIT_OBJECT_COMMIT was asked for; release() passes ownership on, so
  // the object is freed once.
  return Commit(LibGitHandle<git_commit>(reinterpret_cast<git_commit*>(peeled.release())), m_repository);
}

std::optional<Commit> Reference::commit() const {
  return withLock([this] { return peelToCommit(); });
}

std::optional<Reference> Reference::setTarget(const OID& oid, const QString& message) const {
  return withLock([&]() -> std::optional<Reference> {
    LibGitHandle<git_reference> updated;
    // libgit2 refuses the move if the reference changed since this handle was read. This object
    // keeps its old target; the new one is in the result.
    LibGitError::check(git_reference_set_target(out(updated), m_libgitObject.object(), oid.get(),
                                                message.toUtf8().constData()));
    if (!updated) return std::nullopt;
    return Reference(std::move(updated), m_repository);
  });
}

// The caller holds the lock. `owner` is borrowed from the reference and must not be freed. A
// reference without a log yet gives an empty Reflog, not none.
std::optional<Reflog> Reference::unlockedReflog() const {
  git_repository* owner = git_reference_owner(m_libgitObject.object());
  if (!owner) return std::nullopt;
  LibGitHandle<git_reflog> reflog;
  if (!LibGitError::succeeded(
          git_reflog_read(out(reflog), owner, git_reference_name(m_libgitObject.object()))))
    return std::nullopt;
  if (!reflog) return std::nullopt;
  return Reflog(std::move(reflog), m_repository);
}

// --- Repository: references ---------------------------------------------

std::optional<Reference> Repository::lookupReference(const QString& name) const {
  LibGitHandle<git_reference> reference;
  // Needs the full name, such as "refs/heads/main"; a missing reference is an error here, not an
  // empty answer. The caller holds the lock.
  LibGitError::check(git_reference_lookup(out(reference), handle(), name.toUtf8().constData()));
  if (!reference) return std::nullopt;
  return Reference(std::move(reference), repository());
}

std::optional<Reference> Repository::reference(const QString& name) const {
  return withLock([&] { return lookupReference(name); });
}

std::optional<Reference> Repository::createReference(const QString& name, const OID& oid,
                                                     const QString& message) const {
  return withLock([&]() -> std::optional<Reference> {
    LibGitHandle<git_reference> reference;
    // With force at 0 an existing reference of that name is left untouched and the call fails.
    LibGitError::check(git_reference_create(out(reference), handle(), name.toUtf8().constData(), oid.get(),
                                            /*force*/ 0, message.toUtf8().constData()));
    if (!reference) return std::nullopt;
    return Reference(std::move(reference), repository());
  });
}

}  // namespace vantry
