/*
 * Links the command line tool into a folder of the user's and writes the desktop integration's
 * files. plannedSteps() does the checking: it reads what stands at each target, leaves out what is
 * already right and throws for what no answer could permit. foreignFiles() runs that plan to tell
 * which targets need the user's consent; install() runs it afresh, so it judges the disk as it is
 * then, and writes through an InstallTransaction that is rolled back when a step fails.
 */
#include "app/shell/CommandLineToolInstallation.h"

#include "app/shell/InstallTransaction.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vantry::app {

using platform::ui::L;

namespace {

// Empty when the path does not exist or is a dangling link; the callers rely on that to notice a
// missing tool or folder.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Whether `path` is `folder` or lies inside it, by whole path components.
bool isWithin(const QString& path, const QString& folder) {
  // The added slash keeps siblings out: for the folder /home/u, /home/u/bin matches but /home/u2
  // does not.
  return path == folder ||
         path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A file or link install() writes, and what stands there now.
struct Step {
  QString path;
  QByteArray content;  // the file's bytes, or the link's target
  bool isLink = false;
  FoundEntry found;
  bool foreign = false;  // replaced only when the user agrees
};

// Climbs from the target's parent to the nearest entry that exists, because that is where missing
// folders would have to be made. With only ~/.local present, a target in ~/.local/bin is judged by
// ~/.local.
void checkFolderCanBeWritten(const QString& path) {
  QString existing = QFileInfo(path).path();
  struct stat info {};
  // lstat also stops at a dangling link, on which the stat below then fails; with stat here the
  // climb would pass it and test a folder further up. The second condition ends the loop at the
  // root.
  while (::lstat(QFile::encodeName(existing).constData(), &info) != 0 &&
         QFileInfo(existing).path() != existing)
    existing = QFileInfo(existing).path();
  if (::stat(QFile::encodeName(existing).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw CommandLineToolError(
        L("command-line-tool.error.not-a-folder", "%1 cannot be made: %2 is not a folder.")
            .arg(QFileInfo(path).path(), existing));
  }
  // Adding an entry to a folder takes search permission as well as write permission.
  if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0) {
    throw CommandLineToolError(
        L("command-line-tool.error.unwritable", "%1 cannot be written: %2").arg(existing, errnoText()));
  }
}

// Refuses what no answer to the question about foreign files changes, so
// that a step fails only for what could not be known beforehand.
void checkCanReplace(const Step& step) {
  using Kind = FoundEntry::Kind;
  if (step.found.kind == Kind::folder) {
    throw CommandLineToolError(
        L("command-line-tool.error.folder-in-the-way", "%1 is a folder, which Vantry does not replace.")
            .arg(step.path));
  }
  // What could not be put back after a failed step is not replaced.
  if (step.found.kind != Kind::absent && !step.found.canBePutBack()) {
    throw CommandLineToolError(
        step.found.readError != 0
            ? L("command-line-tool.error.unreadable", "%1 cannot be read: %2")
                  .arg(step.path, QString::fromLocal8Bit(std::strerror(step.found.readError)))
            : L("command-line-tool.error.special-file",
                "%1 is neither a file nor a link, which Vantry does not replace.")
                  .arg(step.path));
  }
  checkFolderCanBeWritten(step.path);
  // The file writer keeps a file its owner made read-only.
  if (!step.isLink && step.found.kind == Kind::file &&
      ::access(QFile::encodeName(step.path).constData(), W_OK) != 0) {
    throw CommandLineToolError(
        L("command-line-tool.error.unwritable", "%1 cannot be written: %2").arg(step.path, errnoText()));
  }
}

// What install() would write, each target checked. Throws
// CommandLineToolError for a refusal that holds whatever the user answers.
std::vector<Step> plannedSteps(const CommandLineToolInstallation& installation) {
  if (installation.isInstalledCopy()) {
    throw CommandLineToolError(
        L("command-line-tool.error.installed-copy",
          "This copy of Vantry was installed with its command line tool, %1, and its desktop entry.")
            .arg(installation.toolPath()));
  }
  // The link gets the resolved path, the same form status() compares with, so a link just made
  // reads as installed.
  const QString tool = canonical(installation.toolPath());
  if (tool.isEmpty()) {
    throw CommandLineToolError(
        L("command-line-tool.error.missing-tool", "This copy of Vantry has no command line tool at %1.")
            .arg(installation.toolPath()));
  }
  CommandLineToolInstallation::checkFolderIsTheUsers(installation.folder());
  installation.desktop().check();
  std::vector<Step> steps;
  const CommandLineToolInstallation::Status link = installation.status();
  // A link to another build also gives a step but is not foreign, so it is replaced without
  // asking.
  if (link != CommandLineToolInstallation::Status::installed) {
    steps.push_back({installation.linkPath(), QFile::encodeName(tool), true,
                     FoundEntry::at(installation.linkPath()),
                     link == CommandLineToolInstallation::Status::foreignFile});
  }
  for (const DesktopIntegration::File& file : installation.desktop().files()) {
    FoundEntry found = FoundEntry::at(file.path);
    const bool readable = found.kind == FoundEntry::Kind::file && found.readError == 0;
    if (readable && found.bytes == file.bytes) continue;
    // Whatever stands here is foreign unless it is a readable file that isOurs() accepts: an
    // outdated file of that kind is replaced unasked, a link in its place is not. This is worked
    // out before `found` is moved into the step.
    const bool foreign = found.kind != FoundEntry::Kind::absent && !(readable && file.isOurs(found.bytes));
    steps.push_back({file.path, file.bytes, false, std::move(found), foreign});
  }
  // One target that cannot be replaced refuses the whole plan, before anything is written.
  for (const Step& step : steps) checkCanReplace(step);
  return steps;
}

}  // namespace

// An empty applicationPath stands for the running executable. The desktop integration gets the
// program file, the layout the folder that holds it.
CommandLineToolInstallation::CommandLineToolInstallation(platform::UserDefaults& defaults, QString toolPath,
                                                         QString applicationPath)
    : m_defaults(defaults),
      m_toolPath(std::move(toolPath)),
      m_desktop(applicationPath.isEmpty() ? QCoreApplication::applicationFilePath() : applicationPath),
      m_layout(
          QFileInfo(applicationPath.isEmpty() ? QCoreApplication::applicationFilePath() : applicationPath)
              .absolutePath()) {}

QString CommandLineToolInstallation::bundledToolPath() {
  return platform::ProgramLayout(QCoreApplication::applicationDirPath()).commandPath();
}

// An installed copy has no link of the user's to look for, so its tool only has to exist and be
// executable. For other copies the link and the desktop integration must both be in place.
bool CommandLineToolInstallation::isInstalled() const {
  if (isInstalledCopy()) {
    const QFileInfo tool(m_toolPath);
    return tool.isFile() && tool.isExecutable();
  }
  return status() == Status::installed && m_desktop.isInstalled();
}

// A missing and an empty setting both give the default. Only a leading ~ on its own or before a
// slash is expanded: with the home /home/u, ~/bin/ becomes /home/u/bin, while ~other/bin stays as
// written.
QString CommandLineToolInstallation::folder() const {
  QString folder = m_defaults.stringValue(kFolderKey).value_or(QString());
  if (folder.isEmpty()) folder = QStringLiteral("~/.local/bin");
  if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
    folder = QDir::homePath() + folder.mid(1);
  return QDir::cleanPath(folder);
}

QString CommandLineToolInstallation::linkPath() const { return folder() + QLatin1Char('/') + kLinkName; }

CommandLineToolInstallation::Status CommandLineToolInstallation::status() const {
  const QString link = linkPath();
  struct stat info {};
  // lstat looks at the link itself, so a dangling link is not taken for absent.
  if (::lstat(QFile::encodeName(link).constData(), &info) != 0) return Status::absent;
  if (!S_ISLNK(info.st_mode)) return Status::foreignFile;
  const QString tool = canonical(m_toolPath);
  // Without the test for empty, a missing tool and a dangling link would compare as equal and read
  // as installed.
  if (!tool.isEmpty() && canonical(link) == tool) return Status::installed;
  // One step of the link is enough to tell a tool's link from another's.
  return QFileInfo(QFile::symLinkTarget(link)).fileName() == kLinkName ? Status::otherBuild
                                                                       : Status::foreignFile;
}

QString CommandLineToolInstallation::resolvedFolder(const QString& folder) {
  // What exists of the folder, links resolved, and the rest as written.
  QString existing = folder;
  while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
    existing = QFileInfo(existing).path();
  const QString resolved = canonical(existing);
  if (resolved.isEmpty()) return {};
  const QString rest = folder.mid(existing.size());
  // If /home/u/r links to the root, /home/u/r/x leaves the rest /x, which is returned alone
  // because joining would give //x. A climb that ends at the root itself leaves a rest without a
  // leading slash, which is joined.
  return resolved == QLatin1String("/") && rest.startsWith(QLatin1Char('/')) ? rest : resolved + rest;
}

bool CommandLineToolInstallation::isAnotherUsers(const QString& folder) {
  // The deepest folder that exists decides: a system folder such as /tmp
  // belongs to root, which writing into it does not take from anyone.
  QString existing = folder;
  struct stat info {};
  while (::stat(QFile::encodeName(existing).constData(), &info) != 0) {
    if (QFileInfo(existing).path() == existing) return false;
    existing = QFileInfo(existing).path();
  }
  // For a user with uid 1000, a folder of uid 1001 answers true, one of uid 1000 or 0 false.
  return info.st_uid != ::getuid() && info.st_uid != 0;
}

void CommandLineToolInstallation::checkFolderIsTheUsers(const QString& folder) {
  // A link out of the home folder does not count as inside it.
  const QString resolved = resolvedFolder(folder);
  const QString home = canonical(QDir::homePath());
  // An empty home or a home of / would let every absolute path pass isWithin(), so both are
  // refused first.
  if (home.isEmpty() || home == QLatin1String("/") || resolved.isEmpty() || !isWithin(resolved, home) ||
      isAnotherUsers(resolved)) {
    throw CommandLineToolError(L("command-line-tool.error.folder",
                                 "The command line tool is installed only into a folder inside your home "
                                 "folder, not into %1.")
                                   .arg(folder));
  }
}

// Empty either when no consent is needed or when install() would be refused anyway; in the second
// case install() throws the reason itself.
QStringList CommandLineToolInstallation::foreignFiles() const {
  QStringList foreign;
  try {
    for (const Step& step : plannedSteps(*this)) {
      if (step.foreign) foreign.append(step.path);
    }
  } catch (const CommandLineToolError&) {
    // Refused whatever the answer: there is nothing to ask.
    return {};
  }
  return foreign;
}

void CommandLineToolInstallation::install(bool replaceForeignFiles) {
  const std::vector<Step> steps = plannedSteps(*this);
  // Consent is checked for the whole plan before the first write, so this refusal leaves nothing
  // to undo.
  for (const Step& step : steps) {
    if (step.foreign && !replaceForeignFiles) {
      throw CommandLineToolError(
          step.isLink ? L("command-line-tool.error.occupied",
                          "%1 already exists and is not Vantry's command line tool.")
                            .arg(step.path)
                      : L("desktop.error.occupied", "%1 already exists and was not written by Vantry.")
                            .arg(step.path));
    }
  }
  InstallTransaction transaction;
  try {
    for (const Step& step : steps) {
      if (step.isLink) {
        transaction.makeLink(step.path, step.content, step.found);
      } else {
        transaction.writeFile(step.path, step.content, step.found);
      }
    }
  } catch (const CommandLineToolError& error) {
    // rollBack() answers what could not be put back. With nothing lost the first error goes on
    // unchanged; otherwise its text is followed by one line for each loss.
    const QStringList lost = transaction.rollBack();
    if (lost.isEmpty()) throw;
    throw CommandLineToolError((QStringList{error.description()} + lost).join(QLatin1Char('\n')));
  }
  // Reached once all steps have succeeded, and also when the plan was empty.
  m_desktop.refreshCaches();
}

}  // namespace vantry::app
