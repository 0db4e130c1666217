#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace vantry {

// An error of the git layer that can name the remote it concerns. The
// domain and code identify the failure; the remote name is filled in by
// whoever knows it.
class ErrorWithRemoteName : public std::exception {
 public:
  ErrorWithRemoteName(QString domain, long long code, std::optional<QString> remoteName = std::nullopt);

  const QString& domain() const { return m_domain; }
  long long code() const { return m_code; }
  const std::optional<QString>& remoteName() const { return m_remoteName; }
  void setRemoteName(std::optional<QString> remoteName) { m_remoteName = std::move(remoteName); }

  const char* what() const noexcept override { return m_what.c_str(); }

 protected:
  void setWhat(const QString& what) { m_what = what.toStdString(); }

 private:
  QString m_domain;
  long long m_code;
  std::optional<QString> m_remoteName;
  std::string m_what;
};

}  // namespace vantry
