#pragma once

#include "GitKit/diffview/DiffDragSource.h"
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <vector>

class QMimeData;
class QDropEvent;
class QWindow;

namespace vantry {

class DropOutlineView;

// A transparent layer over a window's content (or over a tab view) that
// takes drags: it judges each drag, outlines itself with a dashed accent
// line while an acceptable drag hovers, and offers the dropped files that
// lie inside its window's repository. The concrete drop targets subclass
// it: they name the kinds of dragged diffs they take, may widen the test
// and shrink the outline, and perform the drop; the base performs nothing.
//
// Only one drop view of the application shows its outline: entering one
// tells every other to hide its own. While no drag is inside its window the
// view is transparent for the mouse, so clicks, wheel turns and hovering
// reach the views beneath it; a drag entering the window makes it a target
// again until the drag leaves or drops.
//
// A dragged diff (a drag whose source is a DiffDragSource) is taken only
// when its kind is one of acceptedDragSourceTypes() and, when the source
// can tell its repository document, it is this view's window's document.
// The window's repository controller is found through its
// RepositoryWindowLink. Main thread only.
class DropView : public QWidget {
  Q_OBJECT

 public:
  // Posted on every drag entry with the entered view as object.
  static inline const QString kDidEnterNotification =
      QStringLiteral("com.quendar.larkspan.DropView.didEnterNotification");

  // What a drop view is told of a drag, whether Qt delivered it or a
  // window forwarded it.
  struct DragInfo {
    // The drag's data; may be null.
    const QMimeData* data = nullptr;
    // Where the drag started inside this application; null for a drag
    // from elsewhere.
    QObject* source = nullptr;
    // The window the drag is over.
    const QWidget* destinationWindow = nullptr;

    // The drag of `event`, delivered to `receiver`.
    static DragInfo of(const QDropEvent& event, const QWidget* receiver);
  };

  explicit DropView(QWidget* parent = nullptr);
  ~DropView() override;

  // An acceptable drag is over the view; every change shows or hides the
  // outline through updateOutline().
  bool isDragging() const { return m_isDragging; }
  void setDragging(bool dragging);
  DropOutlineView* outlineView() const { return m_outlineView; }

  // The kinds of dragged diffs the view takes.
  virtual std::vector<DiffDragSourceType> acceptedDragSourceTypes() const = 0;
  // Shows the outline exactly while isDragging().
  virtual void updateOutline();
  // Every file is accepted.
  virtual bool acceptsFile(const QUrl& url) const;
  // A diff drag source of an accepted kind whose document, when it can
  // tell one, is the window's; false for any other source or none.
  virtual bool acceptsDragSource(QObject* source) const;
  // The local files of `data` strictly inside the window's repository
  // folder that acceptsFile() takes, in their order; empty without a
  // repository.
  virtual QList<QUrl> draggedFileURLs(const QMimeData& dragged) const;
  // False for a drag over another window, else acceptsDragSource().
  virtual bool acceptsDrag(const DragInfo& info) const;
  // What the outline surrounds, in the outline view's coordinates: all of it.
  virtual QRectF outlineFrame() const;

  // The dragging messages, as Qt's drag events or a forwarding window
  // deliver them. Entering tells the other drop views first, whatever the
  // drag. Entered and updated answer whether the drag is accepted.
  virtual bool draggingEntered(const DragInfo& info);
  virtual bool draggingUpdated(const DragInfo& info);
  virtual void draggingExited();
  // Both end the hover; prepare answers true, the base perform false.
  virtual bool prepareForDragOperation(const DragInfo& info);
  virtual bool performDragOperation(const DragInfo& info);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void didEnterADropView(const platform::Notification& notification);
  // Follows the native window the view is shown in, whose drag events
  // switch the mouse transparency.
  void watchWindow();

  bool m_isDragging = false;
  DropOutlineView* m_outlineView = nullptr;
  QPointer<QWindow> m_watchedWindow;
  platform::Subscription m_didEnterObserver;
};

}  // namespace vantry
