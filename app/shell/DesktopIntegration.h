#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vantry::app {

// What lets the desktop start Vantry and open a saved comparison with it:
// an application entry and the file type of a saved comparison, written
// for this user only, under the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). Plain folders are left to the file manager. Nothing is
// cached: every question reads the file system.
class DesktopIntegration {
 public:
  static inline const QString kEntryName = QStringLiteral("vantry.desktop");
  static inline const QString kTypesName = QStringLiteral("vantry.xml");
  static inline const QString kComparisonType = QStringLiteral("application/x-vantry-comparison");
  // The key every build's entry carries, which tells it from another
  // program's entry of the same name.
  static inline const QString kEntryMarkerKey = QStringLiteral("X-Vantry-Entry");

  // One of the files: where it goes, the bytes this build writes, and
  // whether bytes found there were written by a build of Vantry (of any
  // version or place), so that replacing them takes nothing of another
  // program's.
  struct File {
    QString path;
    QByteArray bytes;
    bool (*isOurs)(const QByteArray& found);
  };

  // `applicationPath` is the executable the entry starts.
  explicit DesktopIntegration(QString applicationPath);

  // $XDG_DATA_HOME when absolute, wherever it lies, else ~/.local/share.
  static QString dataFolder();
  QString entryPath() const;
  QString typesPath() const;
  // The application's icon, which the build puts beside its documents.
  QString iconPath() const;

  // The bytes this build writes. Throws CommandLineToolError for a path
  // the desktop entry format cannot carry.
  QByteArray entryBytes() const;
  static QByteArray typesBytes();

  // The file type first, so that the entry never names a type the desktop
  // does not know. Throws as entryBytes().
  std::vector<File> files() const;

  // Both files hold what this build writes.
  bool isInstalled() const;

  // Throws CommandLineToolError when the files cannot be written: a folder
  // of theirs is not the user's, or the path cannot be written in an entry.
  void check() const;

  // Asks the desktop's tools, where present, to take the written files in.
  void refreshCaches() const;

 private:
  QString m_applicationPath;
};

}  // namespace vantry::app
