/*
 * Answers from the repository's default signature; the tooltip reads it once, so its lines
 * describe the same identity.
 */
#include "GitKit/historyview/avatars/UserAvatarInfo.h"

#include <QStringList>

namespace vantry {

std::optional<Signature> UserAvatarInfo::signature() const {
  if (!m_repository) return std::nullopt;
  return m_repository->defaultSignature();
}

std::optional<QString> UserAvatarInfo::tooltip() const {
  const std::optional<Signature> person = signature();
  // No signature gives an empty string here, not nullopt.
  if (!person) return QString();
  QStringList lines;
  if (person->name()) lines << *person->name();
  if (person->email()) lines << *person->email();
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vantry
