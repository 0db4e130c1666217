#include "app/shell/ApplicationWindows.h"

#include "app/analytics/ActionAnalytics.h"
#include "app/documents/DocumentController.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/ApplicationResources.h"
#include "app/shell/MainMenu.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/dialogs/Workspace.h"
#include "platform/ui/document/WindowController.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>

namespace vantry::app {

namespace {

void centreOnScreen(QWidget& window) {
  // Wayland leaves placing windows to the compositor.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

constexpr char kDefaultWebSite[] = "https://vantry.quendar.com";

}  // namespace

ApplicationWindows::ApplicationWindows(DocumentController& documents,
                                       WelcomeWindow::PasteboardOpener openPasteboard)
    : m_documents(documents), m_openPasteboard(std::move(openPasteboard)) {}

ApplicationWindows::~ApplicationWindows() {
  if (m_welcomeWindow) delete m_welcomeWindow.data();
  if (m_preferencesWindow) delete m_preferencesWindow.data();
}

void ApplicationWindows::showPreferences() {
  ActionAnalytics::send(ActionAnalytics::Action::showPreferences);
  const bool made = !m_preferencesWindow;
  if (made) {
    m_preferencesWindow = new PreferencesWindow();
    m_preferencesWindow->setAttribute(Qt::WA_DeleteOnClose);
  }
  m_preferencesWindow->show();
  // Once shown, when the window has taken the size of its content.
  if (made) centreOnScreen(*m_preferencesWindow);
  m_preferencesWindow->raise();
  m_preferencesWindow->activateWindow();
}

void ApplicationWindows::giveWelcomeWindowItsMenus() {
  QMenuBar* bar = MainMenu::install(m_welcomeWindow);
  if (!bar) return;
  // The window has no title bar: its own close button leads the menu bar,
  // where it would otherwise cover the first menu, and the content keeps its
  // height below the bar.
  if (auto* close = m_welcomeWindow->findChild<QWidget*>(QStringLiteral("WelcomeCloseButton"))) {
    // A layout gives the corner the size the bar reads from its hint.
    auto* corner = new QWidget(bar);
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(9, 0, 4, 0);
    layout->addWidget(close, 0, Qt::AlignVCenter);
    bar->setCornerWidget(corner, Qt::TopLeftCorner);
  }
  if (auto* version = m_welcomeWindow->findChild<QAbstractButton*>(QStringLiteral("WelcomeVersionButton"))) {
    QObject::connect(version, &QAbstractButton::clicked, version, [version] {
      platform::ui::CommandRouter::shared().send({applicationCommands::kGoToReleaseNotes, {}, {}}, version);
    });
  }
  m_welcomeWindow->resize(m_welcomeWindow->width(), m_welcomeWindow->height() + bar->sizeHint().height());
}

void ApplicationWindows::showWelcome() {
  const bool made = !m_welcomeWindow;
  if (made) {
    m_welcomeWindow = new WelcomeWindow(m_documents);
    m_welcomeWindow->setPasteboardOpener(m_openPasteboard);
  }
  m_welcomeWindow->reloadRecentDocuments();
  if (made) {
    giveWelcomeWindowItsMenus();
    centreOnScreen(*m_welcomeWindow);
  }
  m_welcomeWindow->show();
  m_welcomeWindow->raise();
  m_welcomeWindow->activateWindow();
}

QWidget* ApplicationWindows::bringForward() {
  if (!m_welcomeWindow) return nullptr;
  m_welcomeWindow->raise();
  m_welcomeWindow->activateWindow();
  return m_welcomeWindow;
}

QWidget* ApplicationWindows::reopen() {
  bool shown = false;
  QWidget* last = nullptr;
  for (const auto& document : m_documents.documents()) {
    document->showWindows();
    for (const platform::ui::WindowController* controller : document->windowControllers()) {
      shown = true;
      if (controller->window()) last = controller->window();
    }
  }
  if (shown) return last;
  showWelcome();
  return m_welcomeWindow;
}

void ApplicationWindows::showAbout() {
  ActionAnalytics::send(ActionAnalytics::Action::showAbout);
  if (!m_aboutWindow) {
    m_aboutWindow = new AboutWindow(ApplicationResources::main(), platform::ui::currentModifiers());
    m_aboutWindow->show();
  }
  // Once shown, when the window has taken the size of its content.
  centreOnScreen(*m_aboutWindow);
  m_aboutWindow->raise();
  m_aboutWindow->activateWindow();
}

void ApplicationWindows::goToReleaseNotes() {
  if (const std::optional<QString> notes =
          ApplicationResources::main().path(QStringLiteral("release-notes"), QStringLiteral("html")))
    platform::ui::Workspace::current().open(QUrl::fromLocalFile(*notes));
}

void ApplicationWindows::sendFeedback() {
  // Counted even when the address will not do.
  ActionAnalytics::send(ActionAnalytics::Action::sendFeedback);
  const QString site =
      platform::UserDefaults::standard().stringValue(kWebSiteKey).value_or(QLatin1String(kDefaultWebSite));
  QUrl contact(site, QUrl::StrictMode);
  if (!contact.isValid() || contact.host().isEmpty()) return;
  contact.setQuery(QStringLiteral("contact"));
  // The setting names a web page, never a file or a program.
  if (platform::ui::Workspace::isAllowedCallback(contact)) platform::ui::Workspace::current().open(contact);
}

}  // namespace vantry::app
