/*
 * Opens a document on a folder and shows one diff view in a plain window, with the caller's thread
 * turning the event queue by hand. The constructor waits for the repository, then one of the
 * show() overloads keeps its controllers and passes the view to showView().
 */
#include "bench/RepositoryDiffWindow.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindowManager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace vantry::bench {

// The condition is checked before the deadline: one already true returns without handling any
// event, and one that comes true in the last turn still counts.
bool pumpMainUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
  QDeadlineTimer deadline(timeout);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    // Leaves the workers and the services' answers a moment between turns.
    QThread::usleep(100);
  }
  return true;
}

void deleteClosedWindows() {
  // Qt holds deferred deletions back from a plain processEvents() outside an event loop; asking
  // for them by type delivers them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

RepositoryDiffWindow::RepositoryDiffWindow(std::shared_ptr<RepositoryDocument> document,
                                           const QString& folder)
    : m_document(std::move(document)) {
  const QUrl url = QUrl::fromLocalFile(folder);
  const QString type = QStringLiteral("com.quendar.vantry.repo");
  m_document->setFileUrl(url);
  m_document->setFileType(type);
  m_document->read(url, type);
  // read() may return before the repository is there. The document must have its controller by
  // then, as each check goes through it.
  m_open = pumpMainUntil([this] { return m_document->repositoryController()->repository() != nullptr; },
                         std::chrono::minutes(1));
  if (!m_open) std::fprintf(stderr, "bench: cannot open the repository %s\n", qPrintable(folder));
  m_window.resize(kSize);
}

void RepositoryDiffWindow::show(std::shared_ptr<DiffTextViewController> controller, bool probed) {
  m_controller = std::move(controller);
  showView(m_controller->view(), probed);
}

void RepositoryDiffWindow::show(std::shared_ptr<DiffTextContainerViewController> container, bool probed) {
  m_container = std::move(container);
  // The probe watches the inner controller's text, though the container's view is the one laid
  // out.
  m_controller = m_container->contentViewController();
  showView(m_container->view(), probed);
  m_container->viewDidAppear();
}

void RepositoryDiffWindow::showView(QWidget* view, bool probed) {
  // One show() per window: Qt does not replace a layout a widget already has.
  auto* layout = new QVBoxLayout(&m_window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  RepositoryWindowManager::shared().setController(&m_window, m_document->repositoryController());
  m_window.show();
  // Must come before the probe, which takes the window's size once, when it is made. Paints
  // handled here are not counted.
  QApplication::processEvents();
  if (probed) m_probe = new PaintProbe(m_window, *m_controller->textView());
}

}  // namespace vantry::bench
