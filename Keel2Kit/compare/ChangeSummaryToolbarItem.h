#pragma once

#include "platform/AttributedString.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantry {

class Keel2ViewController;

// Where the selection is among the changes of a comparison: the changes and
// conflicts in text order, and the 1-based numbers of the selected ones.
struct ChangeSummary {
  std::int64_t changeCount = 0;
  std::int64_t conflictCount = 0;
  std::optional<std::int64_t> selectedChange;
  std::optional<std::int64_t> selectedConflict;

  struct Change {
    std::int64_t segment = 0;
    bool isConflict = false;
  };
  // The changes of the panes' texts in segment order (a removal may have a
  // run on one side only); one walk over each text.
  static std::vector<Change> changes(const platform::AttributedString& left,
                                     const platform::AttributedString& right);
  // Where the segment the selection lies in stands among `changes`.
  static ChangeSummary of(const std::vector<Change>& changes, std::optional<std::int64_t> selectedSegment);
  static ChangeSummary of(const platform::AttributedString& left, const platform::AttributedString& right,
                          std::optional<std::int64_t> selectedSegment) {
    return of(changes(left, right), selectedSegment);
  }

  // "Conflict n of t", "Change n of t" or "t changes"; none without changes.
  // `conflictTotal` is the session's conflict count where a window knows one,
  // else the conflicts of the comparison.
  std::optional<QString> text(std::optional<std::int64_t> conflictTotal = std::nullopt) const;
};

// The grey toolbar text that says where the user is among the changes of
// the window's compare view; hidden while there are none. It follows the
// selected entry of the panes (or the caret of an editable pane) and their
// texts. Main thread only.
class ChangeSummaryToolbarItem : public QLabel {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("changeSummary");

  explicit ChangeSummaryToolbarItem(QWidget* parent = nullptr);

  void setKeel2ViewController(Keel2ViewController* controller);
  // The conflict total of a merge session; none takes the comparison's own.
  void setConflictTotal(std::optional<std::int64_t> total);
  void refresh();

  ChangeSummary summary() const;
  bool isShown() const { return m_isShown; }

 Q_SIGNALS:
  // Whether there is something to say; a toolbar shows or hides the item's
  // place by it.
  void shownChanged(bool shown);

 private:
  QPointer<Keel2ViewController> m_keel2;
  std::vector<QMetaObject::Connection> m_connections;
  QTimer m_pendingRefresh;
  // The changes of the texts as last counted; none after an edit.
  mutable std::optional<std::vector<ChangeSummary::Change>> m_changes;
  std::optional<std::int64_t> m_conflictTotal;
  bool m_isShown = true;
};

}  // namespace vantry
