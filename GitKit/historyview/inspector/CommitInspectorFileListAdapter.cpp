/*
 * Copies the folders and files of a FileListController into rows of its own, then answers,
 * measures and paints those rows for the commit inspector's outline. An applied filter result
 * rebuilds the rows first and reloads the outline after, since the outline's questions are
 * answered from the copy. Rows are new objects after a rebuild and the outline knows rows by
 * identity, so the selection is set again at the end of a reload. Selections run both ways between
 * outline and controller, and m_isShowingSelection keeps the adapter's own changes to the outline
 * from coming back as a user's choice.
 */
#include "GitKit/historyview/inspector/CommitInspectorFileListAdapter.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/PlaceholderView.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/filelist/ChangedFilePath.h"
#include "GitKit/historyview/filelist/DirectoryGroup.h"
#include "GitKit/historyview/filelist/FileListCell.h"
#include "GitKit/historyview/filelist/FileListController.h"
#include "GitKit/historyview/filelist/FileListFilterState.h"
#include "GitKit/historyview/filelist/FileListModel.h"
#include "GitKit/historyview/inspector/CommitInspectorFilterBar.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineModel.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"

#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace vantry {

using Row = CommitInspectorOutlineItem::FileListRow;

// One file of the copied list. Its two positions lead back to the model index when the outline
// reports a selection, so they hold only until the next rebuild.
struct CommitInspectorFileListAdapter::FileRow {
  AnyLiteDelta delta;
  int group = 0;  // the row's place in the controller's model
  int file = 0;
};

struct CommitInspectorFileListAdapter::GroupRow {
  QString name;
  std::vector<std::shared_ptr<const FileRow>> files;
  mutable std::optional<int> height;  // measured when first asked for
};

namespace {

// The level of the outline a row of the list sits on: the file-list root
// is a top-level row.
constexpr int kGroupLevel = 1;
constexpr int kFileLevel = 2;

// Level 1 gives 15 + 10 * 1 = 25 px for folders and level 2 gives 35 px for files.
constexpr int indentation(int level) {
  return CommitInspectorFileListAdapter::kIndentation +
         CommitInspectorFileListAdapter::kIndentationPerLevel * level;
}

// A folder row: its name in one line of bold text, with this room around
// it (px).
constexpr QMargins kDirectoryMargins(indentation(kGroupLevel), 4, 4, 2);

QFont directoryFont(const QWidget& outline) {
  QFont font = outline.font();
  font.setBold(true);
  return font;
}

// The 2000 px box only bounds the measurement; without a word-wrap flag a long name is not
// wrapped. A text 16 px high gives a row of 16 + 4 + 2 = 22 px.
int directoryHeight(const QFontMetrics& metrics, const QString& name) {
  // As a label measures its plain text.
  const QRect text = metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, DirectoryGroup::displayName(name));
  return text.height() + kDirectoryMargins.top() + kDirectoryMargins.bottom();
}

void drawDirectory(QPainter* painter, const QRect& row, const QWidget& outline, const QString& name) {
  QStyleOption label;
  label.initFrom(&outline);
  const QString text = DirectoryGroup::displayName(name);
  // A label's way with plain text: at the start of the text's own
  // direction, centred, no mnemonics.
  const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  // visualAlignment mirrors AlignLeft to the right edge for right-to-left text, and the forced
  // direction makes the text run its own way whatever the painter's layout direction is.
  const int alignment = int(QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignVCenter)) |
                        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  painter->save();
  painter->setFont(directoryFont(outline));
  outline.style()->drawItemText(painter, row.marginsRemoved(kDirectoryMargins), alignment, label.palette,
                                outline.isEnabled(), text, QPalette::WindowText);
  painter->restore();
}

}  // namespace

CommitInspectorFileListAdapter::CommitInspectorFileListAdapter(
    CommitInspectorOutlineView* outline, std::shared_ptr<CIItem> rootItem,
    std::shared_ptr<FileListFilterState> filterState)
    : m_outline(outline),
      m_root(std::move(rootItem)),
      m_filterState(filterState ? std::move(filterState) : std::make_shared<FileListFilterState>()),
      m_controller(new FileListController(m_filterState.get(), this)),
      m_fileCell(new FileListCell(
          [this](const QModelIndex&) { return m_drawnFile ? std::optional(*m_drawnFile) : std::nullopt; },
          this)),
      m_placeholder(std::make_shared<PlaceholderRow>()) {
  connect(m_controller, &FileListController::filterResultApplied, this, [this] {
    rebuildRows();
    reloadOutline();
  });
  connect(m_controller->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CommitInspectorFileListAdapter::showControllerSelection);
  connect(m_controller, &FileListController::scrollToRequested, this, [this](const QModelIndex& index) {
    const FileRow* row = fileRow(index);
    if (!row || !m_outline) return;
    // The outline matches rows by object identity, so the item is built from the stored
    // shared_ptr, not from the FileRow pointer.
    const auto& files = m_groups[size_t(row->group)]->files;
    const QModelIndex shown = m_outline->outlineModel()->indexOf(item(files[size_t(row->file)]));
    if (shown.isValid()) m_outline->scrollTo(shown);
  });
}

