#pragma once

#include "bench/PaintProbe.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace vantry {
class DiffTextContainerViewController;
class DiffTextViewController;
class RepositoryDocument;
}  // namespace vantry

namespace vantry::bench {

// Runs the main queue until `done` answers true; false when `timeout`
// passed first.
bool pumpMainUntil(const std::function<bool()>& done,
                   std::chrono::seconds timeout = std::chrono::minutes(10));

// Deletes what closed windows left to be deleted later, then runs the
// queue once: the benchmarks pump events outside any event loop, which is
// what deletes them in the application, so without this every closed
// window would stay alive, observing its repository, through the next
// timed opens.
void deleteClosedWindows();

// A repository document opened on a folder and a 1000x800 window for one
// diff view, registered as the window of the document's repository the way
// the application registers its repository windows, so that the view finds
// its document from its widgets. Offscreen.
class RepositoryDiffWindow {
 public:
  static constexpr QSize kSize{1000, 800};

  // Opens `document` on `folder` and waits until its repository is open,
  // a minute at most: see isOpen().
  RepositoryDiffWindow(std::shared_ptr<RepositoryDocument> document, const QString& folder);
  RepositoryDiffWindow(const RepositoryDiffWindow&) = delete;
  RepositoryDiffWindow& operator=(const RepositoryDiffWindow&) = delete;

  // Puts `controller`'s view in the window and shows it; with `probed`, a
  // paint probe over the window watches the view's text.
  void show(std::shared_ptr<DiffTextViewController> controller, bool probed = true);
  // The same for the view controller inside `container`, whose view goes in
  // the window, as the application shows the working copy's changes.
  void show(std::shared_ptr<DiffTextContainerViewController> container, bool probed = true);

  // Whether the repository opened; a benchmark ends with an error when not,
  // as its other threads still run.
  bool isOpen() const { return m_open; }
  RepositoryDocument& document() const { return *m_document; }
  const std::shared_ptr<RepositoryDocument>& sharedDocument() const { return m_document; }
  QWidget& window() { return m_window; }
  // None before show() with a probe.
  PaintProbe* probe() const { return m_probe; }

 private:
  // Puts `view`, which holds m_controller's, in the window and shows it.
  void showView(QWidget* view, bool probed);

  std::shared_ptr<RepositoryDocument> m_document;
  QWidget m_window;
  // Released before the window, so that it lets go of the view the window
  // deletes.
  std::shared_ptr<DiffTextContainerViewController> m_container;
  std::shared_ptr<DiffTextViewController> m_controller;
  PaintProbe* m_probe = nullptr;  // owned by the window
  bool m_open = false;
};

}  // namespace vantry::bench
