/*
 * Reads entries and the newest message from a reflog handle that was loaded beforehand. Entries
 * leave as copies, so callers may keep them after the lock is released.
 */
#include "GitCore/git/Reflog.h"

#include "GitCore/git/Repository.h"

namespace vantry {

Reflog::Reflog(LibGitHandle<git_reflog> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString Reflog::name() const { return QStringLiteral("reflog"); }

std::optional<Commit> Reflog::peeledCommit() const { return std::nullopt; }

OID Reflog::oid() const { return OID::zero(); }

std::optional<ReflogEntry> Reflog::entry(size_t index) const {
  return withLock([&]() -> std::optional<ReflogEntry> {
    // libgit2 counts from the newest entry and gives null for an index past the end.
    const git_reflog_entry* entry = git_reflog_entry_byindex(m_libgitObject.object(), index);
    if (!entry) return std::nullopt;
    return ReflogEntry(entry);
  });
}

// The caller holds the lock. Reads the one message directly, without building a whole ReflogEntry.
std::optional<QString> Reflog::unlockedNewestMessage() const {
  if (git_reflog_entrycount(m_libgitObject.object()) < 1) return std::nullopt;
  const git_reflog_entry* newest = git_reflog_entry_byindex(m_libgitObject.object(), 0);
  const char* message = newest ? git_reflog_entry_message(newest) : nullptr;
  if (!message) return std::nullopt;
  return QString::fromUtf8(message);
}

std::optional<QString> Reflog::newestMessage() const {
  return withLock([this] { return unlockedNewestMessage(); });
}

}  // namespace vantry
