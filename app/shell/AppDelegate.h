#pragma once

#include "app/shell/AboutWindow.h"
#include "app/shell/ApplicationTermination.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "app/shell/FeedbackWindow.h"
#include "app/shell/PreferencesWindow.h"
#include "app/shell/SoftwareUpdate.h"
#include "app/welcome/WelcomeWindow.h"
#include "handoff/HandoffListener.h"
#include "handoff/HandoffRequest.h"
#include "platform/ui/commands/Responder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QMimeData;

namespace vantry {
class AvatarTransport;
}

namespace vantry::app {

class DocumentController;

// The hub of the running application: its launch, the hand-off socket
// through which the tool and later starts of the application pass what to
// open, the sorting of what arrives, and the welcome window, shown whenever
// no document is open. The last link of every command chain while it lives.
// Lives as long as the process; main thread only.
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

  // Gets what could not be opened, one line each; empty when all opened.
  using BatchOutcome = std::function<void(const QStringList& failures)>;

  // Opens one batch: links alone, two or more plain files as one new
  // comparison, everything else one by one. Returns before anything opens;
  // each failure is presented to the user, and `done`, when given, runs once
  // every URL of the batch has been opened or has failed.
  void openUrls(const QList<QUrl>& urls, BatchOutcome done = {});

  // What a request through the hand-off socket opens: absolute paths and at
  // most one universal link; with neither, a reopen brings the windows back
  // (reopen()) and any other request only the welcome window, when it is
  // shown. Anything else is refused. With `report`, the
  // acceptance promises the outcome, which `report` gets when the batch is
  // done.
  HandoffReply handleRequest(const HandoffRequest& request,
                             const HandoffListener::OutcomeReport& report = {});

  // What a paste that no document window takes, or a drop on the welcome
  // window, opens: its local files as if they were handed to the
  // application, else its text as side A of a new comparison. False when
  // nothing was taken.
  bool openPasteboardContent(const QMimeData& data);

  // The one preferences window: made and centred on the screen when none is
  // open, else brought forward where it is. Also the "showPreferences"
  // command (Ctrl+, in the menus of every window).
  void showPreferences();
  PreferencesWindow* preferencesWindow() const { return m_preferencesWindow; }
  // The after-crash prompt while it is open.
  FeedbackWindow* crashPrompt() const { return m_crashPrompt; }
  // Where this run's crash report is written should it die.
  static QString crashReportPath();

  void showWelcome();
  WelcomeWindow* welcomeWindow() const { return m_welcomeWindow; }

  // The one About window: made when none is open; centred on the screen and
  // brought forward each time.
  void showAbout();
  AboutWindow* aboutWindow() const { return m_aboutWindow; }
  // The release notes shipped with the application, in the desktop's viewer.
  void goToReleaseNotes();
  // The vendor's contact page in the browser: the web site (a setting, only
  // an http or https address) with the query "contact".
  void sendFeedback();
  static inline const QString kWebSiteKey = QStringLiteral("vendorWebSite");

  // Throws away the commit search indexes of every repository: the folder
  // the search engine keeps them in goes, and each open repository starts
  // indexing again from an empty index. Asks nothing, reports nothing.
  void deleteSearchIndexes();

  // The user asks for the application again (a start with nothing to open):
  // the documents' windows come forward, or the welcome window when no
  // document shows one.
  void reopen();

  // The command-line tool's panel: what the tool is for, with "Install…"
  // and "Cancel". Installing asks before it replaces a file that is not a
  // tool's link and presents a failure; cancelling with no document open
  // brings up the welcome window.
  void installCommandLineTool();
  bool isCommandLineToolInstalled() const { return m_commandLineTool.isInstalled(); }
  CommandLineToolInstallation& commandLineTool() { return m_commandLineTool; }
  const SoftwareUpdate& softwareUpdate() const { return m_softwareUpdate; }

  // The way avatars reach the network, registered at launch with the
  // avatar hosts of the settings. Without one (tests) no avatar is fetched.
  void setAvatarTransport(std::shared_ptr<AvatarTransport> transport) {
    m_avatarTransport = std::move(transport);
  }

 private:
  // The commands of the application's menus that no window answers.
  void addCommands();
  void giveWelcomeWindowItsMenus();
  // Usage signals and the kits' session reports, once a process.
  void setUpUsageAnalytics();
  // Keeps the trail for a report if this run dies; a report the previous
  // run left is counted and its user asked what happened.
  void startCrashReporter();
  void askAboutCrash(const QString& report);
  struct BatchProgress;
  void openLater(const QUrl& url, const std::shared_ptr<BatchProgress>& progress);
  bool openAsOneComparison(const QList<QUrl>& files);
  void bringForward();
  void installCommandLineToolLink();

  DocumentController& m_documents;
  std::unique_ptr<HandoffListener> m_listener;  // none once the application ends
  ApplicationTermination* m_termination;        // a child
  CommandLineToolInstallation m_commandLineTool;
  SoftwareUpdate m_softwareUpdate;
  std::shared_ptr<AvatarTransport> m_avatarTransport;
  QPointer<WelcomeWindow> m_welcomeWindow;          // deletes itself when closed
  QPointer<PreferencesWindow> m_preferencesWindow;  // deletes itself when closed
  QPointer<FeedbackWindow> m_crashPrompt;           // deletes itself when closed
  QPointer<AboutWindow> m_aboutWindow;              // deletes itself when closed
};

}  // namespace vantry::app
