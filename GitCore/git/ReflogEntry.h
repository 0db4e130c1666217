#pragma once

#include "GitCore/git/OID.h"
#include "GitCore/git/Signature.h"

#include <QString>

#include <git2.h>

#include <optional>

namespace vantry {

// One line of a reflog, copied out of libgit2: the ids before and after the
// move (zero before for a created reference), the message and the committer
// (name, e-mail and moment; the time-zone offset is not kept).
class ReflogEntry {
 public:
  ReflogEntry(std::optional<OID> previousOID, std::optional<OID> updatedOID, std::optional<QString> message,
              std::optional<Signature> committer);
  explicit ReflogEntry(const git_reflog_entry* entry);

  const std::optional<OID>& previousOID() const { return m_previousOID; }
  const std::optional<OID>& updatedOID() const { return m_updatedOID; }
  const std::optional<QString>& message() const { return m_message; }
  const std::optional<Signature>& committer() const { return m_committer; }

  friend bool operator==(const ReflogEntry& a, const ReflogEntry& b) = default;

 private:
  std::optional<OID> m_previousOID;
  std::optional<OID> m_updatedOID;
  std::optional<QString> m_message;
  std::optional<Signature> m_committer;
};

}  // namespace vantry
