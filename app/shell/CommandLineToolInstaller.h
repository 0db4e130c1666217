#pragma once

#include "app/shell/CommandLineToolInstallation.h"

namespace vantry::app {

class ApplicationWindows;
class DocumentController;

// The command-line tool's panel and what its answers do, over this build's
// installation of the tool. Main thread only.
class CommandLineToolInstaller {
 public:
  // A cancel with no document open brings up the welcome window of
  // `windows`.
  CommandLineToolInstaller(DocumentController& documents, ApplicationWindows& windows);
  CommandLineToolInstaller(const CommandLineToolInstaller&) = delete;
  CommandLineToolInstaller& operator=(const CommandLineToolInstaller&) = delete;

  // The panel: what the tool is for, with "Install…" and "Cancel".
  // Installing asks before it replaces a file that is not a tool's link and
  // presents a failure. An installed copy's panel only says where its tool
  // is, with "OK".
  void showPanel();
  CommandLineToolInstallation& installation() { return m_installation; }
  const CommandLineToolInstallation& installation() const { return m_installation; }

 private:
  void showInstalledCopy();
  void installLink();

  DocumentController& m_documents;
  ApplicationWindows& m_windows;
  CommandLineToolInstallation m_installation;
};

}  // namespace vantry::app
