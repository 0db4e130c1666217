#include "platform/ui/dialogs/Workspace.h"

#include <QDesktopServices>

namespace platform::ui {

namespace {

class DesktopWorkspace final : public Workspace {
 public:
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

Workspace* g_workspace = nullptr;

}  // namespace

bool Workspace::isAllowedCallback(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool Workspace::openCallback(const QUrl& url) { return isAllowedCallback(url) && open(url); }

Workspace& Workspace::current() {
  static DesktopWorkspace desktop;
  return g_workspace ? *g_workspace : desktop;
}

void Workspace::setCurrent(Workspace* workspace) { g_workspace = workspace; }

}  // namespace platform::ui
