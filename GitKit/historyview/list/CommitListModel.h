#pragma once

#include "GitKit/historyview/list/CommitListRows.h"

#include <QAbstractListModel>
#include <QSet>

#include <functional>
#include <memory>

namespace vantry {

class ChangesetContext;
class CommitRowItem;

// The history list's rows as a list model: the header rows, one row per
// loaded entry of the context's commit list, then the spinner row while the
// history shows search results. The rows it has announced stay its row
// count until `sync` or `reload` announce the sources' new numbers, so the
// views never see a count that moved under them. Main thread.
class CommitListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The height of a commit or spinner row, in pixels.
  static constexpr int kRowHeight = 45;

  explicit CommitListModel(QObject* parent = nullptr);

  // The context is held weakly; the header delegate must outlive its use
  // here or be set to none first. Both reload the model.
  void setContext(const std::shared_ptr<ChangesetContext>& context);
  std::shared_ptr<ChangesetContext> context() const { return m_context.lock(); }
  void setHeaderDelegate(CommitListHeaderDelegate* headerDelegate);
  // What assistive technology calls a commit row; the subject without one.
  using AccessibleNameSource = std::function<QString(const CommitRowItem& item)>;
  void setAccessibleNameSource(AccessibleNameSource source) { m_accessibleName = std::move(source); }
  CommitListHeaderDelegate* headerDelegate() const { return m_headerDelegate; }

  // The rules over the sources as they are now.
  CommitListRows rows() const;
  int announcedHeaderRows() const { return m_headerRows; }
  int announcedListRows() const { return m_listRows; }
  bool announcesSpinnerRow() const { return m_spinnerRow; }
  bool isSpinnerRow(int row) const { return m_spinnerRow && row == m_headerRows + m_listRows; }
  bool isHeaderRow(int row) const { return row >= 0 && row < m_headerRows; }
  // The list entry of a commit row, built by the list when asked for; none
  // for other rows.
  std::shared_ptr<CommitRowItem> rowItem(int row) const;
  // The rows announced that show one of `changesets`, in row order; a
  // commit row by its commit's id alone, without building its row. Stops
  // once each has its row.
  QList<int> rowsShowing(const QSet<Changeset>& changesets) const;

  // Announces a grown list as rows inserted after the last list row (before
  // the spinner row), the spinner row's coming and going, and anything
  // else as a reset.
  void sync();
  // Announces the sources anew as one reset.
  void reload();

  // Where the announced rows lie, in pixels from the top of the first: the
  // header rows at their delegate's heights, then rows of kRowHeight, so
  // that finding a row costs the same at the end of a long history as at
  // its top.
  int rowHeight(int row) const;
  int rowTop(int row) const;
  // The row whose height spans `y`; -1 above the first row or below the last.
  int rowAt(int y) const;
  int contentHeight() const { return rowTop(rowCount()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::weak_ptr<ChangesetContext> m_context;
  CommitListHeaderDelegate* m_headerDelegate = nullptr;
  AccessibleNameSource m_accessibleName;
  int m_headerRows = 0;
  int m_listRows = 0;
  bool m_spinnerRow = false;
};

}  // namespace vantry
