/*
 * Works out how the running copy was installed and tells the user where its new versions come
 * from. checkForUpdates drives it: installationOf classifies the executable, the feed address and
 * parameters are gathered only to be logged, and the kind of installation picks the alert's text.
 * Settings and the tool's state are read through references at each call, so both objects given to
 * the constructor must outlive this one.
 */
#include "app/shell/SoftwareUpdate.h"

#include "app/repository/ConflictListModel.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "platform/Log.h"
#include "platform/ProgramLayout.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace vantry::app {

namespace {

constexpr char kDefaultFeedHost[] = "updates.quendar.com";

// A record longer than this is no package's list of files.
constexpr qint64 kMaximumRecordSize = 64 * 1024 * 1024;

// The package whose record lists one of `paths`, read as dpkg writes its
// records: one path a line. Records that are links or not plain files are
// passed over.
std::optional<QString> owningPackage(const QStringList& paths, const QString& packageRecords) {
  const QDir folder(packageRecords);
  const QStringList records = folder.entryList({QStringLiteral("*.list")}, QDir::Files | QDir::NoSymLinks);
  for (const QString& name : records) {
    const QFileInfo record(folder.filePath(name));
    // The size is checked before readAll, which would otherwise load a file of any length into
    // memory.
    if (record.isSymLink() || !record.isFile() || record.size() > kMaximumRecordSize) continue;
    QFile file(record.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    // The added newlines let the first and last lines match like the others. Searching for a path
    // with a newline on both sides matches whole lines only: "/usr/bin/vantry" is not found in
    // "/usr/bin/vantry-extra".
    const QByteArray lines = QByteArray("\n") + file.readAll() + "\n";
    for (const QString& path : paths) {
      // Compared as bytes in the file system's encoding, so the record needs no decoding. The
      // first record that lists either path decides.
      if (!lines.contains("\n" + QFile::encodeName(path) + "\n")) continue;
      // "git.list", or "libgit2-1.5:amd64.list" for a package of one architecture.
      return name.chopped(5).section(QLatin1Char(':'), 0, 0);
    }
  }
  // Also the result when the folder is missing or no record could be read; the caller then goes on
  // to its other tests.
  return std::nullopt;
}

// The logger is built at the first call and kept for the life of the process.
const platform::Logger& updateLog() {
  static const platform::Logger logger(QStringLiteral("com.quendar.vantry"), QStringLiteral("update"));
  return logger;
}

}  // namespace

SoftwareUpdate::SoftwareUpdate(platform::UserDefaults& defaults,
                               const CommandLineToolInstallation& commandLineTool)
    : m_defaults(defaults), m_commandLineTool(commandLineTool) {}

QString SoftwareUpdate::feedAddress() const {
  QString host = m_defaults.stringValue(kFeedHostKey).value_or(QString());
  // An unset host and one set to an empty string both fall back to the default.
  if (host.isEmpty()) host = QLatin1String(kDefaultFeedHost);
  return QStringLiteral("https://") + host + QStringLiteral("/vantry");
}

bool SoftwareUpdate::sendsSystemProfile() const { return !m_defaults.boolValue(kOptOutKey); }

std::vector<SoftwareUpdate::FeedParameter> SoftwareUpdate::feedParameters(bool sendingSystemProfile) const {
  // Returns before the settings and the tool are touched, so an opted-out user's values are not
  // even read.
  if (!sendingSystemProfile) return {};
  const qint64 resolves = m_defaults.integerValue(ConflictListModel::kResolveCountKey);
  const bool installed = m_commandLineTool.isInstalled();
  // Each entry pairs the raw value with its wording for people. A count of 1 gives "1" and
  // "Resolved 1 time", a count of 0 gives "0" and "Resolved 0 times"; a missing tool gives "Bad"
  // and "Missing or wrong target".
  return {
      {QStringLiteral("resolveCount"), QString::number(resolves), QStringLiteral("Number of file resolves"),
       QStringLiteral("Resolved %1 %2")
           .arg(resolves)
           .arg(resolves == 1 ? QStringLiteral("time") : QStringLiteral("times"))},
      {QStringLiteral("vantry"), installed ? QStringLiteral("OK") : QStringLiteral("Bad"),
       QStringLiteral("CLI tool status"),
       installed ? QStringLiteral("OK") : QStringLiteral("Missing or wrong target")},
  };
}

// The tests run from the most specific to the most general: a package record, then a build folder,
// then the fallback. A file under /usr that no record lists is not an error; it goes on to the
// later tests.
SoftwareUpdate::Installation SoftwareUpdate::installationOf(const QString& executable,
                                                            const QString& packageRecords) {
  // Without an install prefix the parent folder is used: for /opt/vantry/bin/vantry the folder is
  // /opt/vantry/bin, and cleaning "/opt/vantry/bin/.." gives /opt/vantry.
  const QString folder = QFileInfo(executable).absolutePath();
  // An installed application sits in the program folder below its prefix.
  const QString above = platform::ProgramLayout(folder).installPrefix().value_or(
      QDir::cleanPath(folder + QStringLiteral("/..")));
  // Dropping the four characters of "/usr" below turns /usr/bin/vantry into /bin/vantry, the
  // second path looked for.
  if (executable.startsWith(QLatin1String("/usr/")) && !executable.startsWith(QLatin1String("/usr/local/"))) {
    // With /bin a link to /usr/bin, a package may name either path.
    if (const std::optional<QString> package = owningPackage({executable, executable.mid(4)}, packageRecords))
      return {Installation::Kind::package, *package};
  }
  // The build puts the executables in bin/ of its build folder.
  if (QFileInfo(above + QStringLiteral("/CMakeCache.txt")).isFile())
    return {Installation::Kind::buildFolder, above};
  return {Installation::Kind::fromSource, above};
}

// The application object must exist by now, since the executable's path is asked of it.
void SoftwareUpdate::checkForUpdates() const {
  const Installation installation = installationOf(QCoreApplication::applicationFilePath());
  QStringList values;
  // Gives a log entry such as "resolveCount=3, vantry=OK"; after an opt-out the list is empty and
  // the brackets hold nothing.
  for (const FeedParameter& parameter : feedParameters(sendsSystemProfile()))
    values << parameter.key + QLatin1Char('=') + parameter.value;
  updateLog().info("update check of %{public}@ with [%{public}@] for the copy in %{public}@",
                   {feedAddress(), values.join(QStringLiteral(", ")), installation.where});
  using platform::ui::L;
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::informational;
  // There is no default branch, so a compiler that warns about unhandled enumerators can point
  // here when a kind is added. For a package, "where" is a name and is shown as it is; the other
  // two kinds hold a folder, shown with native separators.
  switch (installation.kind) {
    case Installation::Kind::package:
      alert.messageText = L("update.package.title", "Updates come with your system");
      alert.informativeText = L("update.package.informative",
                                "Vantry was installed by your system's package manager, from the package "
                                "\u201C%1\u201D. Use its software updater to install new versions.")
                                  .arg(installation.where);
      break;
    case Installation::Kind::buildFolder:
      alert.messageText = L("update.build-folder.title", "Updates come from the source");
      alert.informativeText = L("update.build-folder.informative",
                                "This copy of Vantry runs from the folder it was built in, %1. To update "
                                "it, get a newer version of the source and build it again.")
                                  .arg(QDir::toNativeSeparators(installation.where));
      break;
    case Installation::Kind::fromSource:
      alert.messageText = L("update.from-source.title", "Updates come from the source");
      alert.informativeText = L("update.from-source.informative",
                                "This copy of Vantry was built from the source and installed in %1; no "
                                "package manager keeps it up to date. To update it, build a newer version "
                                "of the source and install it there again.")
                                  .arg(QDir::toNativeSeparators(installation.where));
      break;
  }
  // The callback is empty because the alert only informs: no answer changes anything.
  platform::ui::AlertPresenter::current().present(alert, nullptr, [](int) {});
}

}  // namespace vantry::app
