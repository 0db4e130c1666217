#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantry {

// A person's name cut into the parts that its abbreviation uses.
struct PersonNameComponents {
  QStringList words;  // in the order written, none empty
};

// Parses names and gives their abbreviated form: the first letters of the
// first and the last word, upper-cased ("Ada King Lovelace" gives "AL").
class PersonNameFormatter {
 public:
  // None for a name without a word.
  std::optional<PersonNameComponents> components(const QString& name) const;
  QString abbreviated(const PersonNameComponents& components) const;
};

// A date in the full date style and the medium time style of the current
// locale ("Monday, 21 December 2026 20:33:04").
class AvatarDateFormatter {
 public:
  QString string(const QDateTime& date) const;
};

// The formatters the avatar texts share; created once, never released.
class AvatarFormatters {
 public:
  static const AvatarFormatters& shared();

  const PersonNameFormatter& nameFormatter() const { return m_nameFormatter; }
  const AvatarDateFormatter& dateFormatter() const { return m_dateFormatter; }

  // The initials of `name`: empty without a name or when it cannot be parsed.
  QString initials(const std::optional<QString>& name) const;

 private:
  AvatarFormatters() = default;
  PersonNameFormatter m_nameFormatter;
  AvatarDateFormatter m_dateFormatter;
};

}  // namespace vantry
