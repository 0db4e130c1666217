#include "app/shell/AppDelegate.h"

#include "GitCore/git/Preferences.h"
#include "GitKit/historyview/AvatarURLProtocol.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "GitKit/search/SearchManager.h"
#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "app/analytics/ActionAnalytics.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonStateDump.h"
#include "app/documents/DocumentController.h"
#include "app/documents/FileComparison.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfTransfer.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/DebugMenu.h"
#include "app/shell/EditCommands.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MainMenuInstaller.h"
#include "app/shell/OpenBatch.h"
#include "app/shell/ReviewRequestStateTracker.h"
#include "app/shell/TelemetrySessionManager.h"
#include "app/welcome/WelcomeWindow.h"
#include "handoff/HandoffListener.h"
#include "handoff/UniversalLink.h"
#include "platform/CrashReporter.h"
#include "platform/UsageAnalytics.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/Workspace.h"
#include "platform/ui/document/WindowController.h"
#include "themes/FontSizeCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace vantry::app {

using platform::ui::Document;
using platform::ui::DocumentError;

namespace {

// An open that ended with neither a document nor a reason is still a failure.
DocumentError notOpened(const QUrl& url) {
  return DocumentError(platform::ui::L("document.error.open", "The document %1 could not be opened.")
                           .arg(QChar(0x201C) + url.fileName() + QChar(0x201D)),
                       QString());
}

// The panel's text: what the tool is for and how it is used. The examples
// are shown as typed, never translated.
QString commandLineToolText() {
  using platform::ui::L;
  auto example = [](const QString& label, const char* command) {
    return QStringLiteral("<p><b>%1</b></p><pre>  %2  </pre>")
        .arg(label.toHtmlEscaped(), QLatin1String(command));
  };
  return QStringLiteral("<p>%1</p><h4>%2</h4>%3%4%5<p>%6</p>")
      .arg(L("command-line-tool.introduction",
             "Use the 'vantry' command line tool to compare change sets and resolve conflicts from the "
             "Terminal. It can also be used to integrate Vantry with Git and other tools.")
               .toHtmlEscaped(),
           L("command-line-tool.usage-examples", "Usage Examples").toHtmlEscaped(),
           example(L("command-line-tool.example.open", "Open the current repository:"), "&gt; vantry"),
           example(L("command-line-tool.example.merge", "Resolve a conflicted file:"),
                   "&gt; vantry merge conflicted-file.txt"),
           example(L("command-line-tool.example.diff", "Compare 2 branches:"), "&gt; vantry diff main dev"),
           L("command-line-tool.help", "Try 'vantry help' for more information.").toHtmlEscaped());
}

void centreOnScreen(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

constexpr char kDefaultWebSite[] = "https://vantry.quendar.com";

QString describe(const DocumentError& error) {
  return error.reason().isEmpty() ? error.message() : error.message() + QLatin1Char(' ') + error.reason();
}

}  // namespace

// The opens of one batch still under way and what failed so far.
struct AppDelegate::BatchProgress {
  explicit BatchProgress(BatchOutcome whenDone) : done(std::move(whenDone)) {}

  void finishOne(const std::optional<DocumentError>& failure) {
    if (failure) failures.append(describe(*failure));
    if (--pending == 0 && done) done(failures);
  }

  int pending = 0;
  QStringList failures;
  BatchOutcome done;
};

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
      m_commandLineTool(platform::UserDefaults::standard(), CommandLineToolInstallation::bundledToolPath()),
      m_softwareUpdate(platform::UserDefaults::standard(), m_commandLineTool) {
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
  if (m_welcomeWindow) delete m_welcomeWindow.data();
  if (m_preferencesWindow) delete m_preferencesWindow.data();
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
  startCrashReporter();
  watchDiffToolWindowsForStateDump();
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
    if (m_welcomeWindow) m_welcomeWindow->close();
  });
  m_documents.finishLaunching();
  QTimer::singleShot(0, [] { ReviewRequestStateTracker::shared().recordLaunch(); });
}

QString AppDelegate::crashReportPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
         QStringLiteral("/crash-report");
}

void AppDelegate::startCrashReporter() {
  const QString path = crashReportPath();
  QDir().mkpath(QFileInfo(path).path());
  if (const std::optional<QString> report = platform::CrashReporter::takePreviousReport(path)) {
    QTimer::singleShot(0, [] { ReviewRequestStateTracker::shared().recordCrash(); });
    // After launch, once the first windows are up.
    QTimer::singleShot(0, this, [this, report = *report] { askAboutCrash(report); });
  }
  platform::CrashReporter::start(path);
}

