/*
 * Shows one history row by combining two places it paints itself, the graph strip and the avatar,
 * with child widgets for the commit's text and the mark. The controller has to be set before the
 * row item, since without it an item is only stored. Setting an item fills the model and the strip
 * but leaves the avatar alone; updateImageView changes that and reads the stored item when it is
 * given no commit. Selection takes a separate path, through a queued update that passes the
 * highlight to the model and then to the strip.
 */
#include "GitKit/historyview/rows/CommitCellView.h"

#include "GitCore/history/CommitRowItem.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/avatars/AvatarImage.h"
#include "GitKit/historyview/avatars/AvatarPainting.h"
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"
#include "GitKit/historyview/graph/CommitTracksStrip.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/rows/CommitViewModel.h"
#include "UtilityKit/KitColors.h"
#include "UtilityKit/ViewLookup.h"
#include "platform/ui/appearance/Icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace vantry {

// The avatar's square in the row's line, centred in the height the line
// gives it as a widget of that fixed size would be.
class CommitCellView::AvatarPlace final : public QLayoutItem {
 public:
  // Reported through isEmpty, so that the layout gives the place no room while the mark stands in
  // for the avatar. A change needs the layout invalidated.
  bool visible = true;

  QSize sizeHint() const override { return {kAvatarSide, kAvatarSide}; }
  QSize minimumSize() const override { return sizeHint(); }
  QSize maximumSize() const override { return sizeHint(); }
  Qt::Orientations expandingDirections() const override { return {}; }
  void setGeometry(const QRect& rect) override {
    const QSize side = sizeHint().boundedTo(rect.size());
    m_rect = QRect(
        QPoint(rect.x() + (rect.width() - side.width()) / 2, rect.y() + (rect.height() - side.height()) / 2),
        side);
  }
  QRect geometry() const override { return m_rect; }
  bool isEmpty() const override { return !visible; }

 private:
  QRect m_rect;
};

// The avatar comes after its place in the initialisation order because its callback reads that
// place. The callback repaints just the avatar's square, and nothing while the mark is shown, as
// the rectangle is empty then.
CommitCellView::CommitCellView(QWidget* parent)
    : QWidget(parent),
      m_model(new CommitViewModel(this)),
      m_tracksStrip(new CommitTracksStrip(this)),
      m_avatarPlace(new AvatarPlace),
      m_avatar(new AvatarImage([this] { update(avatarRect()); }, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 8, 0);
  layout->setSpacing(6);
  layout->addItem(m_tracksStrip);
  layout->addItem(m_avatarPlace);
}

void CommitCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout has placed the row for the new width already: it places it
  // again now, rather than a paint later.
  const int bound = int(width() * kMaximumGraphShare);
  // The bound is a whole number, so small changes of width often leave it as it was: 700 and 701
  // both give 233. The row is placed a second time only when it differs.
  if (bound == m_tracksStrip->widthBound()) return;
  m_tracksStrip->setWidthBound(bound);
  layout()->activate();
}

QRect CommitCellView::avatarRect() const {
  return m_avatarPlace->visible ? m_avatarPlace->geometry() : QRect();
}

bool CommitCellView::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QRect avatar = avatarRect();
  if (!avatar.contains(help->pos())) return QWidget::event(event);
  if (const QString text = m_avatar->toolTipText(); !text.isEmpty()) {
    QToolTip::showText(help->globalPos(), text, this, avatar);
  } else {
    // An avatar without text also takes down a tooltip still showing from elsewhere. The ignored
    // event goes on to the parent widget.
    QToolTip::hideText();
    event->ignore();
  }
  return true;
}

void CommitCellView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  m_tracksStrip->paint(painter, event->rect());
  if (const QRect avatar = avatarRect(); avatar.intersects(event->rect()))
    m_avatar->paint(painter, QRectF(avatar), avatarLabelColour(*this));
}

// isHidden tells whether the mark itself was hidden, so the answer holds even while the cell is
// not on screen, where isVisible would be false.
bool CommitCellView::showsCommitAMark() const { return m_markView && !m_markView->isHidden(); }

void CommitCellView::setRepositoryController(std::weak_ptr<RepositoryController> controller) {
  m_repositoryController = std::move(controller);
  if (m_commitView) m_commitView->setRepositoryController(m_repositoryController);
}

