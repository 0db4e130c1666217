/*
 * Opens links through the desktop services and shows files in the file manager over D-Bus. When
 * the file manager gives no reply, the base class's reveal takes over and opens the parent folder
 * through the virtual open; openCallback uses that same open behind a check of the URL.
 */
#include "platform/ui/dialogs/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace platform::ui {

namespace {

class DesktopWorkspace final : public Workspace {
 public:
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }

  bool reveal(const QUrl& fileUrl) override {
    // The freedesktop file manager interface selects the item; a desktop
    // without one gets the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUrl.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the caller for up to 2000 ms; an error or a timeout is no ReplyMessage and leads to
    // the folder.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (answer.type() == QDBusMessage::ReplyMessage) return true;
    return Workspace::reveal(fileUrl);
  }
};

Workspace* g_workspace = nullptr;

}  // namespace

bool Workspace::isAllowedCallback(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool Workspace::reveal(const QUrl& fileUrl) {
  if (!fileUrl.isLocalFile()) return false;
  // For /tmp/a.txt this opens /tmp.
  return open(QUrl::fromLocalFile(QFileInfo(fileUrl.toLocalFile()).absolutePath()));
}

bool Workspace::openCallback(const QUrl& url) { return isAllowedCallback(url) && open(url); }

Workspace& Workspace::current() {
  static DesktopWorkspace desktop;
  return g_workspace ? *g_workspace : desktop;
}

void Workspace::setCurrent(Workspace* workspace) { g_workspace = workspace; }

}  // namespace platform::ui
