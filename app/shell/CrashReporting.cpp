/*
 * Collects the report a crashed run left behind, then starts the reporter for this run. A report
 * found is counted and shown to the user from the event loop, and the answer is attached to it if
 * the prompt is accepted.
 */
#include "app/shell/CrashReporting.h"

#include "app/shell/ReviewRequestStateTracker.h"
#include "platform/CrashReporter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace vantry::app {

QString CrashReporting::reportPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
         QStringLiteral("/crash-report");
}

void CrashReporting::start() {
  const QString path = reportPath();
  // writableLocation() only names the folder, which may not exist yet.
  QDir().mkpath(QFileInfo(path).path());
  // Both runs use the same path, so the old report is taken before the reporter starts on it
  // below.
  if (const std::optional<QString> report = platform::CrashReporter::takePreviousReport(path)) {
    QTimer::singleShot(0, [] { ReviewRequestStateTracker::shared().recordCrash(); });
    // After launch, once the first windows are up.
    QTimer::singleShot(0, this, [this, report = *report] { askAboutCrash(report); });
  }
  platform::CrashReporter::start(path);
}

void CrashReporting::askAboutCrash(const QString& report) {
  using platform::ui::L;
  auto* prompt = new FeedbackWindow(platform::UserDefaults::standard(), L("crash.title", "Crash Report"),
                                    L("crash.message", "Please provide any details on the latest crash."));
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  // Dismissing the prompt attaches nothing. `report` is copied because open() returns before the
  // user answers.
  connect(prompt, &QDialog::accepted, prompt, [prompt, report] {
    prompt->storeNameAndEmail();
    if (const std::optional<FeedbackEntry> entry = prompt->feedback())
      platform::CrashReporter::attachUserFeedback(report, entry->name, entry->email, entry->comments);
  });
  m_prompt = prompt;
  prompt->open();
}

}  // namespace vantry::app