CommitInspectorFileListAdapter::~CommitInspectorFileListAdapter() = default;

void CommitInspectorFileListAdapter::registerShared() {
  CommitInspectorFileListFactory::setShared(
      {[](QWidget* parent) -> QWidget* { return new CommitInspectorFilterBar(parent); },
       [](CommitInspectorOutlineView* outline, std::shared_ptr<CIItem> rootItem, QWidget* filterBar) {
         auto* bar = qobject_cast<CommitInspectorFilterBar*>(filterBar);
         return std::unique_ptr<CommitInspectorFileList>(std::make_unique<CommitInspectorFileListAdapter>(
             outline, std::move(rootItem), bar ? bar->state() : nullptr));
       }});
}

// Numbers folders and files in the model's order, so a FileRow's pair is its place both in
// m_groups and in the model: the third file of the first folder has group 0 and file 2. While the
// model shows its placeholder, m_groups stays empty.
void CommitInspectorFileListAdapter::rebuildRows() {
  m_groups.clear();
  const FileListModel* model = m_controller->model();
  if (model->isShowingPlaceholder()) return;
  int groupIndex = 0;
  for (const DirectoryGroup& group : model->groups()) {
    auto row = std::make_shared<GroupRow>();
    row->name = group.name;
    int fileIndex = 0;
    for (const AnyLiteDelta& file : group.files)
      row->files.push_back(std::make_shared<FileRow>(FileRow{file, groupIndex, fileIndex++}));
    m_groups.push_back(std::move(row));
    ++groupIndex;
  }
}

// The font is checked before the reload, so that heights asked for from then on come from the
// current font. The root is expanded before the selection is shown, so that the rows to select can
// be found.
void CommitInspectorFileListAdapter::reloadOutline() {
  m_fileHeights.clear();
  if (!m_outline) return;
  checkDirectoryFont();
  // Only the list's own rows: the inspector's cells above them stay as
  // they are. Rows leaving the outline must not read as the user
  // deselecting them; the selection is shown again below.
  m_isShowingSelection = true;
  m_outline->reloadItem(CommitInspectorOutlineItem(m_root));
  m_isShowingSelection = false;
  m_outline->expandItem(CommitInspectorOutlineItem(m_root), true);
  showControllerSelection();
}

// Heights are cached twice, by name and in each row, and a new font must clear both; the metrics
// are made anew with it. Callers check m_outline first, as it is dereferenced here.
void CommitInspectorFileListAdapter::checkDirectoryFont() {
  const QFont font = directoryFont(*m_outline);
  if (m_directoryFont == font) return;
  m_directoryFont = font;
  m_directoryMetrics.emplace(font);
  m_directoryHeights.clear();
  for (const std::shared_ptr<const GroupRow>& group : m_groups) group->height.reset();
}

// The file pointer is taken from the row's own delta, and the item's shared ownership of the row
// keeps it valid even after m_groups is rebuilt.
CommitInspectorOutlineItem CommitInspectorFileListAdapter::item(
    const std::shared_ptr<const FileRow>& row) const {
  return CommitInspectorOutlineItem(row, Row::file, &detail::liteDeltaOf(row->delta));
}

// Finds the copied row for a model index; null for anything but a file and for an index beyond the
// copy. The bounds are checked because the copy is renewed only when filterResultApplied arrives,
// not with each change of the model.
const CommitInspectorFileListAdapter::FileRow* CommitInspectorFileListAdapter::fileRow(
    const QModelIndex& index) const {
  if (m_controller->model()->kind(index) != FileListModel::ItemKind::file) return nullptr;
  const int group = index.parent().row();
  if (group < 0 || size_t(group) >= m_groups.size()) return nullptr;
  const auto& files = m_groups[size_t(group)]->files;
  return index.row() < int(files.size()) ? files[size_t(index.row())].get() : nullptr;
}

