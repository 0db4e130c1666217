/*
 * Checks how a file row is laid out, described, outlined and drawn. The cell's layout is a
 * function of a model and a row rectangle, so its parts, texts and tooltips are compared without
 * painting. The delegate builds that model from an index, through a callback that finds the file,
 * and from the repository root set on it. The row outline follows both the open menu and the
 * selection, and the icon is painted into an image whose pixels are read back.
 */
#include "GitKit/document/FileIconImage.h"
#include "GitKit/historyview/filelist/FileListCell.h"
#include "GitKit/historyview/filelist/FileListIconView.h"
#include "GitKit/historyview/filelist/FileRowView.h"

#include <gtest/gtest.h>

#include "UtilityKit/controls/TableRowView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

using namespace vantry;
using namespace Qt::StringLiterals;

namespace {

// Takes the new path first, while DeltaLite takes the old file first. A missing path leaves that
// side without a file, as for a deletion, which has just an old one.
AnyLiteDelta delta(DeltaType type, std::optional<QString> newPath, std::optional<QString> oldPath = {}) {
  std::optional<File> oldFile;
  std::optional<File> newFile;
  if (oldPath) oldFile = File::withPath(*oldPath);
  if (newPath) newFile = File::withPath(*newPath);
  return DeltaLite(oldFile, newFile, type);
}

FileListCell::Model cell(std::optional<QString> root, std::optional<AnyLiteDelta> file) {
  FileListCell::Model model;
  model.repoURL = std::move(root);
  model.delta = std::move(file);
  return model;
}

// Wide enough that the short names in the table below are not cut.
const QRectF kRow(0, 0, 400, 26);

}  // namespace

