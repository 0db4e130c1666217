#pragma once

#include "GitCore/git/LibGitHandle.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantry {

// The identity of an author or committer: name, e-mail and a moment. The
// time-zone offset libgit2 keeps with a signature is not kept.
class Signature {
 public:
  Signature(std::optional<QString> name, std::optional<QString> email, std::optional<QDateTime> date)
      : m_name(std::move(name)), m_email(std::move(email)), m_date(std::move(date)) {}
  // Name and e-mail as UTF-8, the date from the seconds since 1970.
  explicit Signature(const git_signature& signature);

  const std::optional<QString>& name() const { return m_name; }
  const std::optional<QString>& email() const { return m_email; }
  const std::optional<QDateTime>& date() const { return m_date; }

  // A libgit2 signature of these values, with the date (now when absent) in
  // whole seconds and the local time zone's current offset; none when
  // libgit2 refuses the values (absent or empty name or e-mail, angle
  // brackets). Nothing is logged.
  LibGitHandle<git_signature> gitSignature() const;

  friend bool operator==(const Signature& a, const Signature& b) {
    return a.m_name == b.m_name && a.m_email == b.m_email && a.m_date == b.m_date;
  }

 private:
  std::optional<QString> m_name;
  std::optional<QString> m_email;
  std::optional<QDateTime> m_date;
};

}  // namespace vantry
