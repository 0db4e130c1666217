/*
 * Builds the button for one model and replaces it when needed. A new model and a first show in
 * another top-level window both end in updateRootView(), which swaps the button in the layout. The
 * show path first looks at the window's document, and if that is not a repository document it
 * leaves the swap to the window's deferred work.
 */
#include "GitKit/historyview/summary/FileInReferenceButtonHostingView.h"

#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/summary/FileInReferenceButton.h"
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"

#include <QHBoxLayout>
#include <QPointer>

namespace vantry {

FileInReferenceButtonHostingView::FileInReferenceButtonHostingView(
    std::shared_ptr<FileInReferenceButtonModel> model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void FileInReferenceButtonHostingView::setModel(std::shared_ptr<FileInReferenceButtonModel> model) {
  // The old model may be freed here while its button still stands; the button's QPointer then
  // turns null.
  m_model = std::move(model);
  updateRootView();
}

void FileInReferenceButtonHostingView::updateRootView() {
  if (!m_model) return;
  // Deleting a child widget also takes it out of the layout.
  delete m_button;
  // The card in the popover finds the repository's trackers through the
  // window it is in, so the button needs nothing handed to it.
  m_button = new FileInReferenceButton(m_model.get(), this);
  layout()->addWidget(m_button);
}

void FileInReferenceButtonHostingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (window() == m_window) return;
  m_window = window();
  didMoveToWindow();
}

void FileInReferenceButtonHostingView::didMoveToWindow() {
  auto* repositoryWindow = qobject_cast<RepositoryWindow*>(window());
  if (!repositoryWindow) return;
  if (auto* document = dynamic_cast<RepositoryDocument*>(repositoryWindow->document())) {
    document->repositoryController();
    pushRefreshContext(RefreshContext::preparation);
    updateRootView();
    popRefreshContext();
    return;
  }
  // This view may be gone by the time the window runs the work, so the lambda holds a guarded
  // pointer.
  repositoryWindow->perform(true, [self = QPointer<FileInReferenceButtonHostingView>(this)] {
    if (self) self->updateRootView();
  });
}

}  // namespace vantry
