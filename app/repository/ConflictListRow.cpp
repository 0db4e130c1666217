/*
 * Shows one conflicted file as a card: a header with the file's badge, and under it the board for
 * choosing sides. The list hands in record, selection and focus through setState(), and refresh()
 * passes them on to the child widgets, swapping the board and history button for the badge as the
 * record requires. Presses go the other way, to the model, which the row holds only weakly. The
 * row never edits its own record, so it looks different only once a changed one is handed back.
 */
#include "app/repository/ConflictListRow.h"

#include "app/repository/ConflictButtonBoard.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictRowHeader.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentController.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr int kHistorySymbolPixels = 20;

void openLink(const QUrl& link) {
  // Failures are the document controller's to show; the row stays as it is.
  platform::ui::DocumentController::shared().openDocument(link, true, [](auto*, bool, const auto&) {});
}

}  // namespace

ConflictListRow::ConflictListRow(std::shared_ptr<ConflictListModel> listModel,
                                 ConflictedFileSelectionState record, QWidget* parent)
    : QWidget(parent),
      m_listModel(listModel),
      m_record(record),
      m_repositoryURL(listModel ? listModel->repositoryURL() : std::nullopt),
      m_badge(new ResolvedFileBadge(resolvedState(record), {}, this)),
      m_board(new ConflictButtonBoard(listModel, record, this)) {
  setObjectName(QStringLiteral("ConflictCell-") + record.relativePath);
  setAccessibleName(QStringLiteral("ConflictCell-") + record.relativePath);
  setMinimumWidth(kMinimumWidth);
  setMaximumWidth(kMaximumWidth);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  // The card is painted kInset inside the widget, so twice that leaves another kInset between its
  // edge and the contents.
  column->setContentsMargins(2 * kInset, 2 * kInset, 2 * kInset, 2 * kInset);
  column->setSpacing(kSpacing);
  auto* top = new QHBoxLayout;
  // The folder is read once, at construction. Without one there is neither header nor history
  // button, which is why refresh() tests both pointers.
  if (m_repositoryURL) {
    m_header = new ConflictRowHeader(*m_repositoryURL, record, this);
    top->addWidget(m_header, 1);
    m_historyButton = new QToolButton(this);
    m_historyButton->setAutoRaise(true);
    m_historyButton->setToolTip(L("file-history.button-tooltip", "Show file history."));
    m_historyButton->setIconSize(QSize(kHistorySymbolPixels, kHistorySymbolPixels));
    connect(m_historyButton, &QToolButton::clicked, this, [this] {
      if (const std::optional<QUrl> link = fileHistoryLink(*m_repositoryURL, m_record.relativePath))
        openLink(*link);
    });
    top->addWidget(m_historyButton, 0, Qt::AlignTop);
  } else {
    // Takes the header's place so that the badge stays at the trailing edge.
    top->addStretch();
  }
  top->addWidget(m_badge, 0, Qt::AlignVCenter);
  m_badge->setAction([this] { undoResolution(); });
  column->addLayout(top);
  column->addWidget(m_board);
  refresh();
}

bool ConflictListRow::isSelected() const { return m_selection && *m_selection == m_record.relativePath; }

ResolvedFileBadge::ResolvedState ConflictListRow::resolvedState(const ConflictedFileSelectionState& record) {
  return ResolvedFileBadge::stateFor(record);
}

// The comparison has to come before the assignments, because isSelected() still answers from the
// old record and selection. When the selection moves from a.txt to b.txt, the row of c.txt gets
// false on both sides and isn't refreshed, though it still stores the new selection.
void ConflictListRow::setState(const ConflictedFileSelectionState& record,
                               const std::optional<QString>& selection, bool hasFocus) {
  // The list hands every row its state again on each change of the model;
  // only a row whose look changes is redrawn.
  const bool unchanged =
      record == m_record && hasFocus == m_hasFocus && (selection == record.relativePath) == isSelected();
  m_record = record;
  m_selection = selection;
  m_hasFocus = hasFocus;
  if (!unchanged) refresh();
}

