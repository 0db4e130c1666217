#pragma once

#include "app/repository/ConflictedFileSelectionState.h"
#include "app/repository/ResolvedFileBadge.h"

#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QToolButton;

namespace vantry {

class ConflictButtonBoard;
class ConflictListModel;
class ConflictRowHeader;

// The card of one conflicted file in the conflict list: the file's header,
// and while it is unresolved a button that opens the file's history and the
// side-choice board below; once resolved, or while its merge tool is open,
// the badge with its revert or merge-tool button instead. The list hands it
// the record, the selection and the focus again on every change. Reverting a
// resolution made with the merge tool asks first (through the alert
// presenter). Main thread.
class ConflictListRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 20;
  static constexpr int kInset = 16;
  static constexpr double kCornerRadius = 16;
  static constexpr int kMinimumWidth = 480;
  static constexpr int kMaximumWidth = 780;

  // `listModel` may be null: no header, no history button, and the board's
  // button does nothing.
  ConflictListRow(std::shared_ptr<ConflictListModel> listModel, ConflictedFileSelectionState record,
                  QWidget* parent = nullptr);

  const ConflictedFileSelectionState& record() const { return m_record; }
  // `selection`: the list's selected path; `hasFocus`: the list has the
  // keyboard focus.
  void setState(const ConflictedFileSelectionState& record, const std::optional<QString>& selection,
                bool hasFocus);
  bool isSelected() const;
  bool isRowActive() const { return isSelected() && m_hasFocus; }
  static ResolvedFileBadge::ResolvedState resolvedState(const ConflictedFileSelectionState& record);
  bool showsBadge() const { return showsBadge(m_record); }
  static bool showsBadge(const ConflictedFileSelectionState& record) {
    return record.isResolved || record.isMergeToolOpen;
  }

  // The badge's action: back to the merge tool, a revert at once for a
  // one-side resolution, else a revert after the user's confirmation.
  void undoResolution();
  // The history link of the file in `repositoryURL`; none when none can be
  // made.
  static std::optional<QUrl> fileHistoryLink(const QUrl& repositoryURL, const QString& relativePath);
  void openFileHistory();

  ConflictRowHeader* header() const { return m_header; }
  QToolButton* historyButton() const { return m_historyButton; }
  ConflictButtonBoard* board() const { return m_board; }
  ResolvedFileBadge* badge() const { return m_badge; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  std::weak_ptr<ConflictListModel> m_listModel;
  ConflictedFileSelectionState m_record;
  std::optional<QString> m_selection;
  bool m_hasFocus = false;
  // The repository as it was when the row was made; the history button
  // opens the file there.
  std::optional<QUrl> m_repositoryURL;
  bool m_undoingMerge = false;
  ConflictRowHeader* m_header = nullptr;
  QToolButton* m_historyButton = nullptr;
  ResolvedFileBadge* m_badge;
  ConflictButtonBoard* m_board;
};

}  // namespace vantry