TEST(FileListCell, PartsOfACell) {
  struct Case {
    const char* name;
    FileListCell::Model model;
    bool icon;
    QString nameText;
    bool symbol;
    double gap;  // between the name and the symbol
    QString oldName, oldPath;
  };
  // Without a root there is neither icon nor name, yet an added file keeps its symbol. A modified
  // file has no symbol and no gap, whereas a row without a file has no symbol but keeps the gap. A
  // deleted file takes its name from the old path: old/a.txt shows a.txt.
  const std::vector<Case> cases = {
      {"not in a window yet", cell(std::nullopt, delta(DeltaType::added, u"a/b.txt"_s)), false, u""_s, true,
       FileListCell::kSymbolGap, u""_s, u""_s},
      {"the root itself without a file", cell(u"/r"_s, std::nullopt), true, u"r"_s, false,
       FileListCell::kSymbolGap, u""_s, u""_s},
      {"modified: no gap", cell(u"/r"_s, delta(DeltaType::modified, u"a/b.txt"_s)), true, u"b.txt"_s, false,
       0, u""_s, u""_s},
      {"added: a gap", cell(u"/r"_s, delta(DeltaType::added, u"b.txt"_s)), true, u"b.txt"_s, true,
       FileListCell::kSymbolGap, u""_s, u""_s},
      {"renamed", cell(u"/r"_s, delta(DeltaType::renamed, u"new/a.txt"_s, u"old/a.txt"_s)), true, u"a.txt"_s,
       true, FileListCell::kSymbolGap, u"a.txt"_s, u"old/a.txt"_s},
      {"copied", cell(u"/r"_s, delta(DeltaType::copied, u"b.txt"_s, u"x/a.txt"_s)), true, u"b.txt"_s, true,
       FileListCell::kSymbolGap, u"a.txt"_s, u"x/a.txt"_s},
      {"deleted shows no old name", cell(u"/r"_s, delta(DeltaType::deleted, std::nullopt, u"old/a.txt"_s)),
       true, u"a.txt"_s, true, FileListCell::kSymbolGap, u""_s, u""_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileListCell::Layout parts = FileListCell::layout(c.model, kRow);
    EXPECT_EQ(parts.icon.has_value(), c.icon);
    EXPECT_EQ(parts.nameText, c.nameText);
    EXPECT_EQ(!parts.symbol.isEmpty(), c.symbol);
    // The symbol's rectangle has a position even when it is empty, so the gap can be measured in
    // every case.
    EXPECT_DOUBLE_EQ(parts.symbol.left() - parts.name.right(), c.gap);
    EXPECT_EQ(parts.oldName.has_value(), !c.oldName.isEmpty());
    EXPECT_EQ(parts.oldNameText, c.oldName);
    EXPECT_EQ(parts.oldPath, c.oldPath);
    if (parts.icon) {
      EXPECT_EQ(parts.name.left(), parts.icon->right() + FileListCell::kIconGap);
    }
  }
}

TEST(FileListCell, TheOldNameGivesWayFirstAndHasTheOldPathAsTooltip) {
  const FileListCell::Model model =
      cell(u"/r"_s, delta(DeltaType::renamed, u"new/a-long-file-name.txt"_s, u"old/another-long-name.txt"_s));
  const FileListCell::Layout wide = FileListCell::layout(model, kRow);
  ASSERT_TRUE(wide.oldName);
  // The points come from a layout of the same model and row, so each one falls in the part it is
  // meant to hit.
  EXPECT_EQ(FileListCell::toolTip(model, kRow, wide.oldName->center()), u"old/another-long-name.txt"_s);
  EXPECT_EQ(FileListCell::toolTip(model, kRow, wide.symbol.center()), u"Renamed"_s);
  EXPECT_EQ(FileListCell::toolTip(model, kRow, wide.name.center()), QString());

  const double nameWidth =
      QFontMetricsF(FileListCell::nameFont()).horizontalAdvance(u"a-long-file-name.txt"_s);
  // Ends the row 20 beyond the left edge of the old name. The name before it still fits in full,
  // so the old name has to be shortened to those 20.
  const QRectF narrow(0, 0, wide.oldName->left() + 20, 26);
  const FileListCell::Layout squeezed = FileListCell::layout(model, narrow);
  EXPECT_EQ(squeezed.nameText, u"a-long-file-name.txt"_s);
  EXPECT_DOUBLE_EQ(squeezed.name.width(), nameWidth);
  ASSERT_TRUE(squeezed.oldName);
  EXPECT_LE(squeezed.oldName->width(), 20.0 + 1e-9);
  EXPECT_NE(squeezed.oldNameText, u"another-long-name.txt"_s);

  // At 80 there is no room for the old name: its part remains with zero width, and now the name
  // itself is cut and gets an ellipsis.
  const FileListCell::Layout tiny = FileListCell::layout(model, QRectF(0, 0, 80, 26));
  EXPECT_EQ(tiny.oldName->width(), 0.0);
  EXPECT_LT(tiny.name.width(), nameWidth);
  EXPECT_TRUE(tiny.nameText.contains(QChar(0x2026)));
}

TEST(FileListCell, RowModelFollowsTheRowsFileAndTheRepository) {
  QStandardItemModel items;
  items.appendRow(new QStandardItem(u"x"_s));
  FileListCell delegate([](const QModelIndex& index) -> std::optional<AnyLiteDelta> {
    if (index.row() == 0) return delta(DeltaType::added, u"src/x.cpp"_s);
    return std::nullopt;
  });
  QStyleOptionViewItem option;
  // The callback already supplies a file, but its path is relative, so there is no full path until
  // the root is set. Afterwards /repo and src/x.cpp join to /repo/src/x.cpp.
  EXPECT_EQ(delegate.model(items.index(0, 0), option).fileURL(), std::nullopt);
  delegate.setRepositoryRoot(u"/repo"_s);
  const FileListCell::Model model = delegate.model(items.index(0, 0), option);
  EXPECT_EQ(model.fileURL(), u"/repo/src/x.cpp"_s);
  EXPECT_FALSE(model.isHighlighted);
  EXPECT_FALSE(FileIconImage::icon(u"/repo"_s, u"src/x.cpp"_s).isNull());
  // A path that climbs out of the root still gets an icon instead of a null one.
  EXPECT_FALSE(FileIconImage::icon(u"/repo"_s, u"../../etc/passwd"_s).isNull());
}

TEST(FileRowView, OutlinesTheUnselectedFileRowWhoseMenuIsOpen) {
  QStandardItemModel items;
  auto* folder = new QStandardItem(u"dir"_s);
  folder->appendRow(new QStandardItem(u"a.txt"_s));
  folder->appendRow(new QStandardItem(u"b.txt"_s));
  items.appendRow(folder);
  QTreeView view;
  view.setModel(&items);
  view.expandAll();
  view.resize(300, 200);
  view.show();
  // The callback decides which rows are files: here those with a parent, so the top-level folder
  // is refused.
  FileRowView rows(&view, [](const QModelIndex& index) { return index.parent().isValid(); });
  const QModelIndex a = items.index(0, 0, items.index(0, 0));
  const QModelIndex b = items.index(1, 0, items.index(0, 0));
  view.selectionModel()->select(b, QItemSelectionModel::ClearAndSelect);

  rows.menuWillOpen(items.index(0, 0));  // a folder row
  EXPECT_FALSE(rows.isPresentingMenu());

  rows.menuWillOpen(a);
  EXPECT_TRUE(rows.showsOutline());
  EXPECT_TRUE(rows.outline()->indicator()->isVisibleTo(view.viewport()));
  // Selecting the row hides the outline without ending the menu's state, so moving the selection
  // away while the menu is open brings the outline back.
  view.selectionModel()->select(a, QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(rows.isPresentingMenu());
  EXPECT_FALSE(rows.showsOutline());
  view.selectionModel()->select(b, QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(rows.showsOutline());
  rows.menuDidClose();
  EXPECT_FALSE(rows.isPresentingMenu());
  EXPECT_FALSE(rows.showsOutline());
  EXPECT_FALSE(rows.outline()->indicator()->isVisibleTo(view.viewport()));

  rows.menuWillOpen(b);  // selected: no outline
  EXPECT_FALSE(rows.showsOutline());
}

TEST(FileListIconView, DrawsTheIconOverAFaintShadow) {
  // A white icon keeps the dark shadow distinguishable from the icon's own pixels.
  QPixmap white(16, 16);
  white.fill(Qt::white);
  const QIcon icon(white);
  // The icon covers pixels 4 to 19 of 24, leaving a transparent margin of 4 on each side for the
  // shadow.
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter lives in its own block, so painting has ended before the pixels are read.
    QPainter painter(&image);
    FileListIconView::paint(painter, QRectF(4, 4, 16, 16), icon);
  }
  EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::white));
  // Half a point beyond the edge: dark and faint.
  const QColor halo = image.pixelColor(3, 12);
  EXPECT_GT(halo.alpha(), 0);
  EXPECT_LT(halo.alpha(), 128);
  EXPECT_EQ(halo.red(), 0);
  // The centre of pixel 1 lies 2.5 from the icon's edge at 4, beyond the reach of the shadow.
  EXPECT_EQ(image.pixelColor(1, 12).alpha(), 0);
}
