#include "app/shell/AppDelegate.h"

#include "GitCore/git/Preferences.h"
#include "GitKit/difftext/HighlightClient.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "app/comparison/ComparisonStateDump.h"
#include "app/documents/DocumentController.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/DebugMenu.h"
#include "app/shell/EditCommands.h"
#include "app/shell/MainMenuInstaller.h"
#include "app/shell/ReviewRequestStateTracker.h"
#include "app/shell/UsageAnalyticsSetup.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/document/WindowController.h"
#include "themes/FontSizeCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

namespace vantry::app {

AppDelegate::AppDelegate(DocumentController& documents, QObject* parent)
    : QObject(parent),
      m_documents(documents),
      m_listener(std::make_unique<HandoffListener>(
          [this](const HandoffRequest& request, const HandoffListener::OutcomeReport& report) {
            return handleRequest(request, report);
          })),
      m_termination(new ApplicationTermination(
          documents,
          [this] {
            m_listener.reset();
            QCoreApplication::quit();
          },
          this)),
      m_windows(documents, [this](const QMimeData& data) { return openPasteboardContent(data); }),
      m_opener(documents, m_windows),
      m_commandLineToolInstaller(documents, m_windows),
      m_softwareUpdate(platform::UserDefaults::standard(), m_commandLineToolInstaller.installation()) {
  addCommands();
  new MainMenuInstaller(this);
  platform::ui::CommandRouter::shared().setApplicationDelegate(this);
}

void AppDelegate::addCommands() {
  using namespace applicationCommands;
  using platform::ui::Command;
  using platform::ui::CommandItemState;
  addFontSizeCommands(*this);
  addEditCommands(*this);
  DebugMenu::addCommands(*this);
  add(kShowPreferences, [this](const Command&) { showPreferences(); });
  add(kShowWelcome, [this](const Command&) { showWelcome(); });
  add(kNewDocument, [this](const Command&) { m_documents.newDocument(); });
  add(kOpenDocument, [this](const Command&) { m_documents.openDocumentWithPanel(); });
  add(kInstallCommandLineTool, [this](const Command&) { installCommandLineTool(); });
  add(kShowAbout, [this](const Command&) { showAbout(); });
  add(kGoToReleaseNotes, [this](const Command&) { goToReleaseNotes(); });
  add(kSendFeedback, [this](const Command&) { sendFeedback(); });
  add(kCheckForUpdates, [this](const Command&) { m_softwareUpdate.checkForUpdates(); });
  add(kDeleteSearchIndexes, [this](const Command&) { deleteSearchIndexes(); });
  add(kTerminate, [this](const Command&) { quit(); });
  // The window the menu belongs to is the active one while its menu is open
  // or its key is pressed. A document window closes through its controller,
  // which may ask its document first, as the close button does.
  add(
      kPerformClose,
      [](const Command&) {
        QWidget* window = QApplication::activeWindow();
        if (!window) return;
        if (platform::ui::WindowController* controller = platform::ui::WindowController::of(window))
          controller->performClose();
        else
          window->close();
      },
      [](const Command&, CommandItemState& state) {
        state.enabled = QApplication::activeWindow() != nullptr;
      });
}

AppDelegate::~AppDelegate() {
  auto& router = platform::ui::CommandRouter::shared();
  if (router.applicationDelegate() == this) router.setApplicationDelegate(nullptr);
}

void AppDelegate::listen() { m_listener->listen(); }

bool AppDelegate::haveFinishedLaunching() const { return m_documents.haveFinishedLaunching(); }

void AppDelegate::launch(const QList<QUrl>& urls) {
  // The software-update and crash-report steps of the launch come with the
  // modules that provide them.
  setUpUsageAnalytics();
  // Before any window can ask for an avatar.
  if (m_avatarTransport)
    AvatarURLProtocol::registerTransport(m_avatarTransport,
                                         AvatarEndpoints::fromDefaults(platform::UserDefaults::standard()));
  m_crashReporting.start();
  watchDiffToolWindowsForStateDump();
  // What the application was started to open shows coloured text: the
  // highlighting services come up while its files are read.
  if (!urls.isEmpty()) HighlightClient::shared().prepare();
  openUrls(urls);
  Preferences::registerDefaults();
  // After the opens above have begun: a document open by then keeps the
  // welcome window away.
  QTimer::singleShot(0, this, [this] {
    if (m_documents.documents().empty()) showWelcome();
  });
  // A Quit closes every document on its way out.
  connect(&m_documents, &Keel2DocumentController::allDocumentsDidClose, this, [this] {
    if (!m_termination->isQuitting()) showWelcome();
  });
  connect(&m_documents, &Keel2DocumentController::didOpenDocument, this, [this] {
    if (WelcomeWindow* welcome = welcomeWindow()) welcome->close();
  });
  m_documents.finishLaunching();
  QTimer::singleShot(0, [] { ReviewRequestStateTracker::shared().recordLaunch(); });
}

}  // namespace vantry::app