void AppDelegate::askAboutCrash(const QString& report) {
  using platform::ui::L;
  auto* prompt = new FeedbackWindow(platform::UserDefaults::standard(), L("crash.title", "Crash Report"),
                                    L("crash.message", "Please provide any details on the latest crash."));
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  connect(prompt, &QDialog::accepted, prompt, [prompt, report] {
    prompt->storeNameAndEmail();
    if (const std::optional<FeedbackEntry> entry = prompt->feedback())
      platform::CrashReporter::attachUserFeedback(report, entry->name, entry->email, entry->comments);
  });
  m_crashPrompt = prompt;
  prompt->open();
}

void AppDelegate::setUpUsageAnalytics() {
  // Once a process, however many delegates a process makes.
  if (!platform::UsageAnalytics::shared().configure(platform::UserDefaults::standard())) return;
  platform::UsageAnalytics::shared().send(QStringLiteral("applicationdidFinishLaunching"), std::nullopt, {});
  const std::shared_ptr<TelemetrySessionManager> sessions = TelemetrySessionManager::shared();
  Keel2CoreTelemetry::shared().setProxy(sessions);
  Keel2KitTelemetry::shared().setProxy(sessions);
}

void AppDelegate::openUrls(const QList<QUrl>& urls, BatchOutcome done) {
  const OpenBatch batch = OpenBatch::sort(urls);
  QList<QUrl> opens = batch.universalLinks;
  if (!batch.makesComparison() || !openAsOneComparison(batch.plainFiles)) opens.append(batch.rest);
  auto progress = std::make_shared<BatchProgress>(std::move(done));
  // Counted before any open starts: none can finish inside this call.
  progress->pending = int(opens.size());
  if (opens.isEmpty()) {
    if (progress->done) progress->done({});
    return;
  }
  for (const QUrl& url : opens) openLater(url, progress);
}

bool AppDelegate::openAsOneComparison(const QList<QUrl>& files) {
  Document* document = nullptr;
  try {
    document = m_documents.openUntitledDocument(false);
  } catch (const DocumentError&) {
    return false;  // still launching: the files open one by one and group there
  }
  // On the shelf before the window: its first reaction compares them at
  // once, instead of an empty window waiting out the shelf's interval.
  FileComparison* comparison = fileComparison(document);
  if (comparison) comparison->addFileEntries(files);
  document->makeWindowControllers();
  document->showWindows();
  return comparison != nullptr;
}

bool AppDelegate::openPasteboardContent(const QMimeData& data) {
  if (const QList<QUrl> files = localFileUrls(data); !files.isEmpty()) {
    openUrls(files);
    return true;
  }
  // Qt answers a link's address as text too; only text that was offered
  // counts.
  if (!data.hasFormat(QStringLiteral("text/plain"))) return false;
  Document* document = nullptr;
  try {
    document = m_documents.openUntitledDocument(true);
  } catch (const DocumentError&) {
    return false;
  }
  auto* comparison = dynamic_cast<ComparisonDocument*>(document);
  QPointer<Shelf> shelf = comparison ? &comparison->shelf() : nullptr;
  if (!shelf) return false;
  // The window shows, empty, before its side arrives.
  QTimer::singleShot(0, shelf, [shelf, text = data.text()] {
    if (shelf) shelf->setAEntry(ShelfEntry::clipping(text));
  });
  return true;
}

void AppDelegate::openLater(const QUrl& url, const std::shared_ptr<BatchProgress>& progress) {
  // Each URL opens on its own turn of the event loop, so that one slow open
  // never holds the others inside this call.
  QTimer::singleShot(0, this, [this, url, progress] {
    m_documents.openDocument(
        url, true, [url, progress](Document* document, bool, const std::optional<DocumentError>& error) {
          if (document) {
            progress->finishOne(std::nullopt);
            return;
          }
          const DocumentError failure = error ? *error : notOpened(url);
          // The outcome goes out first: the alert waits for the user.
          progress->finishOne(failure);
          DocumentController::presentError(failure);
        });
  });
}

HandoffReply AppDelegate::handleRequest(const HandoffRequest& request,
                                        const HandoffListener::OutcomeReport& report) {
  QList<QUrl> urls;
  for (const QString& path : request.documents) {
    if (!QDir::isAbsolutePath(path)) return {1, QStringLiteral("Not an absolute path: %1").arg(path)};
    urls.append(QUrl::fromLocalFile(QDir::cleanPath(path)));
  }
  if (request.url) {
    // Only Vantry's own links travel this way; the documents read their
    // callback and keep it only for a web address.
    if (!isUniversalLink(*request.url)) return {1, QStringLiteral("Vantry does not open this link")};
    urls.append(*request.url);
  }
  if (urls.isEmpty()) {
    if (request.reopen)
      reopen();
    else
      bringForward();
    return {};
  }
  if (!report) {
    openUrls(urls);
    return {};
  }
  openUrls(urls, [report](const QStringList& failures) {
    report(failures.isEmpty() ? HandoffReply{} : HandoffReply{1, failures.join(QLatin1Char('\n'))});
  });
  HandoffReply accepted;
  accepted.outcomeFollows = true;
  return accepted;
}

