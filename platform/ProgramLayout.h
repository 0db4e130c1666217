#pragma once

#include <QString>

#include <optional>

namespace platform {

// Where one copy of Vantry keeps its programs and documents, found from the
// folder of one of its running executables. In the build tree every program
// is in one folder (bin/) and the documents are in share/vantry beside it.
// An installed copy has the command in <prefix>/bin, the application and the
// programs it starts in <prefix>/libexec/vantry and the documents in
// <prefix>/share/vantry, the folder names being the build's install folders,
// each found relative to the others so that the tree works wherever it is
// put. Nothing is cached: every question reads the file system.
class ProgramLayout {
 public:
  static inline const QString kApplicationName = QStringLiteral("Vantry");
  static inline const QString kCommandName = QStringLiteral("vantry");

  // `executableFolder` is the folder of the command, the application or one
  // of its services, links resolved.
  explicit ProgramLayout(QString executableFolder);

  // The install folders of this build, relative to the prefix.
  static QString binFolderName();
  static QString programFolderName();
  static QString dataFolderName();

  // The prefix when the folder is the command's or the application's folder
  // of an installed tree that holds the application.
  std::optional<QString> installPrefix() const;
  bool isInstalled() const { return installPrefix().has_value(); }

  // The folder of the application and its services.
  QString programFolder() const;
  // The command line tool's path, whether or not it is there.
  QString commandPath() const;
  // The application's path when it is an executable file.
  std::optional<QString> applicationPath() const;
  // The folder of the documents (release notes, licences).
  QString documentsFolder() const;
  // The installed tree's data folder (<prefix>/share); none in the build
  // tree.
  std::optional<QString> dataFolder() const;

 private:
  QString m_folder;
};

}  // namespace platform
