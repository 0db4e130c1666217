/*
 * Reads the owner's details from the key info of a signature status; a missing status or one
 * without key info gives neither e-mail nor initials.
 */
#include "GitKit/historyview/signatures/CodeSignatureAvatarInfo.h"

#include "GitCore/git/AvatarFormatters.h"

namespace vantry {

const CodeSigningKeyInfo* CodeSignatureAvatarInfo::details() const {
  if (!m_status || !m_status->keyInfo()) return nullptr;
  return &*m_status->keyInfo();
}

std::optional<QString> CodeSignatureAvatarInfo::email() const {
  const CodeSigningKeyInfo* key = details();
  return key ? key->email : std::nullopt;
}

std::optional<QString> CodeSignatureAvatarInfo::initials() const {
  const CodeSigningKeyInfo* key = details();
  if (!key || !key->name) return std::nullopt;
  const PersonNameFormatter& formatter = AvatarFormatters::shared().nameFormatter();
  const std::optional<PersonNameComponents> components = formatter.components(*key->name);
  // A name the formatter cannot split into parts gives no initials, just like a missing name.
  if (!components) return std::nullopt;
  return formatter.abbreviated(*components);
}

}  // namespace vantry
