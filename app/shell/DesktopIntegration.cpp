#include "app/shell/DesktopIntegration.h"

#include "app/shell/CommandLineToolInstallation.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/ui/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vantry::app {

using platform::ui::L;

namespace {

// A value of the entry as the desktop entry format reads strings.
QString escapedValue(const QString& text) {
  QString escaped;
  for (const QChar c : text) {
    if (c == QLatin1Char('\\')) {
      escaped += QStringLiteral("\\\\");
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// One argument of Exec: quoted, with the characters the quoting reserves
// escaped, and a percent sign doubled so that it is no field code.
QString quotedArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
      quoted += c;
    } else if (c == QLatin1Char('%')) {
      quoted += QStringLiteral("%%");
    } else {
      quoted += c;
    }
  }
  return escapedValue(quoted + QLatin1Char('"'));
}

QByteArray contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void write(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).path())) {
    throw CommandLineToolError(L("command-line-tool.error.create-folder", "The folder %1 could not be made.")
                                   .arg(QFileInfo(path).path()));
  }
  try {
    platform::FileWriter::write(path, bytes);
  } catch (const platform::FileWriteError& error) {
    throw CommandLineToolError(error.message());
  }
}

const platform::Logger& desktopLog() {
  static const platform::Logger logger(QStringLiteral("com.quendar.vantry"), QStringLiteral("desktop"));
  return logger;
}

// The desktop reads its caches, not the files: a tool that is missing or
// fails leaves the files in place for the desktop's next rebuild.
void refreshCache(const QString& tool, const QString& folder) {
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) {
    desktopLog().info("%{public}@ is not installed; %@ is taken in at the desktop's next rebuild",
                      {tool, folder});
    return;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, {folder});
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    desktopLog().error("%{public}@ %@ failed: %@", {tool, folder, QString::fromLocal8Bit(process.readAll())});
  }
}

}  // namespace

DesktopIntegration::DesktopIntegration(QString applicationPath)
    : m_applicationPath(std::move(applicationPath)) {}

QString DesktopIntegration::dataFolder() const {
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString DesktopIntegration::entryPath() const {
  return dataFolder() + QStringLiteral("/applications/") + kEntryName;
}

QString DesktopIntegration::typesPath() const {
  return dataFolder() + QStringLiteral("/mime/packages/") + kTypesName;
}

QByteArray DesktopIntegration::entryBytes() const {
  for (const QChar c : m_applicationPath) {
    if (c.category() == QChar::Other_Control) {
      throw CommandLineToolError(
          L("desktop.error.path",
            "The desktop cannot start Vantry from %1: the path holds a control character.")
              .arg(m_applicationPath));
    }
  }
  const QString entry =
      QStringLiteral(
          "[Desktop Entry]\n"
          "Type=Application\n"
          "Name=Vantry\n"
          "GenericName=Git Client\n"
          "Comment=Compare and merge text, and browse git repositories\n"
          "TryExec=%1\n"
          "Exec=%2 %F\n"
          "Icon=view-split-left-right\n"
          "Terminal=false\n"
          "StartupNotify=true\n"
          "Categories=Development;RevisionControl;\n"
          "MimeType=inode/directory;%3;\n")
          .arg(escapedValue(m_applicationPath), quotedArgument(m_applicationPath), kComparisonType);
  return entry.toUtf8();
}

QByteArray DesktopIntegration::typesBytes() {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>Vantry comparison</comment>\n"
             "    <sub-class-of type=\"inode/directory\"/>\n"
             "    <glob pattern=\"*.vantry\" case-sensitive=\"true\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(kComparisonType)
      .toUtf8();
}

bool DesktopIntegration::isInstalled() const {
  try {
    return contents(entryPath()) == entryBytes() && contents(typesPath()) == typesBytes();
  } catch (const CommandLineToolError&) {
    return false;
  }
}

void DesktopIntegration::check() const {
  const QString folder = dataFolder();
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    throw CommandLineToolError(
        L("desktop.error.no-folder", "There is no data folder to register Vantry with the desktop in."));
  }
  CommandLineToolInstallation::checkFolderIsTheUsers(folder);
  entryBytes();
}

void DesktopIntegration::install() const {
  check();
  const QString folder = dataFolder();
  const QByteArray entry = entryBytes();
  write(typesPath(), typesBytes());
  write(entryPath(), entry);
  refreshCache(QStringLiteral("update-mime-database"), folder + QStringLiteral("/mime"));
  refreshCache(QStringLiteral("update-desktop-database"), folder + QStringLiteral("/applications"));
}

}  // namespace vantry::app
