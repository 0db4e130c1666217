#pragma once

#include "app/shell/DesktopIntegration.h"
#include "platform/ProgramLayout.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {
class UserDefaults;
}

namespace vantry::app {

// A failure to install the command-line tool, worded for the user.
class CommandLineToolError : public std::runtime_error {
 public:
  explicit CommandLineToolError(const QString& description)
      : std::runtime_error(description.toStdString()), m_description(description) {}
  const QString& description() const { return m_description; }

 private:
  QString m_description;
};

// The command-line tool on the user's path: a symbolic link named "vantry"
// in a folder of the user's home (a setting; ~/.local/bin unless set) that
// leads to the tool of this build, and with it the desktop's entry and file
// type for this build's application. Nothing is cached: every question
// reads the file system. Never writes outside the home folder, and never
// replaces anything but a link to a tool or a desktop file of Vantry's
// without being told to. An installed copy (see platform::ProgramLayout)
// came with its command and desktop entry: it writes nothing, so that no
// second entry in the user's data folder shadows the installed one.
class CommandLineToolInstallation {
 public:
  static inline const QString kFolderKey = QStringLiteral("commandLineToolFolder");
  static inline const QString kLinkName = QStringLiteral("vantry");

  enum class Status {
    installed,    // the link leads, through any chain of links, to this build's tool
    absent,       // nothing of that name in the folder
    otherBuild,   // a link to a "vantry" that is not this build's (moved, removed or another copy)
    foreignFile,  // a file, folder or link of some other kind: replaced only when the user agrees, a
                  // folder never
  };

  // `toolPath` is this build's tool, `applicationPath` its application
  // (the running one when empty).
  CommandLineToolInstallation(platform::UserDefaults& defaults, QString toolPath,
                              QString applicationPath = {});

  // The running application's tool: beside it in the build tree, in the
  // installed tree's bin/ folder.
  static QString bundledToolPath();

  // Throws CommandLineToolError unless `folder` lies inside the home
  // folder, links resolved, and is not another user's.
  static void checkFolderIsTheUsers(const QString& folder);
  // `folder` with what exists of it resolved through links; empty when
  // that cannot be read.
  static QString resolvedFolder(const QString& folder);
  // What exists of `folder` belongs to a user other than this one and root.
  static bool isAnotherUsers(const QString& folder);

  // The folder from the setting, "~" standing for the home folder.
  QString folder() const;
  QString linkPath() const;
  const QString& toolPath() const { return m_toolPath; }

  const DesktopIntegration& desktop() const { return m_desktop; }

  // The application is an installed tree's, installed with its tool.
  bool isInstalledCopy() const { return m_layout.isInstalled(); }

  // The link's state alone.
  Status status() const;
  // The link and the desktop's files are this build's; for an installed
  // copy, its tool is there.
  bool isInstalled() const;

  // What install() replaces only when told to, one path a file: a foreign
  // file at the link, and a desktop entry or file type that no build of
  // Vantry wrote. Empty when there is none, and when install() is refused
  // whatever the answer (a folder in the way, a folder outside the home
  // folder, ...): install(false) then says why.
  QStringList foreignFiles() const;

  // Makes the link, replacing a link to another build, and writes the
  // desktop's files; replaces a foreign file (see foreignFiles()) only with
  // `replaceForeignFiles`, and a folder never. All or nothing: every target
  // is checked before anything is written, and when a step fails the ones
  // before it are undone, what they replaced put back. Then asks the
  // desktop to take the files in. Throws CommandLineToolError, and for an
  // installed copy before anything is written.
  void install(bool replaceForeignFiles);

 private:
  platform::UserDefaults& m_defaults;
  QString m_toolPath;
  DesktopIntegration m_desktop;
  platform::ProgramLayout m_layout;
};

}  // namespace vantry::app
