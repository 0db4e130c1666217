#pragma once

#include <QByteArray>
#include <QString>

namespace vantry::app {

// What lets the desktop start Vantry and open a repository folder or a
// saved comparison with it: an application entry and the file type of a
// saved comparison, written for this user only, under the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share). Nothing is cached: every
// question reads the file system.
class DesktopIntegration {
 public:
  static inline const QString kEntryName = QStringLiteral("vantry.desktop");
  static inline const QString kTypesName = QStringLiteral("vantry.xml");
  static inline const QString kComparisonType = QStringLiteral("application/x-vantry-comparison");

  // `applicationPath` is the executable the entry starts.
  explicit DesktopIntegration(QString applicationPath);

  QString dataFolder() const;
  QString entryPath() const;
  QString typesPath() const;

  // The bytes this build writes. Throws CommandLineToolError for a path
  // the desktop entry format cannot carry.
  QByteArray entryBytes() const;
  static QByteArray typesBytes();

  // Both files hold what this build writes.
  bool isInstalled() const;

  // Throws CommandLineToolError when install() would refuse: the data
  // folder is not the user's, or the path cannot be written in an entry.
  void check() const;

  // Writes both files, each whole or not at all, and asks the desktop's
  // tools, where present, to take them in. Throws CommandLineToolError.
  void install() const;

 private:
  QString m_applicationPath;
};

}  // namespace vantry::app