// While the file's merge tool is open, a press on the badge goes to resolve(), which leads to the
// merge tool, and nothing is reverted. Otherwise the model is asked to revert and calls back only
// if the resolution needs the user's consent.
void ConflictListRow::undoResolution() {
  const std::shared_ptr<ConflictListModel> model = m_listModel.lock();
  if (m_record.isMergeToolOpen) {
    if (model) model->resolve(m_record);
    return;
  }
  if (!model) return;
  const QPointer<ConflictListRow> self(this);
  // The list may make its rows again while the question is open, or before
  // it is asked: the answer belongs to the file (the model checks that it
  // is still as asked), not to this row.
  const QPointer<QWidget> window(this->window());
  model->revert(m_record,
                [self, window](const ConflictedFileSelectionState& listed, std::function<void()> agreed) {
                  // A second press while this row's question is open ends here: its `agreed` is
                  // dropped, so it reverts nothing.
                  if (self && self->m_undoingMerge) return;
                  // If the row is gone, the window it was in at the press carries the question;
                  // with both gone nothing is asked and nothing reverted.
                  QWidget* const parent = self ? self->window() : window.data();
                  if (!parent) return;
                  if (self) self->m_undoingMerge = true;
                  platform::ui::Alert alert;
                  alert.style = platform::ui::Alert::Style::warning;
                  alert.messageText = L("Revert Changes", "Revert Changes");
                  // The warning describes the row as the model lists it now, which may differ from
                  // m_record at the press.
                  alert.informativeText = ResolvedFileBadge::revertWarning(resolvedState(listed));
                  // Return keeps the resolution: reverting discards it for good.
                  alert.buttons = {L("common.cancel", "Cancel"), L("Revert", "Revert")};
                  platform::ui::AlertPresenter::current().present(
                      alert, parent, [self, agreed = std::move(agreed)](int button) {
                        if (self) self->m_undoingMerge = false;
                        // Buttons count from 0 in the order given above, so 1 is Revert and any
                        // other answer keeps the resolution. This runs even when the row no longer
                        // exists.
                        if (button == 1) agreed();
                      });
                });
}

// A folder /work/repo and the path src/a.c give /work/repo/src/a.c.
std::optional<QUrl> ConflictListRow::fileHistoryLink(const QUrl& repositoryURL, const QString& relativePath) {
  const QString path = QDir(repositoryURL.toLocalFile()).filePath(relativePath);
  return historyLink(path, repositoryURL);
}

// Asks the model for its present folder, unlike the button, which uses the one stored at
// construction; does nothing once the model is gone.
void ConflictListRow::openFileHistory() {
  const std::shared_ptr<ConflictListModel> model = m_listModel.lock();
  const std::optional<QUrl> repository = model ? model->repositoryURL() : std::nullopt;
  if (!repository) return;
  if (const std::optional<QUrl> link = fileHistoryLink(*repository, m_record.relativePath)) openLink(*link);
}

void ConflictListRow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  connect(menu.addAction(L("file-history.file-context-menu-item", "Show File History")), &QAction::triggered,
          this, &ConflictListRow::openFileHistory);
  menu.exec(event->globalPos());
}

void ConflictListRow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The history symbol is a pixmap with its colour drawn in, so a new palette needs it made again.
  if (event->type() == QEvent::PaletteChange) refresh();
}

// Hidden children get the record too, so they are up to date when they next appear.
void ConflictListRow::refresh() {
  if (m_header) m_header->setState(m_record);
  const bool badge = showsBadge();
  m_badge->setVisible(badge);
  m_badge->setState(resolvedState(m_record));
  if (m_historyButton) {
    m_historyButton->setVisible(!badge);
    m_historyButton->setIcon(QIcon(
        conflictListSymbolPixmap(QStringLiteral("fossil.shell.fill"), kHistorySymbolPixels,
                                 SystemColors::color(SystemColor::secondaryLabel), devicePixelRatioF())));
  }
  m_board->setVisible(!badge);
  m_board->setState(m_record, isRowActive());
  update();
}

void ConflictListRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen 1 wide reaches half a unit to each side of its path. With an inset of 4 and a width of
  // 100, the card runs from 4.5 to 95.5 and its outline fills 4 to 5 and 95 to 96 exactly, instead
  // of blurring over two pixels.
  const QRectF card = QRectF(rect()).adjusted(kInset + 0.5, kInset + 0.5, -kInset - 0.5, -kInset - 0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
  // The thin material: the control background, a little see-through.
  QColor material = SystemColors::color(SystemColor::controlBackground);
  material.setAlphaF(0.7);
  painter.fillPath(shape, material);
  QColor outline = SystemColors::color(SystemColor::label);
  outline.setAlphaF(0.1);
  painter.strokePath(shape, QPen(outline, 1));
}

}  // namespace vantry
