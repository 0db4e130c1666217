#pragma once

#include "GitKit/historyview/list/CommitListHeaderDelegate.h"
#include "platform/Subscription.h"

#include <QPointer>

#include <memory>
#include <optional>

class QAbstractItemView;

namespace vantry {

class RepositoryDocument;
class WorkspaceCellModel;
class WorkspaceCellView;

// The header rows of a repository window's history list: one row, the
// Workspace row, standing for the working copy's combined changes. It keeps
// the row's model current: the number of conflicted files while a merge has
// some, else the number of changed files; and whether row 0 is the focused
// selection of the key window. The repository document owns it, sets
// `document` and then `tableView` when its window is set up, and makes it
// the commit list's header delegate. Main thread.
class CommitListHeader : public CommitListHeaderDelegate {
 public:
  // In px.
  static constexpr double kRowHeight = 51;

  CommitListHeader();
  ~CommitListHeader() override;
  CommitListHeader(const CommitListHeader&) = delete;
  CommitListHeader& operator=(const CommitListHeader&) = delete;

  const std::shared_ptr<WorkspaceCellModel>& model() const { return m_model; }

  // Held weakly. The Workspace row's view needs the document to be a
  // ConflictListHost with its conflict list set up.
  std::shared_ptr<RepositoryDocument> document() const { return m_document.lock(); }
  void setDocument(const std::shared_ptr<RepositoryDocument>& document);
  // The history list's table; held weakly.
  QAbstractItemView* tableView() const { return m_tableView; }
  void setTableView(QAbstractItemView* tableView);

  int numberOfHeaderRows() const override { return 1; }
  std::optional<double> heightOfHeaderRow(int) const override { return kRowHeight; }
  // The Workspace row; the list takes it. The same row on every call while
  // it exists and shows the document's conflict list.
  QWidget* viewForHeaderRow(int row) override;
  std::optional<Changeset> changesetForHeaderRow(int row) const override;

  // Whether row 0 is selected in `window` while it is the active window and
  // the table has the keyboard focus.
  void updateHighlight(QWidget* window);

 private:
  void subscribeToItemCount();
  // Renews the highlight updates for the table and its window; the first
  // follows the table's first selection change.
  void subscribeToHighlight(bool updateAtOnce);

  std::shared_ptr<WorkspaceCellModel> m_model;
  std::optional<platform::Subscription> m_highlightSink;
  std::optional<platform::Subscription> m_itemCountSink;
  std::weak_ptr<RepositoryDocument> m_document;
  QPointer<QAbstractItemView> m_tableView;
  // The row last handed to the list, which owns it.
  QPointer<WorkspaceCellView> m_view;
  // Lets the subscriptions see whether the header still exists.
  std::shared_ptr<CommitListHeader*> m_self;
};

}  // namespace vantry
