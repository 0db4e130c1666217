/*
 * Presents a history as one flat Qt list of header rows, commit rows and an optional spinner row.
 * Positions and kinds of rows come from the counts stored at the last announcement, while the
 * contents are read from the live sources, which may have moved on since. Syncing compares the
 * stored counts with fresh ones and chooses the smallest change that Qt can be told about, falling
 * back to a reset.
 */
#include "GitKit/historyview/list/CommitListModel.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitCore/repository/ReferenceNames.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/historyview/list/CommitListHeaderDelegate.h"

#include <QSize>

#include <algorithm>
#include <cmath>

namespace vantry {

CommitListModel::CommitListModel(QObject* parent) : QAbstractListModel(parent) {}

void CommitListModel::setContext(const std::shared_ptr<ChangesetContext>& context) {
  m_context = context;
  reload();
}

void CommitListModel::setHeaderDelegate(CommitListHeaderDelegate* headerDelegate) {
  m_headerDelegate = headerDelegate;
  reload();
}

CommitListRows CommitListModel::rows() const {
  // The locked pointer is released when this returns, so the result is meant for immediate use,
  // while another owner keeps the context alive.
  return CommitListRows(m_context.lock().get(), m_headerDelegate);
}

std::shared_ptr<CommitRowItem> CommitListModel::rowItem(int row) const {
  const int index = row - m_headerRows;
  if (row < 0 || index < 0 || index >= m_listRows) return nullptr;
  const std::shared_ptr<ChangesetContext> context = m_context.lock();
  const std::shared_ptr<CommitListFacade> list = context ? context->commitList() : nullptr;
  // The list may have become shorter since the last announcement, so the index is checked against
  // its present count too.
  if (!list || index >= list->count()) return nullptr;
  return list->item(index);
}

QList<int> CommitListModel::rowsShowing(const QSet<Changeset>& changesets) const {
  QList<int> rows;
  // Commit ids still to be found. A header row that shows a commit takes its id out, so that the
  // same commit is not reported again further down.
  QSet<QString> commits;
  for (const Changeset& changeset : changesets)
    if (changeset.kind() == Changeset::Kind::commit) commits.insert(changeset.commit()->oid().rawValue());
  // Stashes and local changes can be matched only among the header rows, because the walk over the
  // list below knows commit ids alone.
  for (int row = 0; row < m_headerRows && rows.size() < changesets.size(); ++row) {
    const std::optional<Changeset> header =
        m_headerDelegate ? m_headerDelegate->changesetForHeaderRow(row) : std::nullopt;
    if (!header || !changesets.contains(*header)) continue;
    rows.append(row);
    if (header->kind() == Changeset::Kind::commit) commits.remove(header->commit()->oid().rawValue());
  }
  // Ids, not rows built: a long history is read row by row.
  const std::shared_ptr<ChangesetContext> context = m_context.lock();
  const std::shared_ptr<CommitListFacade> list = context ? context->commitList() : nullptr;
  // Stays within both counts: with 200 rows announced and a list that now holds 150, only 150 are
  // read.
  const int listRows = list ? std::min(m_listRows, list->count()) : 0;
  // Removing an id succeeds only while it is outstanding, so a repeated id adds one row, and the
  // walk ends as soon as nothing is left to find.
  for (int index = 0; index < listRows && !commits.isEmpty(); ++index)
    if (const std::optional<OID> oid = list->oid(index); oid && commits.remove(oid->rawValue()))
      rows.append(m_headerRows + index);
  return rows;
}

// Equal counts announce nothing, so a source replaced by one of the same length needs a reload, as
// setting the context does.
void CommitListModel::sync() {
  const CommitListRows rows = this->rows();
  const int headerRows = rows.numberOfHeaderRows();
  const int listRows = rows.numberOfListRows();
  const bool spinnerRow = rows.showsSpinnerRow();
  // Only growth at the end can be told as an insertion. With other header rows or a shorter list,
  // the counts do not say which rows went, so everything is reset.
  if (headerRows != m_headerRows || listRows < m_listRows) {
    reload();
    return;
  }
  if (listRows > m_listRows) {
    // After the headers and the rows shown so far, before the spinner row.
    beginInsertRows({}, m_headerRows + m_listRows, m_headerRows + listRows - 1);
    // The stored count changes between the begin and end calls, as Qt requires. With 1 header row,
    // 100 list rows shown and 150 now, rows 101 to 150 are inserted and a spinner row moves from
    // 101 to 151.
    m_listRows = listRows;
    endInsertRows();
  }
  if (spinnerRow != m_spinnerRow) {
    // Worked out after the insertion above, so that it is the row just past the grown list.
    const int row = m_headerRows + m_listRows;
    if (spinnerRow) {
      beginInsertRows({}, row, row);
      m_spinnerRow = true;
      endInsertRows();
    } else {
      beginRemoveRows({}, row, row);
      m_spinnerRow = false;
      endRemoveRows();
    }
  }
}

void CommitListModel::reload() {
  const CommitListRows rows = this->rows();
  beginResetModel();
  m_headerRows = rows.numberOfHeaderRows();
  m_listRows = rows.numberOfListRows();
  m_spinnerRow = rows.showsSpinnerRow();
  endResetModel();
}

int CommitListModel::rowHeight(int row) const {
  if (isHeaderRow(row) && m_headerDelegate) {
    if (const std::optional<double> height = m_headerDelegate->heightOfHeaderRow(row))
      return int(std::lround(*height));
  }
  return kRowHeight;
}

int CommitListModel::rowTop(int row) const {
  // Clamped so that only headers above the row are added up. With headers of 30 and 60 pixels, row
  // 1 starts at 30 and row 4 at 90 + 2 * 45 = 180.
  const int headers = std::clamp(row, 0, m_headerRows);
  int top = 0;
  for (int header = 0; header < headers; ++header) top += rowHeight(header);
  return top + std::max(0, row - m_headerRows) * kRowHeight;
}

int CommitListModel::rowAt(int y) const {
  if (y < 0) return -1;
  int top = 0;
  for (int header = 0; header < m_headerRows; ++header) {
    top += rowHeight(header);
    // A bottom edge belongs to the next row. With a single header of 60 pixels, y = 59 is row 0, y
    // = 60 to 104 is row 1, and y = 105 is row 2 if that is announced.
    if (y < top) return header;
  }
  const int row = m_headerRows + (y - top) / kRowHeight;
  return row < rowCount() ? row : -1;
}

int CommitListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return m_headerRows + m_listRows + (m_spinnerRow ? 1 : 0);
}

QVariant CommitListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() >= rowCount())
    return {};
  const int row = index.row();
  if (role == Qt::SizeHintRole) return QSize(0, rowHeight(row));
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  if (isSpinnerRow(row)) return QString();
  if (isHeaderRow(row)) {
    const std::optional<Changeset> changeset =
        m_headerDelegate ? m_headerDelegate->changesetForHeaderRow(row) : std::nullopt;
    return changeset ? changeset->title() : QString();
  }
  const std::shared_ptr<CommitRowItem> item = rowItem(row);
  // An announced row whose entry the list no longer has is shown with empty text until the next
  // announcement.
  if (!item || !item->commit()) return QString();
  if (role == Qt::AccessibleTextRole && m_accessibleName) return m_accessibleName(*item);
  return commitSubject(item->commit()->message());
}

Qt::ItemFlags CommitListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // The spinner row can be seen, never selected or dragged.
  if (isSpinnerRow(index.row())) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace vantry
