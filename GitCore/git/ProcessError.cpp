/*
 * Picks the message of a failed child process and joins it with the child's output into the text
 * given to setWhat.
 */
#include "GitCore/git/ProcessError.h"

namespace vantry {

const QString& ProcessError::domainName() {
  static const QString name = QStringLiteral("ProcessErrorDomain");
  return name;
}

const QString& ProcessError::respondedWithErrorMessage() {
  static const QString text = QStringLiteral("Git responded with an error message:");
  return text;
}

const QString& ProcessError::operationFailedMessage() {
  static const QString text = QStringLiteral("The Git operation failed.");
  return text;
}

// m_errorMessage is declared before m_errorOutput, so it still sees `errorOutput` before the move.
// An explicit `errorMessage` wins; output that is present but empty still counts as output.
ProcessError::ProcessError(std::optional<QString> errorOutput, std::optional<QString> errorMessage,
                           std::optional<QString> remoteName)
    : ErrorWithRemoteName(domainName(), 0, std::move(remoteName)),
      m_errorMessage(errorMessage ? *errorMessage
                                  : (errorOutput ? respondedWithErrorMessage() : operationFailedMessage())),
      m_errorOutput(std::move(errorOutput)) {
  setWhat(m_errorOutput ? m_errorMessage + QLatin1Char(' ') + *m_errorOutput : m_errorMessage);
}

}  // namespace vantry