void CommitCellView::setCommitRowItem(std::shared_ptr<CommitRowItem> item) {
  // Stored before the checks, so updateImageView already reads the new item even when the labels
  // and the strip keep showing the old one.
  m_commitRowItem = std::move(item);
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  if (!controller || !m_commitRowItem || !controller->repository()) return;
  // The row carries its commit; a placeholder row has none to show.
  const std::optional<Commit>& commit = m_commitRowItem->commit();
  if (!commit) return;
  m_model->setCommit(commit, m_commitRowItem->aheadBehindStatus());
  // Made once the model holds the row, a new view fills its labels once.
  if (!m_commitView && controller->conflictStatus() && controller->referenceManager()) {
    m_commitView = new CommitView(m_model, m_repositoryController, true, this);
    layout()->addWidget(m_commitView);
  }
  m_tracksStrip->setCommitRowItem(m_commitRowItem);
}

void CommitCellView::updateImageView(std::optional<Commit> commit) {
  if (!commit) {
    const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
    if (!controller || !m_commitRowItem || !controller->repository()) return;
    commit = m_commitRowItem->commit();
    if (!commit) return;
  }
  bool marksCommit = false;
  // The document is looked up only while the window is marking a first changeset. Its kind is
  // checked before its commit is read, and commits are compared by id, so separate copies of the
  // same commit match.
  if (const ChangesetContext* context = changesetContext(this); context && context->marksFirstChangeset()) {
    const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
    const std::optional<Changeset> first = document ? document->firstChangeset() : std::nullopt;
    marksCommit = first && first->isCommitOrStash() && first->commit()->oid() == commit->oid();
  }
  if (marksCommit) {
    // Forgetting the picture's info also keeps the check for an unchanged commit below from
    // matching later, so the avatar is asked for again when it comes back.
    m_avatar->setInfo(nullptr);
    m_avatarPlace->visible = false;
    layout()->invalidate();
    update();
    // Made for the one row that shows it, in the avatar's place.
    if (!m_markView) {
      m_markView = new QLabel(this);
      m_markView->setFixedSize(kAvatarSide, kAvatarSide);
      m_markView->setAccessibleDescription(QStringLiteral("Commit A"));
      auto* row = static_cast<QHBoxLayout*>(layout());
      // Directly after the avatar's place, which puts the mark ahead of the commit's text even if
      // that view was added to the layout earlier.
      row->insertWidget(row->indexOf(m_avatarPlace) + 1, m_markView);
    }
    const QIcon symbol = platform::ui::Icons::icon(QStringLiteral("a.square.fill"));
    m_markView->setPixmap(
        symbol.isNull()
            ? QPixmap()
            : platform::ui::Icons::tinted(symbol.pixmap(kAvatarSide, kAvatarSide), KitColors::commitA()));
    m_markView->show();
  } else {
    if (m_markView) m_markView->hide();
    if (!m_avatarPlace->visible) {
      m_avatarPlace->visible = true;
      layout()->invalidate();
      update();
    }
    // A row filled again for the commit it shows (the list's appearance, a
    // change of the work tree's status) has asked for that picture already.
    const auto* shown = dynamic_cast<const CommitAvatarInfo*>(m_avatar->info().get());
    if (shown && shown->type() == AvatarType::combined && shown->commit() &&
        shown->commit()->oid() == commit->oid())
      return;
    m_avatar->setInfo(std::make_shared<CommitAvatarInfo>(AvatarType::combined, commit));
  }
}

void CommitCellView::setSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  scheduleHighlightUpdate();
}

void CommitCellView::scheduleHighlightUpdate() {
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<CommitCellView>(this)] {
        if (self) self->updateHighlight();
      },
      Qt::QueuedConnection);
}

// Focus counts on the list or on its viewport, but not on another widget inside it. The model is
// set first because the strip takes the highlight from it: a selected row in an unfocused list
// gives the strip selected without highlighted.
void CommitCellView::updateHighlight() {
  auto* table = enclosingSuperview<QAbstractItemView>(this);
  const QWidget* focus = QApplication::focusWidget();
  const bool focused = table && focus && (focus == table || focus == table->viewport());
  m_model->setHighlighted(window()->isActiveWindow() && focused && m_selected);
  m_tracksStrip->setSelection({m_selected, m_model->isHighlighted()});
}

}  // namespace vantry
