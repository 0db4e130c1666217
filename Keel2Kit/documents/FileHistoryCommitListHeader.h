#pragma once

#include "GitKit/historyview/list/CommitListHeaderDelegate.h"
#include "platform/Subscription.h"

#include <QAbstractItemView>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace vantry {

class CommitListViewController;
class Keel2FileHistoryDocument;
class LocalChangesCellModel;
class LocalChangesCellView;

// The rows a file history's list shows above the file's commits: the
// Workspace row, standing for the working copy's combined changes, for as
// long as the latest working-copy result holds a change of the file under
// one of its names. It also keeps the row's model told whether row 0 is the
// focused selection of the key window. The document owns it, sets
// `document` and then the history list when its window is set up, and makes
// it the list's header delegate. Main thread.
class FileHistoryCommitListHeader : public CommitListHeaderDelegate {
 public:
  // In px.
  static constexpr double kRowHeight = 51;
  // Bursts of working-copy results: the latest of each interval counts.
  static constexpr std::chrono::milliseconds kResultThrottle{200};

  FileHistoryCommitListHeader();
  ~FileHistoryCommitListHeader() override;
  FileHistoryCommitListHeader(const FileHistoryCommitListHeader&) = delete;
  FileHistoryCommitListHeader& operator=(const FileHistoryCommitListHeader&) = delete;

  const std::shared_ptr<LocalChangesCellModel>& model() const { return m_model; }

  // Held weakly. Setting one follows its working-copy results; setting
  // none, or one without a file, keeps what was followed.
  std::shared_ptr<Keel2FileHistoryDocument> document() const { return m_document.lock(); }
  void setDocument(const std::shared_ptr<Keel2FileHistoryDocument>& document);
  // The history list whose table the rows are in; held weakly. It is
  // reloaded when the number of rows changes, and let go of the header
  // when the header goes.
  void setCommitListViewController(CommitListViewController* list);
  QAbstractItemView* tableView() const { return m_tableView; }

  int numberOfHeaderRows() const override { return m_numberOfHeaderRows; }
  std::optional<double> heightOfHeaderRow(int) const override { return kRowHeight; }
  // The Workspace row; the list takes it. The same row on every call while
  // it exists.
  QWidget* viewForHeaderRow(int row) override;
  std::optional<Changeset> changesetForHeaderRow(int row) const override;

  // Whether row 0 is selected in `window` while it is the active window and
  // the table has the keyboard focus.
  void updateHighlight(QWidget* window);

 private:
  void observeDocument();
  void setCount(int count);
  void buildHighlightPipeline();

  const std::shared_ptr<LocalChangesCellModel> m_model;
  std::optional<platform::Subscription> m_highlightSink;
  std::optional<platform::Subscription> m_deltaListener;
  std::weak_ptr<Keel2FileHistoryDocument> m_document;
  QPointer<QAbstractItemView> m_tableView;
  QPointer<CommitListViewController> m_list;
  // The row last handed to the list, which owns it.
  QPointer<LocalChangesCellView> m_view;
  int m_numberOfHeaderRows = 0;
  // Lets the subscriptions see whether the header still exists.
  std::shared_ptr<FileHistoryCommitListHeader*> m_self;
};

}  // namespace vantry
