/*
 * Judges drags over a widget and shows an outline while an accepted one hovers. Qt's drag events
 * are packed into a DragInfo and passed to the dragging methods, which a forwarding window can
 * also call directly. These methods reduce each drag to one flag, set through setDragging(), and
 * the outline follows that flag. An entry is also broadcast, so that the other drop views clear
 * theirs. Separately, an event filter on the native window switches mouse transparency, without
 * which Qt would not find this view under the pointer.
 */
#include "GitKit/diffview/DropView.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "GitKit/diffview/DropOutlineView.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vantry {

namespace {

// The document behind a repository controller: its delegate, which for a
// repository window is its repository document.
const RepositoryControllerDelegate* documentOf(const std::shared_ptr<RepositoryController>& controller) {
  // Callers use the result only as an identity: they test it for null and compare addresses.
  return controller ? controller->delegate().get() : nullptr;
}

// The document a drag source can tell: its own controller's when it holds
// one, else its window's (every view answers for its window).
const RepositoryControllerDelegate* documentOfSource(const QObject* source) {
  // A source that holds a controller is judged by that alone: if its controller is null, the
  // answer is null and its window is not asked.
  if (const auto* holder = dynamic_cast<const HasRepositoryController*>(source))
    return documentOf(holder->repositoryController());
  if (const auto* widget = qobject_cast<const QWidget*>(source))
    if (const RepositoryWindowLink* link = repositoryWindowLink(widget))
      return documentOf(link->repositoryController());
  return nullptr;
}

}  // namespace

DropView::DragInfo DropView::DragInfo::of(const QDropEvent& event, const QWidget* receiver) {
  return {event.mimeData(), event.source(), receiver ? receiver->window() : nullptr};
}

DropView::DropView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_outlineView = new DropOutlineView(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_outlineView);
  m_didEnterObserver = platform::NotificationCenter::defaultCenter().addObserver(
      kDidEnterNotification, nullptr,
      [this](const platform::Notification& notification) { didEnterADropView(notification); });
}

DropView::~DropView() = default;

// Drag moves call this again and again; returning early keeps updateOutline() to real changes.
void DropView::setDragging(bool dragging) {
  if (dragging == m_isDragging) return;
  m_isDragging = dragging;
  updateOutline();
}

void DropView::updateOutline() {
  if (m_isDragging) m_outlineView->update();
  m_outlineView->setVisible(m_isDragging);
}

// The entered view hears its own post too, so it is told apart by address and keeps its state.
void DropView::didEnterADropView(const platform::Notification& notification) {
  if (notification.object.get() != static_cast<void*>(this)) setDragging(false);
}

bool DropView::acceptsFile(const QUrl&) const { return true; }

// A null source fails the cast and is refused. A source that can name no document passes on its
// kind alone, but one that names a document is refused when this window has none, since null never
// equals it.
bool DropView::acceptsDragSource(QObject* source) const {
  const auto* diffSource = dynamic_cast<const DiffDragSource*>(source);
  const std::optional<DiffDragSourceType> type = diffSource ? diffSource->diffDragSourceType() : std::nullopt;
  if (!type) return false;
  const std::vector<DiffDragSourceType> accepted = acceptedDragSourceTypes();
  if (std::ranges::find(accepted, *type) == accepted.end()) return false;
  const RepositoryControllerDelegate* sourceDocument = documentOfSource(source);
  if (!sourceDocument) return true;
  const RepositoryWindowLink* link = repositoryWindowLink(this);
  const RepositoryControllerDelegate* windowDocument =
      link ? documentOf(link->repositoryController()) : nullptr;
  return windowDocument == sourceDocument;
}

