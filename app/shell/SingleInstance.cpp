#include "app/shell/SingleInstance.h"

#include "handoff/HandoffConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace vantry::app {

namespace {

constexpr int kProbeTimeoutMs = 1000;

bool someoneListens() {
  QLocalSocket probe;
  probe.connectToServer(HandoffConnection::socketPath());
  const bool connected = probe.waitForConnected(kProbeTimeoutMs);
  probe.abort();
  return connected;
}

}  // namespace

HandoffRequest SingleInstance::requestFromArguments(const QStringList& arguments, const QString& folder) {
  HandoffRequest request;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    request.documents.append(QDir::cleanPath(QDir(folder).absoluteFilePath(argument)));
  }
  return request;
}

bool SingleInstance::handToRunningInstance(const HandoffRequest& request) {
  if (!someoneListens()) return false;
  // No application to start: one listens. The connection closes as this
  // process ends, which the running instance takes as the end of the request.
  HandoffConnection::send(std::nullopt, request);
  return true;
}

}  // namespace vantry::app
