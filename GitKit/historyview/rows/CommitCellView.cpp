#include "GitKit/historyview/rows/CommitCellView.h"

#include "GitCore/history/CommitRowItem.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/avatars/AvatarImageView.h"
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"
#include "GitKit/historyview/graph/CommitTracksView.h"
#include "GitKit/historyview/rows/CommitRowView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/rows/CommitViewModel.h"
#include "UtilityKit/KitColors.h"
#include "UtilityKit/ViewLookup.h"
#include "platform/ui/appearance/Icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vantry {

CommitCellView::CommitCellView(QWidget* parent)
    : QWidget(parent),
      m_model(new CommitViewModel(this)),
      m_tracksView(new CommitTracksView(this)),
      m_avatarView(new AvatarImageView(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 8, 0);
  layout->setSpacing(6);
  layout->addWidget(m_tracksView);
  m_avatarView->setFixedSize(kAvatarSide, kAvatarSide);
  layout->addWidget(m_avatarView);
}

void CommitCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout has placed the row for the new width already: it places it
  // again now, rather than a paint later.
  const int bound = int(width() * kMaximumGraphShare);
  if (bound == m_tracksView->maximumWidth()) return;
  m_tracksView->setMaximumWidth(bound);
  layout()->activate();
}

bool CommitCellView::showsCommitAMark() const { return m_markView && !m_markView->isHidden(); }

void CommitCellView::setRepositoryController(std::weak_ptr<RepositoryController> controller) {
  m_repositoryController = std::move(controller);
  if (m_commitView) m_commitView->setRepositoryController(m_repositoryController);
}

void CommitCellView::setCommitRowItem(std::shared_ptr<CommitRowItem> item) {
  m_commitRowItem = std::move(item);
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  if (!controller || !m_commitRowItem || !controller->repository()) return;
  // The row carries its commit; a placeholder row has none to show.
  const std::optional<Commit>& commit = m_commitRowItem->commit();
  if (!commit) return;
  m_model->setCommit(commit);
  m_model->setAheadBehindStatus(m_commitRowItem->aheadBehindStatus());
  // Made once the model holds the row, a new view fills its labels once.
  if (!m_commitView && controller->conflictStatus() && controller->referenceManager()) {
    m_commitView = new CommitView(m_model, m_repositoryController, true, this);
    layout()->addWidget(m_commitView);
  }
  m_tracksView->setCommitRowItem(m_commitRowItem);
  m_tracksView->updateGeometry();
  m_tracksView->update();
}

void CommitCellView::updateImageView(std::optional<Commit> commit) {
  if (!commit) {
    const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
    if (!controller || !m_commitRowItem || !controller->repository()) return;
    commit = m_commitRowItem->commit();
    if (!commit) return;
  }
  bool marksCommit = false;
  if (const ChangesetContext* context = changesetContext(this); context && context->marksFirstChangeset()) {
    const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
    const std::optional<Changeset> first = document ? document->firstChangeset() : std::nullopt;
    marksCommit = first && first->isCommitOrStash() && first->commit()->oid() == commit->oid();
  }
  if (marksCommit) {
    m_avatarView->setInfo(nullptr);
    m_avatarView->hide();
    // Made for the one row that shows it, in the avatar's place.
    if (!m_markView) {
      m_markView = new QLabel(this);
      m_markView->setFixedSize(kAvatarSide, kAvatarSide);
      m_markView->setAccessibleDescription(QStringLiteral("Commit A"));
      auto* row = static_cast<QHBoxLayout*>(layout());
      row->insertWidget(row->indexOf(m_avatarView) + 1, m_markView);
    }
    const QIcon symbol = platform::ui::Icons::icon(QStringLiteral("a.square.fill"));
    m_markView->setPixmap(
        symbol.isNull()
            ? QPixmap()
            : platform::ui::Icons::tinted(symbol.pixmap(kAvatarSide, kAvatarSide), KitColors::commitA()));
    m_markView->show();
  } else {
    if (m_markView) m_markView->hide();
    m_avatarView->show();
    // A row filled again for the commit it shows (the list's appearance, a
    // change of the work tree's status) has asked for that picture already.
    const auto* shown = dynamic_cast<const CommitAvatarInfo*>(m_avatarView->info().get());
    if (shown && shown->type() == AvatarType::combined && shown->commit() &&
        shown->commit()->oid() == commit->oid())
      return;
    m_avatarView->setInfo(std::make_shared<CommitAvatarInfo>(AvatarType::combined, commit));
  }
}

void CommitCellView::scheduleHighlightUpdate() {
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<CommitCellView>(this)] {
        if (self) self->updateHighlight();
      },
      Qt::QueuedConnection);
}

void CommitCellView::updateHighlight() {
  auto* table = enclosingSuperview<QAbstractItemView>(this);
  auto* row = enclosingSuperview<CommitRowView>(this);
  const QWidget* focus = QApplication::focusWidget();
  const bool focused = table && focus && (focus == table || focus == table->viewport());
  const bool selected = row && row->isSelected();
  m_model->setHighlighted(window()->isActiveWindow() && focused && selected);
  m_tracksView->setSelection({selected, m_model->isHighlighted()});
}

}  // namespace vantry
