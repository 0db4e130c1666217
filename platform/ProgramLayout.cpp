/*
 * Works out from one executable's folder where the other parts of the same copy lie.
 * installPrefix() decides between an installed tree and a build tree by the folder's name and by
 * where the application is found; the path methods build on that answer and fall back to the
 * folder itself, or to nothing, without a prefix.
 */
#include "platform/ProgramLayout.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

bool isExecutableFile(const QString& path) {
  const QFileInfo file(path);
  // Directories usually carry the execute permission too, hence the test for a file.
  return file.isFile() && file.isExecutable();
}

// The prefix `folder` is `name` of, when its path ends with that name.
std::optional<QString> prefixEndingIn(const QString& folder, const QString& name) {
  const QString suffix = QLatin1Char('/') + name;
  if (!folder.endsWith(suffix)) return std::nullopt;
  const QString prefix = folder.chopped(suffix.size());
  // "/opt/x/bin" with "bin" gives "/opt/x"; "/bin" leaves an empty string, which stands for the
  // root.
  return prefix.isEmpty() ? QStringLiteral("/") : prefix;
}

QString under(const QString& prefix, const QString& name) {
  return QDir::cleanPath(prefix + QLatin1Char('/') + name);
}

}  // namespace

ProgramLayout::ProgramLayout(QString executableFolder) : m_folder(QDir::cleanPath(executableFolder)) {}

QString ProgramLayout::binFolderName() { return QStringLiteral(VANTRY_INSTALL_BINDIR); }
QString ProgramLayout::programFolderName() { return QStringLiteral(VANTRY_INSTALL_PROGRAMDIR); }
QString ProgramLayout::dataFolderName() { return QStringLiteral(VANTRY_INSTALL_DATADIR); }

std::optional<QString> ProgramLayout::installPrefix() const {
  // The build tree's folder is never named as an install folder: its
  // programs sit together, so the application beside the command is no
  // installed tree's.
  for (const QString& name : {programFolderName(), binFolderName()}) {
    const std::optional<QString> prefix = prefixEndingIn(m_folder, name);
    if (!prefix) continue;
    const QString programs = under(*prefix, programFolderName());
    // For "/work/bin" the programs would be in "/work/libexec/vantry"; an application found in
    // "/work/bin" itself marks a build tree. The first test exempts the program folder, where the
    // application belongs.
    if (programs != m_folder && isExecutableFile(m_folder + QLatin1Char('/') + kApplicationName)) continue;
    if (isExecutableFile(programs + QLatin1Char('/') + kApplicationName)) return prefix;
  }
  return std::nullopt;
}

QString ProgramLayout::programFolder() const {
  const std::optional<QString> prefix = installPrefix();
  return prefix ? under(*prefix, programFolderName()) : m_folder;
}

QString ProgramLayout::commandPath() const {
  const std::optional<QString> prefix = installPrefix();
  return (prefix ? under(*prefix, binFolderName()) : m_folder) + QLatin1Char('/') + kCommandName;
}

std::optional<QString> ProgramLayout::applicationPath() const {
  const QString path = programFolder() + QLatin1Char('/') + kApplicationName;
  if (!isExecutableFile(path)) return std::nullopt;
  return path;
}

QString ProgramLayout::documentsFolder() const {
  const std::optional<QString> prefix = installPrefix();
  if (prefix) return under(*prefix, dataFolderName() + QStringLiteral("/vantry"));
  // cleanPath() resolves the dots as text: "/work/bin" gives "/work/share/vantry".
  return under(m_folder, QStringLiteral("../share/vantry"));
}

std::optional<QString> ProgramLayout::dataFolder() const {
  const std::optional<QString> prefix = installPrefix();
  if (!prefix) return std::nullopt;
  return under(*prefix, dataFolderName());
}

}  // namespace platform
