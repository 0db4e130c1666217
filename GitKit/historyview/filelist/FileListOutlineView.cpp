/*
 * Shows the changed-files model as a tree whose rows are painted, sized and given tooltips
 * according to the kind the model reports. The view takes both its model and its selection model
 * from the controller, so a selection made on either side is the same selection. A nested delegate
 * asks each index for its kind and passes it on to the file cell, a hidden placeholder widget or
 * the default style. Model signals then keep folders open, and a controller signal asks for
 * scrolling.
 */
#include "GitKit/historyview/filelist/FileListOutlineView.h"

#include "GitKit/document/PlaceholderView.h"
#include "GitKit/historyview/filelist/FileListCell.h"
#include "GitKit/historyview/filelist/FileListController.h"
#include "GitKit/historyview/filelist/FileListModel.h"
#include "GitKit/historyview/filelist/FileRowView.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vantry {

// Hands each kind of row to its painter: files to the cell, the placeholder
// to one placeholder view made on first use, folders to the style.
class FileListOutlineView::ItemDelegate : public QStyledItemDelegate {
 public:
  ItemDelegate(FileListCell* cell, QWidget* parent)
      : QStyledItemDelegate(parent), m_cell(cell), m_owner(parent) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    switch (kindOf(index)) {
      case FileListModel::ItemKind::file:
        m_cell->paint(painter, option, index);
        return;
      case FileListModel::ItemKind::placeholder:
        paintPlaceholder(painter, option);
        return;
      case FileListModel::ItemKind::group: {
        // The option is const, so a copy is changed: without the selected state a folder never
        // draws as a selected row.
        QStyleOptionViewItem group = option;
        group.state &= ~QStyle::State_Selected;
        group.font.setBold(true);
        QStyledItemDelegate::paint(painter, group, index);
        return;
      }
    }
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    switch (kindOf(index)) {
      case FileListModel::ItemKind::file:
        return m_cell->sizeHint(option, index);
      case FileListModel::ItemKind::placeholder:
        return placeholder()->sizeHint();
      case FileListModel::ItemKind::group:
        break;
    }
    return QStyledItemDelegate::sizeHint(option, index);
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (kindOf(index) == FileListModel::ItemKind::file) return m_cell->helpEvent(event, view, option, index);
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }

 private:
  // An index without the role gives 0, which is the group kind, so it falls through to the plain
  // style.
  static FileListModel::ItemKind kindOf(const QModelIndex& index) {
    return FileListModel::ItemKind(index.data(FileListModel::itemKindRole).toInt());
  }

  // Both sizing and painting may come first, and both are const, hence the creation on demand into
  // a mutable field.
  PlaceholderView* placeholder() const {
    if (!m_placeholder) {
      m_placeholder = new PlaceholderView({QStringLiteral("doc"), FileListModel::placeholderText()}, m_owner);
      m_placeholder->hide();
    }
    return m_placeholder;
  }

  void paintPlaceholder(QPainter* painter, const QStyleOptionViewItem& option) const {
    PlaceholderView* view = placeholder();
    view->resize(option.rect.size());
    painter->save();
    painter->translate(option.rect.topLeft());
    // Drawing only the children leaves out the widget's own background, so what is already painted
    // in the row stays visible. The resize above must come first, as the content is laid out for
    // the row's size.
    view->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
  }

  FileListCell* m_cell;
  QWidget* m_owner;
  mutable PlaceholderView* m_placeholder = nullptr;  // a hidden child of the view
};

FileListOutlineView::FileListOutlineView(FileListController* controller, QWidget* parent)
    : OverscrollTreeView(parent), m_controller(controller) {
  FileListModel* model = controller->model();
  // The cell receives a copy of the delta, since the model's pointer leads into a vector that
  // later updates rearrange.
  m_cell = new FileListCell(
      [model](const QModelIndex& index) -> std::optional<AnyLiteDelta> {
        if (const AnyLiteDelta* file = model->file(index)) return *file;
        return std::nullopt;
      },
      this);
  setModel(model);
  // This must follow setModel, which installs a new selection model of its own.
  setSelectionModel(controller->selectionModel());
  setItemDelegate(new ItemDelegate(m_cell, this));
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformRowHeights(false);
  setAnimated(false);
  m_rowView = new FileRowView(this, [model](const QModelIndex& index) {
    return model->kind(index) == FileListModel::ItemKind::file;
  });

  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& under, int first, int last) {
            // Only folders need expanding; files arriving under a folder have a valid parent and
            // are skipped.
            if (under.isValid()) return;
            for (int row = first; row <= last; ++row) expand(this->model()->index(row, 0));
          });
  connect(model, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
  connect(controller, &FileListController::scrollToRequested, this,
          [this](const QModelIndex& index) { scrollTo(index); });
  // The connections report later changes only, so folders already in the model are opened here.
  expandAll();
}

}  // namespace vantry
