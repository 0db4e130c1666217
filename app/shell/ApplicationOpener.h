#pragma once

#include "app/shell/WindowActivation.h"
#include "handoff/HandoffListener.h"
#include "handoff/HandoffRequest.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QMimeData;
class QWidget;

namespace vantry::app {

class ApplicationWindows;
class DocumentController;

// What the application is handed to open, from its start, the hand-off
// socket or a paste, sorted and passed on to the document controller; the
// one decision of its own is that several plain files opened together
// become one new comparison. Main thread only.
class ApplicationOpener : public QObject {
  Q_OBJECT

 public:
  // `windows` brings the application forward for a request with nothing
  // to open.
  ApplicationOpener(DocumentController& documents, ApplicationWindows& windows, QObject* parent = nullptr);

  // Gets what could not be opened, one line each; empty when all opened.
  using BatchOutcome = std::function<void(const QStringList& failures)>;

  // Opens one batch: links alone, two or more plain files as one new
  // comparison, everything else one by one. Returns before anything opens;
  // each failure is presented to the user, and `done`, when given, runs once
  // every URL of the batch has been opened or has failed.
  void openUrls(const QList<QUrl>& urls, BatchOutcome done = {});

  // What a request through the hand-off socket opens: absolute paths and at
  // most one universal link; with neither, a reopen brings the windows back
  // and any other request only the welcome window, when it is shown.
  // Anything else is refused, as is a start on a display other than the
  // application's (SingleInstance::refusal). With `report`, the acceptance promises the
  // outcome, which `report` gets when the batch is done. The request's
  // activation token brings forward the window that came up last for it,
  // once the batch is done.
  HandoffReply handleRequest(const HandoffRequest& request,
                             const HandoffListener::OutcomeReport& report = {});

  // What a paste that no document window takes, or a drop on the welcome
  // window, opens: its local files as if they were handed to the
  // application, else its text as side A of a new comparison. False when
  // nothing was taken.
  bool openPasteboardContent(const QMimeData& data);

  // How a window is brought forward with a request's token; Wayland's
  // activation unless set (tests).
  void setWindowActivation(WindowActivation::Activate activate);

 private:
  struct BatchProgress;
  static void bringForward(QWidget* window, const QString& token, const WindowActivation::Activate& activate);
  void openUrls(const QList<QUrl>& urls, BatchOutcome done, const QString& activationToken);
  void openLater(const QUrl& url, const std::shared_ptr<BatchProgress>& progress);
  bool openAsOneComparison(const QList<QUrl>& files, BatchProgress& progress);

  DocumentController& m_documents;
  ApplicationWindows& m_windows;
  WindowActivation::Activate m_activateWindow = &WindowActivation::activate;
};

}  // namespace vantry::app
