#pragma once

#include "app/shell/ApplicationOpener.h"
#include "app/shell/ApplicationTermination.h"
#include "app/shell/ApplicationWindows.h"
#include "app/shell/CommandLineToolInstaller.h"
#include "app/shell/CrashReporting.h"
#include "app/shell/DestroyedWindowWatcher.h"
#include "app/shell/SearchIndexDeletion.h"
#include "app/shell/SoftwareUpdate.h"
#include "handoff/HandoffListener.h"
#include "platform/ui/commands/Responder.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class QMimeData;

namespace vantry {
class AvatarTransport;
}

namespace vantry::app {

class DocumentController;

// The hub of the running application: its launch, the hand-off socket
// through which the tool and later starts of the application pass what to
// open, and the commands of the menus that no window answers. The work is
// done by parts it owns and answers for: the opener sorts what arrives, the
// windows part keeps the single-instance windows, a watcher closes the
// windows another X client destroyed, and the crash reporting and the
// command-line tool's installer do their own. The last link of every
// command chain while it lives. Lives as long as the process; main thread
// only.
class AppDelegate : public QObject, public platform::ui::CommandTable {
  Q_OBJECT

 public:
  explicit AppDelegate(DocumentController& documents, QObject* parent = nullptr);
  ~AppDelegate() override;

  // Starts listening on the hand-off socket. Throws HandoffError (another
  // instance listens already).
  void listen();

  // The Quit command (Ctrl+Q): every document is closed as closing its
  // windows would, and the application ends unless the user cancels. It
  // also ends once its last window has closed, unless a git mergetool or
  // difftool session still waits on it. Ending stops the listening first,
  // so that the next start, or the tool, starts the application anew.
  void quit() { m_termination->quit(); }

  // The launch: `urls` are what the application was started with; they are
  // opened, then launch finishes and the welcome window shows when nothing
  // opened.
  void launch(const QList<QUrl>& urls);
  bool haveFinishedLaunching() const;

  // Opening: see ApplicationOpener.
  using BatchOutcome = ApplicationOpener::BatchOutcome;
  void openUrls(const QList<QUrl>& urls, BatchOutcome done = {}) { m_opener.openUrls(urls, std::move(done)); }
  HandoffReply handleRequest(const HandoffRequest& request,
                             const HandoffListener::OutcomeReport& report = {}) {
    return m_opener.handleRequest(request, report);
  }
  bool openPasteboardContent(const QMimeData& data) { return m_opener.openPasteboardContent(data); }
  void setWindowActivation(WindowActivation::Activate activate) {
    m_opener.setWindowActivation(std::move(activate));
  }

  // The windows: see ApplicationWindows. showPreferences is also the
  // "showPreferences" command (Ctrl+, in the menus of every window).
  void showPreferences() { m_windows.showPreferences(); }
  PreferencesWindow* preferencesWindow() const { return m_windows.preferencesWindow(); }
  void showWelcome() { m_windows.showWelcome(); }
  WelcomeWindow* welcomeWindow() const { return m_windows.welcomeWindow(); }
  void showAbout() { m_windows.showAbout(); }
  AboutWindow* aboutWindow() const { return m_windows.aboutWindow(); }
  void goToReleaseNotes() { ApplicationWindows::goToReleaseNotes(); }
  void sendFeedback() { ApplicationWindows::sendFeedback(); }
  static inline const QString& kWebSiteKey = ApplicationWindows::kWebSiteKey;
  // The user asks for the application again (a start with nothing to open).
  void reopen() { m_windows.reopen(); }

  // The crash reports: see CrashReporting.
  FeedbackWindow* crashPrompt() const { return m_crashReporting.prompt(); }
  static QString crashReportPath() { return CrashReporting::reportPath(); }

  // Throws away the commit search indexes of every repository.
  void deleteSearchIndexes() { app::deleteSearchIndexes(m_documents); }

  // The command-line tool's panel: see CommandLineToolInstaller.
  void installCommandLineTool() { m_commandLineToolInstaller.showPanel(); }
  bool isCommandLineToolInstalled() const { return m_commandLineToolInstaller.installation().isInstalled(); }
  CommandLineToolInstallation& commandLineTool() { return m_commandLineToolInstaller.installation(); }
  const SoftwareUpdate& softwareUpdate() const { return m_softwareUpdate; }

  // The way avatars reach the network, registered at launch with the
  // avatar hosts of the settings. Without one (tests) no avatar is fetched.
  void setAvatarTransport(std::shared_ptr<AvatarTransport> transport) {
    m_avatarTransport = std::move(transport);
  }

 private:
  // The commands of the application's menus that no window answers.
  void addCommands();

  DocumentController& m_documents;
  std::unique_ptr<HandoffListener> m_listener;  // none once the application ends
  ApplicationTermination* m_termination;        // a child
  ApplicationWindows m_windows;
  ApplicationOpener m_opener;
  CrashReporting m_crashReporting;
  CommandLineToolInstaller m_commandLineToolInstaller;
  SoftwareUpdate m_softwareUpdate;
  std::shared_ptr<AvatarTransport> m_avatarTransport;
  DestroyedWindowWatcher m_destroyedWindowWatcher;
};

}  // namespace vantry::app
