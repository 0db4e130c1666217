#include "app/shell/DesktopIntegration.h"

#include "app/shell/CommandLineToolInstallation.h"
#include "app/shell/InstallTransaction.h"
#include "platform/Log.h"
#include "platform/ProgramLayout.h"
#include "platform/ui/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>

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

// The program of Exec: bare when no character the format reserves is in
// it, which every parser reads (xdg-open's generic one splits at spaces and
// takes quotes literally), else quoted with the characters the quoting
// reserves escaped. A percent sign is doubled so that it is no field code.
QString execProgram(const QString& path) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  const bool quoted = std::any_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); });
  QString program = quoted ? QStringLiteral("\"") : QString();
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      program += QLatin1Char('\\');
      program += c;
    } else if (c == QLatin1Char('%')) {
      program += QStringLiteral("%%");
    } else {
      program += c;
    }
  }
  if (quoted) program += QLatin1Char('"');
  return escapedValue(program);
}

// Any entry of ours carries the marker in its main group, whatever its
// version wrote around it.
bool isOurEntry(const QByteArray& found) {
  bool inMainGroup = false;
  for (const QByteArray& rawLine : found.split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (line.startsWith('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (inMainGroup && equals > 0 &&
        QString::fromUtf8(line.left(equals).trimmed()) == DesktopIntegration::kEntryMarkerKey) {
      return line.mid(equals + 1).trimmed() == "true";
    }
  }
  return false;
}

// A type package is ours when it declares the comparison's type and no
// other, so that replacing it takes no other program's type away.
bool isOurTypes(const QByteArray& found) {
  QXmlStreamReader reader(found);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("mime-info")) return false;
  int declared = 0;
  while (reader.readNextStartElement()) {
    if (reader.name() == QLatin1String("mime-type")) {
      if (reader.attributes().value(QLatin1String("type")) != DesktopIntegration::kComparisonType)
        return false;
      ++declared;
    }
    reader.skipCurrentElement();
  }
  return !reader.hasError() && declared > 0;
}

// A link is never one of ours, even to a file that is.
bool holds(const QString& path, const QByteArray& bytes) {
  const FoundEntry found = FoundEntry::at(path);
  return found.kind == FoundEntry::Kind::file && found.readError == 0 && found.bytes == bytes;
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

QString DesktopIntegration::dataFolder() {
  // A relative value names no place the desktop agrees on: it is ignored.
  const QString chosen = qEnvironmentVariable("XDG_DATA_HOME");
  if (!chosen.isEmpty() && QDir::isAbsolutePath(chosen)) return QDir::cleanPath(chosen);
  const QString home = QDir::homePath();
  return home.isEmpty() ? QString() : QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

QString DesktopIntegration::entryPath() const {
  return dataFolder() + QStringLiteral("/applications/") + kEntryName;
}

QString DesktopIntegration::iconPath() const {
  return platform::ProgramLayout(QFileInfo(m_applicationPath).absolutePath()).documentsFolder() +
         QStringLiteral("/com.quendar.Vantry.svg");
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
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Vantry\n"
                            "GenericName=Git Client\n"
                            "Comment=Compare and merge text, and browse git repositories\n"
                            "TryExec=%1\n"
                            "Exec=%2 %F\n"
                            "Icon=%5\n"
                            "Terminal=false\n"
                            "StartupNotify=true\n"
                            "Categories=Development;RevisionControl;\n"
                            "MimeType=%3;\n"
                            "%4=true\n")
                            .arg(escapedValue(m_applicationPath), execProgram(m_applicationPath),
                                 kComparisonType, kEntryMarkerKey, escapedValue(iconPath()));
  return entry.toUtf8();
}

QByteArray DesktopIntegration::typesBytes() {
  // The file the install puts in the system's type folder, built in.
  QFile file(QStringLiteral(":/desktop/com.quendar.Vantry.xml"));
  if (!file.open(QIODevice::ReadOnly)) qFatal("The comparison's file type is not built into Vantry");
  return file.readAll();
}

bool DesktopIntegration::isInstalled() const {
  try {
    return holds(entryPath(), entryBytes()) && holds(typesPath(), typesBytes());
  } catch (const CommandLineToolError&) {
    return false;
  }
}

std::vector<DesktopIntegration::File> DesktopIntegration::files() const {
  return {{typesPath(), typesBytes(), &isOurTypes}, {entryPath(), entryBytes(), &isOurEntry}};
}

void DesktopIntegration::check() const {
  const QString folder = dataFolder();
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    throw CommandLineToolError(
        L("desktop.error.no-folder", "There is no data folder to register Vantry with the desktop in."));
  }
  // The data folder is where the user says, inside the home folder or
  // not; a link below it may still lead out of it, or into another user's
  // folder.
  const QString base = CommandLineToolInstallation::resolvedFolder(folder);
  for (const QString& path : {typesPath(), entryPath()}) {
    const QString own = QFileInfo(path).path();
    const QString resolved = CommandLineToolInstallation::resolvedFolder(own);
    if (base.isEmpty() || resolved.isEmpty() ||
        !(resolved == base || resolved.startsWith(base + QLatin1Char('/')))) {
      throw CommandLineToolError(
          L("desktop.error.outside-data-folder", "%1 leads out of your data folder, %2.").arg(own, folder));
    }
    if (CommandLineToolInstallation::isAnotherUsers(resolved)) {
      throw CommandLineToolError(L("desktop.error.other-user", "%1 belongs to another user.").arg(resolved));
    }
  }
  entryBytes();
}

void DesktopIntegration::refreshCaches() const {
  const QString folder = dataFolder();
  refreshCache(QStringLiteral("update-mime-database"), folder + QStringLiteral("/mime"));
  refreshCache(QStringLiteral("update-desktop-database"), folder + QStringLiteral("/applications"));
}

}  // namespace vantry::app
