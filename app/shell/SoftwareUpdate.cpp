#include "app/shell/SoftwareUpdate.h"

#include "app/repository/ConflictListModel.h"
#include "app/shell/CommandLineToolInstallation.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QStringList>

namespace vantry::app {

namespace {

constexpr char kDefaultFeedHost[] = "updates.quendar.com";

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
  if (host.isEmpty()) host = QLatin1String(kDefaultFeedHost);
  return QStringLiteral("https://") + host + QStringLiteral("/vantry");
}

bool SoftwareUpdate::sendsSystemProfile() const { return !m_defaults.boolValue(kOptOutKey); }

std::vector<SoftwareUpdate::FeedParameter> SoftwareUpdate::feedParameters(bool sendingSystemProfile) const {
  if (!sendingSystemProfile) return {};
  const qint64 resolves = m_defaults.integerValue(ConflictListModel::kResolveCountKey);
  const bool installed = m_commandLineTool.isInstalled();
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

void SoftwareUpdate::checkForUpdates() const {
  QStringList values;
  for (const FeedParameter& parameter : feedParameters(sendsSystemProfile()))
    values << parameter.key + QLatin1Char('=') + parameter.value;
  updateLog().info("update check of %{public}@ with [%{public}@]: new versions come from the package manager",
                   {feedAddress(), values.join(QStringLiteral(", "))});
  using platform::ui::L;
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::informational;
  alert.messageText = L("update.package-manager.title", "Updates come with your system");
  alert.informativeText = L("update.package-manager.informative",
                            "Vantry is installed and kept up to date by your system's package manager. "
                            "Use its software updater to install new versions.");
  platform::ui::AlertPresenter::current().present(alert, nullptr, [](int) {});
}

}  // namespace vantry::app
