#pragma once

#include "app/comparison/sidebar/ShelfSidebarItem.h"
#include "app/shelf/Shelf.h"
#include "platform/ui/models/SnapshotModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

namespace vantry::app {

// What the shelf sidebar does, without a widget: it lists the shelf's
// entries in shelf order with their sides, and changes the shelf only
// through the shelf's own operations. Rows are numbered as the shelf's
// entries are. The list follows the shelf at most once per update interval,
// each time with the shelf's latest state. The shelf is not owned; once it
// is gone the list is empty and every operation does nothing. Main thread
// only.
class ShelfSidebarController : public QObject {
  Q_OBJECT

 public:
  enum class Action { setAsA, setAsB, remove, showInFileViewer };
  // Where a drop falls: between two rows (or before the first, after the
  // last), or onto the middle of a row, which is refused.
  enum class DropPosition { betweenRows, ontoRow };
  using Model = platform::ui::SnapshotModel<ShelfSidebarItem, QString>;

  static constexpr int kSubtitleRole = Qt::UserRole + 1;
  static constexpr int kSideRole = Qt::UserRole + 2;  // int of ShelfEntrySide; none without a side
  static constexpr std::chrono::milliseconds kUpdateInterval{200};

  explicit ShelfSidebarController(Shelf& shelf, QObject* parent = nullptr);

  Model& model() { return m_model; }
  const Model& model() const { return m_model; }

  // Lists the shelf as it is now. Changes of the shelf call it for
  // themselves, throttled.
  void update();

  // The entry at `row` of the shelf, the row a menu was opened on; none for
  // a row outside the shelf, such as the empty space below the rows (-1).
  std::optional<ShelfEntry> clickedEntry(int row) const;
  bool isEnabled(Action action, int row) const;
  void perform(Action action, int row);

  static bool acceptsDrop(DropPosition position) { return position == DropPosition::betweenRows; }
  // Local file URLs become file entries and, when there are no URLs, text
  // becomes a clipping; a web link or any other URL is skipped, never read.
  static QList<ShelfEntry> droppedEntries(const QMimeData& data);
  // Puts the dropped entries before `row`, moving those the shelf holds
  // already; false, with the shelf unchanged, when nothing could be taken.
  bool drop(const QMimeData& data, int row);
  // What dragging `row` out hands over: a file's URL or a clipping's text;
  // null for a row outside the shelf.
  std::unique_ptr<QMimeData> dragData(int row) const;
  // Moves the entry of row `from` before row `to` (counted before the move).
  void moveRow(int from, int to);

 Q_SIGNALS:
  // After each update of the list.
  void updated();

 private:
  void scheduleUpdate();
  void revealInFileViewer(const ShelfEntry& entry) const;

  QPointer<Shelf> m_shelf;
  Model m_model;
  QTimer m_throttle;
  QElapsedTimer m_sinceUpdate;
};

}  // namespace vantry::app