// None means the row is not the list's, which differs from 0: a file or placeholder row is the
// list's and has no children.
std::optional<int> CommitInspectorFileListAdapter::numberOfChildren(const CommitInspectorOutlineItem& item) {
  if (item.inspectorItem() == m_root)
    return m_controller->model()->isShowingPlaceholder() ? 1 : int(m_groups.size());
  if (!item.fileListRow()) return std::nullopt;
  if (*item.fileListRow() != Row::directoryGroup) return 0;
  return int(std::static_pointer_cast<const GroupRow>(item.fileListObject())->files.size());
}

std::optional<CommitInspectorOutlineItem> CommitInspectorFileListAdapter::child(
    int index, const CommitInspectorOutlineItem& item) {
  // For folders and files the index must be below numberOfChildren() of the same item, as at()
  // throws std::out_of_range beyond it. The placeholder is one object for the adapter's life, so
  // its row keeps its identity across reloads.
  if (item.inspectorItem() == m_root) {
    if (m_controller->model()->isShowingPlaceholder())
      return CommitInspectorOutlineItem(m_placeholder, Row::placeholder, nullptr);
    return CommitInspectorOutlineItem(m_groups.at(size_t(index)), Row::directoryGroup, nullptr);
  }
  if (item.fileListRow() == Row::directoryGroup)
    return this->item(
        std::static_pointer_cast<const GroupRow>(item.fileListObject())->files.at(size_t(index)));
  return std::nullopt;
}

std::optional<bool> CommitInspectorFileListAdapter::isItemExpandable(const CommitInspectorOutlineItem& item) {
  if (item.inspectorItem() == m_root) return true;
  if (!item.fileListRow()) return std::nullopt;
  return item.fileListRow() == Row::directoryGroup;
}

QWidget* CommitInspectorFileListAdapter::viewForItem(const CommitInspectorOutlineItem& item,
                                                     QWidget* parent) {
  if (item.fileListRow() != Row::placeholder) return nullptr;
  auto* placeholder = new PlaceholderView({QStringLiteral("doc"), FileListModel::placeholderText()}, parent);
  placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
  return placeholder;
}

// A folder's height is looked up in the row, then by name, and measured only when both fail. If a
// filter hides the folder src and brings it back in the same font, its new GroupRow has no height,
// but the name is still in m_directoryHeights and nothing is measured.
std::optional<int> CommitInspectorFileListAdapter::heightOfDrawnItem(const CommitInspectorOutlineItem& item) {
  if (!m_outline) return std::nullopt;
  if (item.fileListRow() == Row::directoryGroup) {
    const GroupRow& group = *std::static_pointer_cast<const GroupRow>(item.fileListObject());
    if (!group.height) {
      if (!m_directoryMetrics) checkDirectoryFont();
      const auto known = m_directoryHeights.constFind(group.name);
      group.height =
          known != m_directoryHeights.constEnd()
              ? *known
              : *m_directoryHeights.insert(group.name, directoryHeight(*m_directoryMetrics, group.name));
    }
    return group.height;
  }
  const LiteDelta* file = item.file();
  if (!file) return std::nullopt;
  // One height serves all files of a type: 500 files of the same type call FileListCell::height
  // once between reloads.
  const auto known = m_fileHeights.find(file->type);
  if (known != m_fileHeights.end()) return known->second;
  return m_fileHeights[file->type] = FileListCell::height(file->type);
}

void CommitInspectorFileListAdapter::drawItem(const CommitInspectorOutlineItem& item, QPainter* painter,
                                              const QStyleOptionViewItem& row) {
  if (!m_outline) return;
  if (item.fileListRow() == Row::directoryGroup) {
    drawDirectory(painter, row.rect, *m_outline,
                  std::static_pointer_cast<const GroupRow>(item.fileListObject())->name);
    return;
  }
  if (!item.file()) return;
  // The cell's own look: the outline's state, without its background; the
  // row's highlight is drawn under it.
  QStyleOptionViewItem option;
  option.initFrom(m_outline);
  option.widget = m_outline;
  option.rect = row.rect.adjusted(indentation(kFileLevel), 0, 0, 0);
  option.state &= ~QStyle::State_Selected;
  if (row.state & QStyle::State_Selected) option.state |= QStyle::State_Selected;
  option.backgroundBrush = Qt::NoBrush;
  painter->save();
  painter->setClipRect(option.rect, Qt::IntersectClip);
  // The cell is painted with an invalid index and asks the constructor's callback for its file, so
  // the pointer must be set for exactly this call. The item holds the row, which keeps the address
  // valid after the temporary shared_ptr is gone.
  m_drawnFile = &std::static_pointer_cast<const FileRow>(item.fileListObject())->delta;
  m_fileCell->paint(painter, option, QModelIndex());
  m_drawnFile = nullptr;
  painter->restore();
}

