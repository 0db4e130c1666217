#pragma once

#include "GitCore/git/ErrorWithRemoteName.h"

#include <QString>

#include <optional>

namespace vantry {

// A git (or other) child process that failed: the message to show and what
// the child printed. Domain "ProcessErrorDomain", code 0.
class ProcessError : public ErrorWithRemoteName {
 public:
  // Without `errorMessage` the message is "Git responded with an error
  // message:" when there is error output, else "The Git operation failed.".
  explicit ProcessError(std::optional<QString> errorOutput = std::nullopt,
                        std::optional<QString> errorMessage = std::nullopt,
                        std::optional<QString> remoteName = std::nullopt);

  static const QString& domainName();  // "ProcessErrorDomain"
  static const QString& respondedWithErrorMessage();
  static const QString& operationFailedMessage();

  const QString& errorMessage() const { return m_errorMessage; }
  const std::optional<QString>& errorOutput() const { return m_errorOutput; }

 private:
  QString m_errorMessage;
  std::optional<QString> m_errorOutput;
};

}  // namespace vantry
