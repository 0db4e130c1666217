#pragma once

#include "app/documents/DocumentController.h"
#include "app/documents/FileComparison.h"
#include "app/shelf/ShelfEntry.h"
#include "app/shell/ApplicationDocuments.h"
#include "handoff/HandoffConnection.h"
#include "handoff/PrivateFolder.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/Document.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace vantry::app::test {

// A comparison document that only records the files it was handed.
class RecordingComparison : public platform::ui::Document, public FileComparison {
 public:
  void addFileEntries(const QList<QUrl>& files) override { m_files.append(files); }
  int entryCount() const override { return static_cast<int>(m_files.size()); }
  const QList<QUrl>& files() const { return m_files; }
  void makeWindowControllers() override { m_entriesWhenWindowMade = m_files.size(); }
  // How many entries the document held when its window was made.
  std::optional<qsizetype> entriesWhenWindowMade() const { return m_entriesWhenWindowMade; }

 private:
  QList<QUrl> m_files;
  std::optional<qsizetype> m_entriesWhenWindowMade;
};

// A document controller with its own defaults and the application's
// document classes, in a temporary folder for the files it opens; the shared
// controller while it lives, as the application's is. Its comparisons are
// recording ones unless asked for the real class.
struct ControllerFixture {
  enum class Comparisons { recording, real };

  explicit ControllerFixture(Comparisons comparisons = Comparisons::recording)
      : defaults(folder.path() + QStringLiteral("/defaults.ini")),
        controller(std::make_unique<DocumentController>(defaults)),
        installed(*controller) {
    registerApplicationDocuments(*controller);
    if (comparisons == Comparisons::recording)
      controller->registerType(DocumentController::kCompareTextTypeName,
                               [] { return std::make_shared<RecordingComparison>(); });
  }

  QUrl file(const QString& name) const {
    return QUrl::fromLocalFile(folder.path() + QLatin1Char('/') + name);
  }

  QTemporaryDir folder;
  platform::UserDefaults defaults;
  const std::unique_ptr<DocumentController> controller;
  const DocumentController::Installation installed;
};

// A folder whose files the application does not take for temporary ones
// (only its own private folder holds those): the build folder, else
// /dev/shm; empty when neither will do.
inline QString nonTemporaryFolder() {
  for (const QString& candidate : {QDir::currentPath(), QStringLiteral("/dev/shm")}) {
    if (!isTemporaryItem(QUrl::fromLocalFile(candidate + QStringLiteral("/probe"))) &&
        QFileInfo(candidate).isWritable())
      return candidate;
  }
  return QString();
}

// The pattern of a folder for QTemporaryDir whose files the application
// takes for temporary ones: one inside its own private folder.
inline QString temporaryItemFolderPattern() {
  return PrivateFolder::ensure() + QStringLiteral("/temporary-items-XXXXXX");
}

// Whether an application listens on the hand-off socket (this process's,
// unless another is given) within `timeoutMs`. A socket file can outlive its
// listener: only a connection proves one.
inline bool applicationIsListening(int timeoutMs,
                                   const QString& socketPath = HandoffConnection::socketPath()) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(100)) return true;
    QTest::qWait(20);
  }
  return false;
}

}  // namespace vantry::app::test