std::optional<QString> CommitInspectorFileListAdapter::textOfDrawnItem(
    const CommitInspectorOutlineItem& item) {
  if (item.fileListRow() == Row::directoryGroup)
    return DirectoryGroup::displayName(std::static_pointer_cast<const GroupRow>(item.fileListObject())->name);
  if (const LiteDelta* file = item.file()) return changedFilePath::fileName(file->displayPath());
  return std::nullopt;
}

// Translates the outline's rows into model indexes and replaces the controller's selection with
// them. Folders and inspector rows are skipped, so a selection without files clears the
// controller's.
void CommitInspectorFileListAdapter::selectionDidChange(
    const std::vector<CommitInspectorOutlineItem>& selected) {
  if (m_isShowingSelection) return;
  const FileListModel* model = m_controller->model();
  QItemSelection files;
  for (const CommitInspectorOutlineItem& item : selected) {
    if (item.fileListRow() != Row::file) continue;
    const auto row = std::static_pointer_cast<const FileRow>(item.fileListObject());
    const QModelIndex index = model->index(row->file, 0, model->groupIndex(size_t(row->group)));
    if (index.isValid()) files.select(index, index);
  }
  m_controller->selectionModel()->select(files, QItemSelectionModel::ClearAndSelect);
}

void CommitInspectorFileListAdapter::showControllerSelection() {
  if (!m_outline) return;
  QList<int> rows;
  for (const QModelIndex& index : m_controller->selectionModel()->selectedIndexes()) {
    const FileRow* row = fileRow(index);
    if (!row) continue;
    const int shown = m_outline->rowForItem(item(m_groups[size_t(row->group)]->files[size_t(row->file)]));
    if (shown >= 0) rows.append(shown);
  }
  m_isShowingSelection = true;
  m_outline->selectRows(rows, false);
  m_isShowingSelection = false;
}

void CommitInspectorFileListAdapter::setAnimationsEnabled(bool enabled) {
  m_controller->setAnimationsEnabled(enabled);
}

void CommitInspectorFileListAdapter::setRepositoryController(
    std::shared_ptr<RepositoryController> controller) {
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  m_repositoryRoot = repository ? std::optional(repository->workdirPath()) : std::nullopt;
  m_fileCell->setRepositoryRoot(m_repositoryRoot);
  // The selection the list follows is the outline's window's: the
  // document's, or a sheet's of its own.
  ChangesetContext* context = m_outline ? changesetContext(m_outline.data()) : nullptr;
  // The delegate's context comes with shared ownership and is used when the outline gives the same
  // one or none. A context found only through the outline is wrapped in a shared_ptr that owns
  // nothing, so it must outlive its use by the controller.
  std::shared_ptr<ChangesetContext> shared =
      controller ? std::dynamic_pointer_cast<ChangesetContext>(controller->delegate()) : nullptr;
  // A sheet that is its own context outlives the inspector inside it.
  if (context && shared.get() != context)
    shared = std::shared_ptr<ChangesetContext>(std::shared_ptr<ChangesetContext>(), context);
  // shared_ptr compares addresses, so a fresh non-owning pointer to the current context counts as
  // equal and the context is not set again.
  if (shared != m_controller->changesetContext()) m_controller->setChangesetContext(std::move(shared));
}

// The name cache is emptied before the files go in, so folders that left the list do not pile up
// in it and heights measured from here on are kept.
void CommitInspectorFileListAdapter::setUnfilteredFileRepresentations(std::vector<DeltaLite> files) {
  m_directoryHeights.clear();
  m_controller->setUnfilteredFileRepresentations(std::vector<AnyLiteDelta>(files.begin(), files.end()));
}

void CommitInspectorFileListAdapter::observeSelectedPaths() { m_controller->observeSelectedPaths(); }

void CommitInspectorFileListAdapter::updateAvailableExtensions() {
  m_controller->updateAvailableExtensions();
}

void CommitInspectorFileListAdapter::selectRows(const QStringList& paths) {
  if (paths.isEmpty())
    m_controller->selectRows();
  else
    m_controller->selectRows(paths);
  // The controller's selection may not have changed while the outline's
  // was lost to a reload.
  showControllerSelection();
}

}  // namespace vantry
