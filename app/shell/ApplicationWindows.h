#pragma once

#include "app/shell/AboutWindow.h"
#include "app/shell/PreferencesWindow.h"
#include "app/welcome/WelcomeWindow.h"

#include <QPointer>
#include <QString>

namespace vantry::app {

class DocumentController;

// The application's single-instance windows: the welcome window, shown
// whenever no document is open, the preferences window and the About
// window, each made when none is open and let go when it closes; with them
// the pages the About menu opens. Main thread only.
class ApplicationWindows {
 public:
  // A paste or drop on the welcome window goes to `openPasteboard`.
  ApplicationWindows(DocumentController& documents, WelcomeWindow::PasteboardOpener openPasteboard);
  ~ApplicationWindows();
  ApplicationWindows(const ApplicationWindows&) = delete;
  ApplicationWindows& operator=(const ApplicationWindows&) = delete;

  // The one preferences window: made and centred on the screen when none is
  // open, else brought forward where it is.
  void showPreferences();
  PreferencesWindow* preferencesWindow() const { return m_preferencesWindow; }

  void showWelcome();
  WelcomeWindow* welcomeWindow() const { return m_welcomeWindow; }
  // The welcome window comes forward when it is shown; nothing else does.
  // Answers the window that came forward, if any.
  QWidget* bringForward();
  // The documents' windows come forward, or the welcome window when no
  // document shows one. Answers the last window that came forward.
  QWidget* reopen();

  // The one About window: made when none is open; centred on the screen and
  // brought forward each time.
  void showAbout();
  AboutWindow* aboutWindow() const { return m_aboutWindow; }
  // The release notes shipped with the application, in the desktop's viewer.
  static void goToReleaseNotes();
  // The vendor's contact page in the browser: the web site (a setting, only
  // an http or https address) with the query "contact".
  static void sendFeedback();
  static inline const QString kWebSiteKey = QStringLiteral("vendorWebSite");

 private:
  void giveWelcomeWindowItsMenus();

  DocumentController& m_documents;
  WelcomeWindow::PasteboardOpener m_openPasteboard;
  QPointer<WelcomeWindow> m_welcomeWindow;          // deletes itself when closed
  QPointer<PreferencesWindow> m_preferencesWindow;  // deletes itself when closed
  QPointer<AboutWindow> m_aboutWindow;              // deletes itself when closed
};

}  // namespace vantry::app
