/*
 * Offers to put the "vantry" command on the user's path and carries out the answer. showPanel()
 * shows an installed copy a plain notice; other copies get Install and Cancel, and Install leads
 * to installLink(), which asks a second question only when foreign files are in the way. The work
 * on disk is left to m_installation, whose CommandLineToolError becomes an alert here. Answers
 * come back through callbacks that hold `this`, so the installer must outlive the alerts it
 * presents.
 */
#include "app/shell/CommandLineToolInstaller.h"

#include "app/analytics/ActionAnalytics.h"
#include "app/documents/DocumentController.h"
#include "app/shell/ApplicationWindows.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QLocale>

namespace vantry::app {

namespace {

// The panel's text: what the tool is for and how it is used. The examples
// are shown as typed, never translated.
QString commandLineToolText() {
  using platform::ui::L;
  // Only the label is escaped. The command goes in as it is, so callers write it as HTML: "&gt;
  // vantry" reads "> vantry" in the panel.
  auto example = [](const QString& label, const char* command) {
    return QStringLiteral("<p><b>%1</b></p><pre>  %2  </pre>")
        .arg(label.toHtmlEscaped(), QLatin1String(command));
  };
  // One arg() call fills all six places in a single pass, so a "%1" inside a translated text would
  // not be taken for a place to fill. The examples are already markup and must not be escaped
  // again.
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

}  // namespace

// No application path is passed, so the desktop entry is made for the running application.
CommandLineToolInstaller::CommandLineToolInstaller(DocumentController& documents, ApplicationWindows& windows)
    : m_documents(documents),
      m_windows(windows),
      m_installation(platform::UserDefaults::standard(), CommandLineToolInstallation::bundledToolPath()) {}

void CommandLineToolInstaller::showPanel() {
  using platform::ui::L;
  ActionAnalytics::send(ActionAnalytics::Action::showCommandLineDialog);
  // Decided before the Install panel is built, because install() throws for an installed copy and
  // the button could only lead to an error.
  if (m_installation.isInstalledCopy()) {
    showInstalledCopy();
    return;
  }
  platform::ui::Alert panel;
  panel.style = platform::ui::Alert::Style::informational;
  panel.messageText = L("command-line-tool.title", "Install Command Line Tool");
  panel.informativeText = commandLineToolText();
  panel.buttons = {L("command-line-tool.install", "Install\u2026"), L("common.cancel", "Cancel")};
  // The answer is an index into `buttons`: 0 is Install, and anything else counts as a cancel.
  platform::ui::AlertPresenter::current().present(panel, nullptr, [this](int button) {
    if (button == 0) {
      ActionAnalytics::send(ActionAnalytics::Action::installCommandLineTool);
      installLink();
    } else if (m_documents.documents().empty()) {
      m_windows.showWelcome();
    }
  });
}

void CommandLineToolInstaller::showInstalledCopy() {
  using platform::ui::L;
  platform::ui::Alert panel;
  panel.style = platform::ui::Alert::Style::informational;
  panel.messageText =
      L("command-line-tool.installed-copy.title", "The command line tool is already installed");
  // Rich text, as the installing panel's: the path is escaped.
  panel.informativeText =
      QStringLiteral("<p>%1</p>")
          .arg(L("command-line-tool.installed-copy.informative",
                 "The package or \u201Cmake install\u201D that installed this copy of Vantry also installed "
                 "its command line tool, %1, and its entry in the desktop's menu. There is nothing more to "
                 "install. Try 'vantry help' for more information.")
                   .arg(m_installation.toolPath())
                   .toHtmlEscaped());
  // Whatever the answer, there is nothing to carry out, so it is handled as a cancel is in
  // showPanel().
  platform::ui::AlertPresenter::current().present(panel, nullptr, [this](int) {
    if (m_documents.documents().empty()) m_windows.showWelcome();
  });
}

// An empty foreignFiles() means either that nothing needs the user's consent or that install()
// will refuse anyway. Both cases go to install(false), whose exception then supplies the reason
// shown to the user.
void CommandLineToolInstaller::installLink() {
  using platform::ui::L;
  // Shared by the direct path and the Replace answer, so a failure is presented the same way from
  // both.
  auto install = [this](bool replaceForeignFiles) {
    try {
      m_installation.install(replaceForeignFiles);
    } catch (const CommandLineToolError& error) {
      platform::ui::Alert alert;
      alert.messageText = L("command-line-tool.error.title", "The command line tool could not be installed.");
      alert.informativeText = error.description();
      platform::ui::AlertPresenter::current().present(alert, nullptr, [](int) {});
    }
  };
  const QStringList foreignFiles = m_installation.foreignFiles();
  if (foreignFiles.isEmpty()) {
    install(false);
    return;
  }
  platform::ui::Alert question;
  question.style = platform::ui::Alert::Style::warning;
  // The paths are joined as the user's language lists things: in English, two files a and b give
  // "Replace a and b?".
  question.messageText =
      L("command-line-tool.replace.title", "Replace %1?").arg(QLocale().createSeparatedList(foreignFiles));
  question.informativeText = L("command-line-tool.replace.informative",
                               "Vantry did not make what is there now. Replacing puts this copy of Vantry's "
                               "command line tool and desktop files in its place.");
  // The order matters: defaultButton 1 below is Cancel, and the callback replaces only on 0.
  question.buttons = {L("command-line-tool.replace", "Replace"), L("common.cancel", "Cancel")};
  // Replacing loses another program's files: Return keeps them.
  question.defaultButton = 1;
  // `install` is captured by copy, as the answer may come after this function has returned.
  platform::ui::AlertPresenter::current().present(question, nullptr, [install](int button) {
    if (button == 0) install(true);
  });
}

}  // namespace vantry::app
