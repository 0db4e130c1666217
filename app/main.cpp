// The application: one process per user. A start while another instance
// runs hands its arguments to that instance through the hand-off socket and
// ends.
#include "GitKit/historyview/avatars/NetworkAvatarTransport.h"
#include "Keel2Kit/window/Keel2WindowRegistration.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationDocuments.h"
#include "app/shell/PlatformChoice.h"
#include "app/shell/ProcessServices.h"
#include "app/shell/SingleInstance.h"
#include "handoff/HandoffError.h"
#include "platform/Allocator.h"
#include "platform/BackgroundWork.h"
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/controls/FocusRing.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
  platform::limitAllocatorArenas();
  vantry::app::PlatformChoice::applyFallback();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantry"));
  // Wayland desktops match windows to the installed entry, and so to its
  // icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.quendar.Vantry"));
  QApplication::setApplicationVersion(QStringLiteral(VANTRY_VERSION));
  QApplication::setQuitOnLastWindowClosed(false);

  const vantry::HandoffRequest request = vantry::app::SingleInstance::requestFromArguments(
      QApplication::arguments().mid(1), QDir::currentPath());
  try {
    if (vantry::app::SingleInstance::handToRunningInstance(request)) return 0;
  } catch (const vantry::HandoffError& error) {
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }

  QApplication::setWindowIcon(platform::ui::Icons::icon(QStringLiteral("rectangle.split.2x1")));
  platform::ui::Appearance::shared();
  platform::ui::FocusRing::showInEveryWindow();
  vantry::registerKeel2Windows();
  vantry::app::ProcessServices services(platform::UserDefaults::standard());
  vantry::app::registerApplicationDocuments(services.documents());
  vantry::app::AppDelegate delegate(services.documents());
  delegate.setAvatarTransport(std::make_shared<vantry::NetworkAvatarTransport>());
  try {
    delegate.listen();
  } catch (const vantry::HandoffError&) {
    // Another instance began listening since the check: it takes the request.
    try {
      vantry::app::SingleInstance::handToRunningInstance(request);
      return 0;
    } catch (const vantry::HandoffError& error) {
      std::fprintf(stderr, "Error: %s\n", error.what());
      return 1;
    }
  }
  QList<QUrl> urls;
  for (const QString& path : request.documents) urls.append(QUrl::fromLocalFile(path));
  if (request.url) urls.append(*request.url);
  delegate.launch(urls);
  const int result = QApplication::exec();
  platform::finishBackgroundWork();
  return result;
}
