/*
 * Makes the outline's cell for each kind of row and tells a cell when it enters a window. Kinds
 * with content get a subclass, while dividers and spacers are plain base cells with a fixed look.
 * Each cell made through make() carries its kind's raw value as object name, which is how the
 * outline finds it again.
 */
#include "GitKit/historyview/inspector/CommitInspectorCell.h"

#include "GitKit/historyview/inspector/CommitInspectorCardCell.h"
#include "GitKit/historyview/inspector/CommitInspectorHeaderCell.h"
#include "GitKit/historyview/inspector/CommitInspectorMessageBodyCell.h"
#include "GitKit/historyview/inspector/CommitInspectorSubjectCell.h"
#include "GitKit/historyview/inspector/CommitInspectorTreeEntryCell.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QFrame>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;

namespace {

constexpr int kDividerMargin = 8;
constexpr int kSpacerHeight = 8;

CommitInspectorCell* divider(QWidget* parent) {
  auto* cell = new CommitInspectorCell(parent);
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(kDividerMargin, kDividerMargin, kDividerMargin, kDividerMargin);
  auto* line = new QFrame(cell);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  // The separator colour is painted as the frame's background, which a widget fills by itself only
  // with this flag set.
  line->setAutoFillBackground(true);
  // A changed copy has to be set back, as palette() gives read-only access.
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, platform::ui::SystemColors::color(platform::ui::SystemColor::separator));
  line->setPalette(palette);
  line->setFrameShadow(QFrame::Plain);
  layout->addWidget(line);
  return cell;
}

CommitInspectorCell* spacer(QWidget* parent) {
  auto* cell = new CommitInspectorCell(parent);
  // The fixed height is all a spacer consists of, as the base cell draws nothing.
  cell->setFixedHeight(kSpacerHeight);
  return cell;
}

CommitInspectorCell* makeCell(CIItem::CIItemType type, QWidget* parent) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // kind that has no cell.
  switch (type) {
    case CIItem::CIItemType::card:
      return new CommitInspectorCardCell(parent);
    case CIItem::CIItemType::subject:
      return new CommitInspectorSubjectCell(parent);
    case CIItem::CIItemType::body:
      return new CommitInspectorMessageBodyCell(parent);
    case CIItem::CIItemType::divider:
      return divider(parent);
    case CIItem::CIItemType::treeHeader:
      //: Header of the file tree of a commit in the commit inspector.
      return new CommitInspectorHeaderCell(L("commit-inspector.tree-header", "Files"), parent);
    case CIItem::CIItemType::treeEntry:
      return new CommitInspectorTreeEntryCell(parent);
    case CIItem::CIItemType::spacer:
      return spacer(parent);
    case CIItem::CIItemType::fileListRoot:
      //: Header of the changed files of the inspected commits.
      return new CommitInspectorHeaderCell(L("commit-inspector.file-list-header", "Changed Files"), parent);
  }
  // Reached only by a value outside the enum.
  return nullptr;
}

}  // namespace

CommitInspectorCell* CommitInspectorCell::make(CIItem::CIItemType type, QWidget* parent) {
  CommitInspectorCell* cell = makeCell(type, parent);
  cell->setObjectName(CIItem::rawValue(type));
  return cell;
}

CommitInspectorCell::CommitInspectorCell(QWidget* parent) : QWidget(parent) {}

void CommitInspectorCell::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events also come when a cell is hidden and shown again in the same window, which must not
  // count as a move. If the old window was destroyed, the QPointer is null and the next show
  // counts as one.
  if (m_window == window()) return;
  // Stored before the hook runs, so a show event for the same window during the hook does not run
  // it again.
  m_window = window();
  didMoveToWindow();
}

}  // namespace vantry