QList<QUrl> DropView::draggedFileURLs(const QMimeData& dragged) const {
  const RepositoryWindowLink* link = repositoryWindowLink(this);
  const std::shared_ptr<Repository> repository = link ? link->repository() : nullptr;
  if (!repository) return {};
  QString root = QDir::cleanPath(repository->url().toLocalFile());
  // The closing slash makes the prefix test stop at a folder boundary: with a repository at
  // /work/app, the file /work/app2/a.txt does not match /work/app/, and neither does the folder
  // /work/app itself.
  if (!root.endsWith(u'/')) root += u'/';
  QList<QUrl> inside;
  for (const QUrl& url : dragged.urls()) {
    if (!url.isLocalFile()) continue;
    // A path that climbs out through ".." is outside, whatever it starts with.
    if (QDir::cleanPath(url.toLocalFile()).startsWith(root) && acceptsFile(url)) inside.append(url);
  }
  return inside;
}

bool DropView::acceptsDrag(const DragInfo& info) const {
  // A drag that Qt delivered carries this view's own window and passes; the test matters for drags
  // forwarded by a window.
  if (info.destinationWindow != window()) return false;
  return acceptsDragSource(info.source);
}

QRectF DropView::outlineFrame() const { return m_outlineView->rect(); }

// The posted pointer aliases an empty shared_ptr: it carries this view's address but owns nothing,
// so releasing the notification never deletes the view.
bool DropView::draggingEntered(const DragInfo& info) {
  // Told even when this view refuses the drag, so that no stale outline
  // stays up elsewhere.
  platform::NotificationCenter::defaultCenter().post(kDidEnterNotification,
                                                     std::shared_ptr<void>(std::shared_ptr<void>(), this));
  setDragging(acceptsDrag(info));
  return m_isDragging;
}

// The drag is judged anew on each move, so the outline and the answer can change during one hover.
bool DropView::draggingUpdated(const DragInfo& info) {
  setDragging(acceptsDrag(info));
  return m_isDragging;
}

void DropView::draggingExited() { setDragging(false); }

// The hover ends here, before the drop is performed, so an override of performDragOperation()
// already finds isDragging() false.
bool DropView::prepareForDragOperation(const DragInfo&) {
  setDragging(false);
  return true;
}

bool DropView::performDragOperation(const DragInfo&) {
  setDragging(false);
  return false;
}

bool DropView::event(QEvent* event) {
  // The native window may not exist until the view is shown, and a new parent may bring another
  // window, so both events look it up again.
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) watchWindow();
  return QWidget::event(event);
}

// The filter sits on one window at a time. With no native window yet, the old filter is removed
// and a later Show installs the new one. The QPointer turns null when the watched window is
// destroyed, so a dead window is not touched.
void DropView::watchWindow() {
  QWindow* handle = window()->windowHandle();
  if (handle == m_watchedWindow) return;
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  m_watchedWindow = handle;
  if (handle) handle->installEventFilter(this);
}

bool DropView::eventFilter(QObject* watched, QEvent* event) {
  // The native window sees a drag before Qt looks for the widget under it,
  // so the view is a target again in time for that search.
  if (watched == m_watchedWindow) {
    switch (event->type()) {
      case QEvent::DragEnter:
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        break;
      case QEvent::DragLeave:
      case QEvent::Drop:
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        break;
      default:
        break;
    }
  }
  // The filter only switches the attribute; the base returns false, so the event still goes on to
  // the window.
  return QWidget::eventFilter(watched, event);
}

void DropView::dragEnterEvent(QDragEnterEvent* event) {
  if (draggingEntered(DragInfo::of(*event, this)))
    event->acceptProposedAction();
  else
    event->ignore();
}

void DropView::dragMoveEvent(QDragMoveEvent* event) {
  if (draggingUpdated(DragInfo::of(*event, this)))
    event->acceptProposedAction();
  else
    event->ignore();
}

void DropView::dragLeaveEvent(QDragLeaveEvent*) { draggingExited(); }

void DropView::dropEvent(QDropEvent* event) {
  const DragInfo info = DragInfo::of(*event, this);
  // The base performDragOperation() returns false, so a drop is ignored unless a subclass
  // overrides it and reports success.
  if (prepareForDragOperation(info) && performDragOperation(info))
    event->acceptProposedAction();
  else
    event->ignore();
}

}  // namespace vantry
