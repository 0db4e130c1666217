/*
 * Works out which application to start and passes requests to it through HandoffConnection::send.
 * A given home decides the location; without one it is derived from the running tool's own path,
 * and the search path is the last resort. Starting the application with no document takes the same
 * route as opening one, with an empty request.
 */
#include "cli/ApplicationLauncher.h"

#include "cli/VerboseLog.h"
#include "platform/ProgramLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantry {

std::optional<QString> ApplicationLauncher::homeFromEnvironment() {
  if (!qEnvironmentVariableIsSet("VANTRY_HOME")) return std::nullopt;
  return qEnvironmentVariable("VANTRY_HOME");
}

std::optional<QString> ApplicationLauncher::applicationLocation(const std::optional<QString>& home) {
  if (home) {
    printLine(QStringLiteral("Using 'VANTRY_HOME' environment variable: ") + *home);
    // A folder gets the executable name appended, so /opt/v becomes /opt/v/Vantry. Any other
    // value, even an empty or missing path, is returned as it stands, which also keeps
    // openApplicationArguments from falling back to the search path.
    if (!home->isEmpty() && QFileInfo(*home).isDir()) {
      return QDir(*home).filePath(QString::fromLatin1(kExecutableName));
    }
    return home;
  }
  // The canonical path follows links, so a tool started through a link is looked up where it
  // really lies. It is empty when the file no longer exists.
  const QString tool = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (tool.isEmpty()) return std::nullopt;
  verboseLog(QStringLiteral("resolvedPath: ") + tool);
  return applicationOfTool(tool);
}

std::optional<QString> ApplicationLauncher::applicationOfTool(const QString& tool) {
  return platform::ProgramLayout(QFileInfo(tool).absolutePath()).applicationPath();
}

std::optional<QString> ApplicationLauncher::openApplicationArguments(const std::optional<QString>& home) {
  if (auto location = applicationLocation(home)) return location;
  const QString found = QStandardPaths::findExecutable(QString::fromLatin1(kExecutableName));
  if (found.isEmpty()) return std::nullopt;
  return found;
}

void ApplicationLauncher::launchApplication(const std::optional<QString>& home) {
  openDocument(HandoffRequest{}, home);
}

std::unique_ptr<HandoffConnection> ApplicationLauncher::openDocument(const HandoffRequest& request,
                                                                     const std::optional<QString>& home) {
  HandoffRequest awaiting = request;
  // Only a request that names something to open has an outcome to wait for; the empty request of
  // launchApplication does not.
  awaiting.awaitsOutcome = !request.documents.isEmpty() || request.url.has_value();
  awaiting.activationToken = HandoffRequest::activationTokenOfThisProcess();
  return HandoffConnection::send(openApplicationArguments(home), awaiting);
}

}  // namespace vantry
