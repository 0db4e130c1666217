/*
 * Holds one reflog entry as plain values, either given directly or copied from libgit2.
 */
#include "GitCore/git/ReflogEntry.h"

namespace vantry {

ReflogEntry::ReflogEntry(std::optional<OID> previousOID, std::optional<OID> updatedOID,
                         std::optional<QString> message, std::optional<Signature> committer)
    : m_previousOID(std::move(previousOID)),
      m_updatedOID(std::move(updatedOID)),
      m_message(std::move(message)),
      m_committer(std::move(committer)) {}

// `entry` must not be null. The pointers read here belong to the reflog, so their contents are
// copied; one that is null leaves its field at none.
ReflogEntry::ReflogEntry(const git_reflog_entry* entry) {
  if (const git_oid* previous = git_reflog_entry_id_old(entry)) m_previousOID = OID(*previous);
  if (const git_oid* updated = git_reflog_entry_id_new(entry)) m_updatedOID = OID(*updated);
  if (const char* message = git_reflog_entry_message(entry)) m_message = QString::fromUtf8(message);
  if (const git_signature* committer = git_reflog_entry_committer(entry)) m_committer = Signature(*committer);
}

}  // namespace vantry
