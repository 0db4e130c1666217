#include "app/shell/SingleInstance.h"

#include "handoff/HandoffConnection.h"

#include <QDir>
#include <QFileInfo>

namespace vantry::app {

HandoffRequest SingleInstance::requestFromArguments(const QStringList& arguments, const QString& folder) {
  HandoffRequest request;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    request.documents.append(QDir::cleanPath(QDir(folder).absoluteFilePath(argument)));
  }
  request.reopen = request.documents.isEmpty();
  request.activationToken = HandoffRequest::activationTokenOfThisProcess();
  return request;
}

bool SingleInstance::handToRunningInstance(const HandoffRequest& request) {
  // A listener too busy to take the connection at once still listens: a
  // second instance must not start beside it.
  if (HandoffConnection::listenerState() != HandoffConnection::ListenerState::listening) return false;
  // No application to start: one listens. The connection closes as this
  // process ends, which the running instance takes as the end of the request.
  HandoffConnection::send(std::nullopt, request);
  return true;
}

}  // namespace vantry::app