void AppDelegate::bringForward() {
  if (m_welcomeWindow) {
    m_welcomeWindow->raise();
    m_welcomeWindow->activateWindow();
  }
}

void AppDelegate::reopen() {
  bool shown = false;
  for (const auto& document : m_documents.documents()) {
    document->showWindows();
    shown = shown || !document->windowControllers().empty();
  }
  if (!shown) showWelcome();
}

void AppDelegate::installCommandLineTool() {
  using platform::ui::L;
  ActionAnalytics::send(ActionAnalytics::Action::showCommandLineDialog);
  platform::ui::Alert panel;
  panel.style = platform::ui::Alert::Style::informational;
  panel.messageText = L("command-line-tool.title", "Install Command Line Tool");
  panel.informativeText = commandLineToolText();
  panel.buttons = {L("command-line-tool.install", "Install\u2026"), L("common.cancel", "Cancel")};
  platform::ui::AlertPresenter::current().present(panel, nullptr, [this](int button) {
    if (button == 0) {
      ActionAnalytics::send(ActionAnalytics::Action::installCommandLineTool);
      installCommandLineToolLink();
    } else if (m_documents.documents().empty()) {
      showWelcome();
    }
  });
}

void AppDelegate::installCommandLineToolLink() {
  using platform::ui::L;
  auto install = [this](bool replaceForeignFiles) {
    try {
      m_commandLineTool.install(replaceForeignFiles);
    } catch (const CommandLineToolError& error) {
      platform::ui::Alert alert;
      alert.messageText = L("command-line-tool.error.title", "The command line tool could not be installed.");
      alert.informativeText = error.description();
      platform::ui::AlertPresenter::current().present(alert, nullptr, [](int) {});
    }
  };
  const QStringList foreignFiles = m_commandLineTool.foreignFiles();
  if (foreignFiles.isEmpty()) {
    install(false);
    return;
  }
  platform::ui::Alert question;
  question.style = platform::ui::Alert::Style::warning;
  question.messageText =
      L("command-line-tool.replace.title", "Replace %1?").arg(QLocale().createSeparatedList(foreignFiles));
  question.informativeText = L("command-line-tool.replace.informative",
                               "Vantry did not make what is there now. Replacing puts this copy of Vantry's "
                               "command line tool and desktop files in its place.");
  question.buttons = {L("command-line-tool.replace", "Replace"), L("common.cancel", "Cancel")};
  platform::ui::AlertPresenter::current().present(question, nullptr, [install](int button) {
    if (button == 0) install(true);
  });
}

void AppDelegate::showPreferences() {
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

void AppDelegate::giveWelcomeWindowItsMenus() {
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
    connect(version, &QAbstractButton::clicked, version, [version] {
      platform::ui::CommandRouter::shared().send({applicationCommands::kGoToReleaseNotes, {}, {}}, version);
    });
  }
  m_welcomeWindow->resize(m_welcomeWindow->width(), m_welcomeWindow->height() + bar->sizeHint().height());
}

void AppDelegate::showWelcome() {
  const bool made = !m_welcomeWindow;
  if (made) {
    m_welcomeWindow = new WelcomeWindow(m_documents);
    m_welcomeWindow->setPasteboardOpener(
        [this](const QMimeData& data) { return openPasteboardContent(data); });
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

void AppDelegate::showAbout() {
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

void AppDelegate::goToReleaseNotes() {
  if (const std::optional<QString> notes =
          ApplicationResources::main().path(QStringLiteral("release-notes"), QStringLiteral("html")))
    platform::ui::Workspace::current().open(QUrl::fromLocalFile(*notes));
}

void AppDelegate::sendFeedback() {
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

void AppDelegate::deleteSearchIndexes() {
  // Only the folder the search engine names, and never what a link there
  // points to: a link in its place goes, its target stays.
  if (const std::optional<QString> root = searchIndexRootDirectory()) {
    const QFileInfo folder(*root);
    if (folder.isSymLink())
      QFile::remove(*root);
    else if (folder.isAbsolute() && folder.isDir())
      QDir(*root).removeRecursively();
  }
  for (const auto& document : m_documents.documents()) {
    auto* repository = dynamic_cast<Keel2BaseRepoDocument*>(document.get());
    if (!repository) continue;
    if (const std::shared_ptr<SearchManager>& search = repository->searchManager()) search->rebuildIndex();
  }
}

}  // namespace vantry::app
