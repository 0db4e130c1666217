/*
 * Decides whether a file history shows its extra first row and whether that row is drawn
 * highlighted. Working-copy results are reduced to the deltas of the document's file, throttled,
 * and turned into a count of 0 or 1; a changed count reloads the list, which then asks for the
 * row's view and changeset. Separately, a watcher on the table and its window feeds the highlight
 * into the model the row's view was made with. Both paths reach the header through a weak handle,
 * so a late callback finds nothing once the header is gone.
 */
#include "Keel2Kit/documents/FileHistoryCommitListHeader.h"

#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/list/HeaderRowHighlightWatcher.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "Keel2Kit/documents/LocalChangesCellModel.h"
#include "Keel2Kit/documents/LocalChangesCellView.h"
#include "platform/DispatchQueue.h"

#include <functional>

namespace vantry {

namespace {

// A widget without a parent is its own window(), so a table not yet placed in one fails this test.
bool isInWindow(const QAbstractItemView* table) { return table && table->window() != table; }

// The deltas of `result` that change one of `paths`, by their display path.
std::vector<Delta> fileDeltas(const DiffResult& result, const QStringList& paths) {
  std::vector<Delta> kept;
  for (const Delta& delta : result.diff())
    if (paths.contains(delta.displayPath())) kept.push_back(delta);
  return kept;
}

}  // namespace

// m_self is a shared box holding the plain pointer to the header, and callbacks keep only a weak
// reference to it. Locking it keeps the box alive, not the header, so the pointer may be used only
// on the main thread, where the header is also destroyed.
FileHistoryCommitListHeader::FileHistoryCommitListHeader()
    : m_model(std::make_shared<LocalChangesCellModel>()),
      m_self(std::make_shared<FileHistoryCommitListHeader*>(this)) {}

FileHistoryCommitListHeader::~FileHistoryCommitListHeader() {
  // The window may outlive the document that owns the header.
  if (m_list && m_list->headerDelegate() == this) m_list->setHeaderDelegate(nullptr);
  m_highlightSink.reset();
  m_deltaListener.reset();
}

void FileHistoryCommitListHeader::setDocument(const std::shared_ptr<Keel2FileHistoryDocument>& document) {
  m_document = document;
  observeDocument();
}

void FileHistoryCommitListHeader::observeDocument() {
  const std::shared_ptr<Keel2FileHistoryDocument> owner = document();
  if (!owner || owner->fileUrl().isEmpty()) return;
  const std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>> results =
      owner->localChangesResultPublisher();
  if (!results) {
    m_deltaListener.reset();
    return;
  }
  // The file's names are read as each result arrives: renames found by then
  // count.
  const auto mapped = publishers::map(*results, [weak = std::weak_ptr<Keel2FileHistoryDocument>(owner)](
                                                    const std::shared_ptr<const DiffResult>& result) {
    const std::shared_ptr<Keel2FileHistoryDocument> strong = weak.lock();
    return strong && result ? fileDeltas(*result, strong->filePaths()) : std::vector<Delta>();
  });
  // Throttling comes before the comparison, so a burst that ends with the same deltas as before
  // passes nothing on.
  m_deltaListener = publishers::removeDuplicates(publishers::throttle(mapped, kResultThrottle))
                        .subscribe([weak = std::weak_ptr<FileHistoryCommitListHeader*>(m_self)](
                                       const std::vector<Delta>& deltas) {
                          // The row stands for all changes together: a rename seen as a deletion
                          // and an addition gives two deltas but still one row.
                          const int count = deltas.empty() ? 0 : 1;
                          platform::DispatchQueue::main().async([weak, count] {
                            if (const std::shared_ptr<FileHistoryCommitListHeader*> self = weak.lock())
                              (*self)->setCount(count);
                          });
                        });
}

void FileHistoryCommitListHeader::setCount(int count) {
  // Different deltas can give the same count, and then the list need not be reloaded.
  if (count == m_numberOfHeaderRows) return;
  m_numberOfHeaderRows = count;
  // Nothing else tells the list that its header changed.
  if (m_list) m_list->reload(false);
}

void FileHistoryCommitListHeader::setCommitListViewController(CommitListViewController* list) {
  QAbstractItemView* table = list ? list->tableView() : nullptr;
  // The old watcher belongs to the old table, so it goes before the table is replaced. For a table
  // not yet in a window, viewForHeaderRow() builds the watcher later.
  if (table != m_tableView) m_highlightSink.reset();
  m_list = list;
  m_tableView = table;
  if (isInWindow(table)) buildHighlightPipeline();
}

void FileHistoryCommitListHeader::buildHighlightPipeline() {
  QAbstractItemView* table = m_tableView;
  QWidget* window = table ? table->window() : nullptr;
  const QPointer<QWidget> windowPointer(window);
  const std::weak_ptr<FileHistoryCommitListHeader*> weak = m_self;
  const auto update = [weak, windowPointer] {
    const std::shared_ptr<FileHistoryCommitListHeader*> self = weak.lock();
    if (self && windowPointer) (*self)->updateHighlight(windowPointer);
  };
  // The watcher is held by QPointer because the sink deletes it: if it has already gone, the
  // pointer is null and the delete does nothing.
  const QPointer<HeaderRowHighlightWatcher> watcher =
      new HeaderRowHighlightWatcher(*table, *window, [update] {
        update();
        // Once more when the selection and focus have settled.
        platform::DispatchQueue::main().async(update);
      });
  // Replacing the sink ends the previous watcher, so building the pipeline again leaves one in
  // place.
  m_highlightSink.emplace([watcher] { delete watcher.data(); });
}

void FileHistoryCommitListHeader::updateHighlight(QWidget* window) {
  QAbstractItemView* table = m_tableView;
  // focusWidget() still names the table while the window is inactive, so the window's activity is
  // tested as well.
  const bool highlighted = window && window->isActiveWindow() && table && window->focusWidget() == table &&
                           table->selectionModel() && table->model() &&
                           table->selectionModel()->isRowSelected(0, QModelIndex());
  m_model->setHighlighted(highlighted);
}

QWidget* FileHistoryCommitListHeader::viewForHeaderRow(int) {
  // By now the table is normally in its window, even if it was not when the list was set.
  if (isInWindow(m_tableView)) buildHighlightPipeline();
  // The list asks again whenever it fills its rows anew or the row comes
  // back into sight, having hidden the row it took: that one is handed back
  // rather than another left hidden beside it and refreshed with it.
  if (!m_view) m_view = new LocalChangesCellView(m_model);
  return m_view;
}

std::optional<Changeset> FileHistoryCommitListHeader::changesetForHeaderRow(int row) const {
  const std::shared_ptr<Keel2FileHistoryDocument> owner = document();
  const std::shared_ptr<RepositoryController> controller = owner ? owner->repositoryController() : nullptr;
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  // With no header row shown the range is empty, so even row 0 stands for no changeset.
  if (!repository || row < 0 || row >= m_numberOfHeaderRows) return std::nullopt;
  return Changeset::localCombined(repository);
}

}  // namespace vantry
